// Pictures of a whole window: the chrome view and every visible view over it, composed at
// their bounds, as the user sees the window.
#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

struct Layer {
  Rect bounds;
  cairo_surface_t* surface = nullptr;
};

struct SnapshotJob {
  Size size;
  std::vector<Layer> layers;
  int pending = 0;
  std::function<void(std::optional<std::string>)> done;

  ~SnapshotJob() {
    for (auto& l : layers) {
      if (l.surface) cairo_surface_destroy(l.surface);
    }
  }
};

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void finishJob(std::shared_ptr<SnapshotJob> job) {
  const int w = std::max(1, static_cast<int>(job->size.w)), h = std::max(1, static_cast<int>(job->size.h));
  cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(canvas);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  bool any = false;
  for (const auto& layer : job->layers) {
    if (!layer.surface) continue;
    any = true;
    cairo_save(cr);
    cairo_rectangle(cr, layer.bounds.x, layer.bounds.y, layer.bounds.w, layer.bounds.h);
    cairo_clip(cr);
    // Snapshots come in device pixels; draw them at the layer's logical size.
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(layer.surface, &sx, &sy);
    cairo_set_source_surface(cr, layer.surface, layer.bounds.x, layer.bounds.y);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  std::optional<std::string> png;
  if (any) {
    std::string bytes;
    if (cairo_surface_write_to_png_stream(canvas, appendPng, &bytes) == CAIRO_STATUS_SUCCESS) png = std::move(bytes);
  }
  cairo_surface_destroy(canvas);
  job->done(png);
}

struct LayerCall {
  std::shared_ptr<SnapshotJob> job;
  std::size_t index;
};

void onLayerSnapshot(GObject* object, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LayerCall> call(static_cast<LayerCall*>(data));
  call->job->layers[call->index].surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(object), result, nullptr);
  if (--call->job->pending == 0) finishJob(call->job);
}

}  // namespace

void WebKitPlatform::snapshotWindow(WindowId id, std::function<void(std::optional<std::string>)> done) {
  WindowRec* window = windowRec(id);
  if (!window) {
    post([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  auto job = std::make_shared<SnapshotJob>();
  job->size = clientSize(id);
  job->done = std::move(done);
  // Children of the layout in stacking order: the chrome first, the pages over it.
  std::vector<ViewRec*> visible;
  GList* children = gtk_container_get_children(GTK_CONTAINER(window->layout));
  for (GList* c = children; c; c = c->next) {
    if (!WEBKIT_IS_WEB_VIEW(c->data) || !gtk_widget_get_visible(GTK_WIDGET(c->data))) continue;
    if (ViewRec* rec = viewRec(viewIdOf(WEBKIT_WEB_VIEW(c->data)))) visible.push_back(rec);
  }
  g_list_free(children);
  if (visible.empty()) {
    post([job] { job->done(std::nullopt); });
    return;
  }
  job->layers.resize(visible.size());
  job->pending = static_cast<int>(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i) {
    job->layers[i].bounds = visible[i]->bounds;
    webkit_web_view_get_snapshot(visible[i]->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 nullptr, onLayerSnapshot, new LayerCall{job, i});
  }
}

}  // namespace mirevo::platform
