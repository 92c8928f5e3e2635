// Frameless GTK windows: creation, placement, state and the system move/resize loops.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* rec = static_cast<WebKitPlatform::WindowRec*>(data);
  // The host decides whether and when the window goes away.
  if (rec->observer) rec->observer->onWindowCloseRequested(rec->id);
  return TRUE;
}

void onLayoutAllocated(GtkWidget* widget, GdkRectangle* area, gpointer data) {
  auto* rec = static_cast<WebKitPlatform::WindowRec*>(data);
  const int scale = gtk_widget_get_scale_factor(widget);
  const bool resized = area->width != rec->width || area->height != rec->height;
  const bool rescaled = rec->scale != 0 && scale != rec->scale;
  rec->width = area->width;
  rec->height = area->height;
  rec->scale = scale;
  if (!rec->observer) return;
  if (resized) rec->observer->onWindowResized(rec->id);
  if (rescaled) rec->observer->onWindowScaleChanged(rec->id);
}

void onScaleChanged(GObject*, GParamSpec*, gpointer data) {
  auto* rec = static_cast<WebKitPlatform::WindowRec*>(data);
  const int scale = gtk_widget_get_scale_factor(rec->window);
  if (scale == rec->scale) return;
  rec->scale = scale;
  if (rec->observer) rec->observer->onWindowScaleChanged(rec->id);
}

gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
  auto* rec = static_cast<WebKitPlatform::WindowRec*>(data);
  if (rec->observer) rec->observer->onWindowFocused(rec->id);
  return FALSE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* rec = static_cast<WebKitPlatform::WindowRec*>(data);
  rec->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  rec->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (rec->observer) rec->observer->onWindowStateChanged(rec->id);
  return FALSE;
}

gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  rememberPress(static_cast<WebKitPlatform::WindowRec*>(data), event);
  return FALSE;
}

// The work area of the monitor under the pointer (the primary monitor when the pointer
// cannot be read).
GdkRectangle workAreaUnderPointer() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* device = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      gdk_device_get_position(device, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 1280, 820};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace

void rememberPress(WebKitPlatform::WindowRec* rec, GdkEventButton* event) {
  if (!rec || event->type != GDK_BUTTON_PRESS) return;
  rec->button = event->button;
  rec->rootX = event->x_root;
  rec->rootY = event->y_root;
  rec->time = event->time;
}

void WebKitPlatform::applyIcons(GtkWidget* window) {
  GList* list = nullptr;
  for (const auto& png : icons_) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) list = g_list_append(list, g_object_ref(pixbuf));
    }
    g_object_unref(loader);
  }
  if (list) {
    gtk_window_set_icon_list(GTK_WINDOW(window), list);
    g_list_free_full(list, g_object_unref);
  }
}

WindowId WebKitPlatform::createWindow(const WindowSpec& spec, WindowObserver* observer) {
  auto rec = std::make_unique<WindowRec>();
  rec->platform = this;
  rec->id = nextWindow_++;
  rec->observer = observer;
  rec->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(rec->window);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_decorated(window, !spec.frameless);
  gtk_window_set_default_size(window, static_cast<int>(spec.size.w), static_cast<int>(spec.size.h));
  GdkGeometry geometry{};
  geometry.min_width = static_cast<int>(spec.minSize.w);
  geometry.min_height = static_cast<int>(spec.minSize.h);
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  applyIcons(rec->window);

  if (spec.position) {
    gtk_window_move(window, static_cast<int>(spec.position->x), static_cast<int>(spec.position->y));
  } else {
    const GdkRectangle area = workAreaUnderPointer();
    const int w = static_cast<int>(spec.size.w), h = static_cast<int>(spec.size.h);
    const int left = area.x + (area.width - w > 0 ? (area.width - w) / 2 : 0);
    const int top = area.y + (area.height - h > 0 ? (area.height - h) / 2 : 0);
    gtk_window_move(window, left, top);
  }

  rec->layout = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(rec->window), rec->layout);
  gtk_widget_add_events(rec->window, GDK_BUTTON_PRESS_MASK);

  WindowRec* raw = rec.get();
  g_signal_connect(rec->window, "delete-event", G_CALLBACK(onDelete), raw);
  g_signal_connect(rec->layout, "size-allocate", G_CALLBACK(onLayoutAllocated), raw);
  g_signal_connect(rec->window, "notify::scale-factor", G_CALLBACK(onScaleChanged), raw);
  g_signal_connect(rec->window, "focus-in-event", G_CALLBACK(onFocusIn), raw);
  g_signal_connect(rec->window, "window-state-event", G_CALLBACK(onWindowState), raw);
  g_signal_connect(rec->window, "button-press-event", G_CALLBACK(onButtonPress), raw);

  gtk_widget_show(rec->layout);
  gtk_widget_show(rec->window);
  // Paint at once, so the user sees the window before the pages have loaded.
  gtk_widget_queue_draw(rec->window);
  const WindowId id = rec->id;
  windows_[id] = std::move(rec);
  return id;
}

void WebKitPlatform::destroyWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  for (auto v = views_.begin(); v != views_.end();) {
    if (v->second->window == id) {
      ViewId vid = v->first;
      ++v;
      destroyView(vid);
    } else {
      ++v;
    }
  }
  WindowRec* rec = it->second.get();
  g_signal_handlers_disconnect_by_data(rec->window, rec);
  g_signal_handlers_disconnect_by_data(rec->layout, rec);
  gtk_widget_destroy(rec->window);
  windows_.erase(it);
}

void WebKitPlatform::setWindowTitle(WindowId id, std::string_view title) {
  if (WindowRec* rec = windowRec(id)) gtk_window_set_title(GTK_WINDOW(rec->window), std::string(title).c_str());
}

Size WebKitPlatform::clientSize(WindowId id) const {
  auto it = windows_.find(id);
  if (it == windows_.end()) return {};
  const WindowRec* rec = it->second.get();
  if (rec->width > 1 && rec->height > 1) return {double(rec->width), double(rec->height)};
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(rec->window), &w, &h);
  return {double(w), double(h)};
}

double WebKitPlatform::scaleFactor(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? 1.0 : double(gtk_widget_get_scale_factor(it->second->window));
}

bool WebKitPlatform::isMaximized(WindowId id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && gtk_window_is_maximized(GTK_WINDOW(it->second->window));
}

bool WebKitPlatform::isMinimized(WindowId id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second->minimized;
}

bool WebKitPlatform::isForeground(WindowId id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && gtk_window_is_active(GTK_WINDOW(it->second->window));
}

void WebKitPlatform::minimize(WindowId id) {
  if (WindowRec* rec = windowRec(id)) gtk_window_iconify(GTK_WINDOW(rec->window));
}

void WebKitPlatform::toggleMaximize(WindowId id) {
  if (WindowRec* rec = windowRec(id)) {
    if (gtk_window_is_maximized(GTK_WINDOW(rec->window))) gtk_window_unmaximize(GTK_WINDOW(rec->window));
    else gtk_window_maximize(GTK_WINDOW(rec->window));
  }
}

void WebKitPlatform::setFullscreen(WindowId id, bool on) {
  if (WindowRec* rec = windowRec(id)) {
    if (on) gtk_window_fullscreen(GTK_WINDOW(rec->window));
    else gtk_window_unfullscreen(GTK_WINDOW(rec->window));
  }
}

void WebKitPlatform::present(WindowId id) {
  if (WindowRec* rec = windowRec(id)) {
    gtk_window_deiconify(GTK_WINDOW(rec->window));
    gtk_window_present_with_time(GTK_WINDOW(rec->window), GDK_CURRENT_TIME);
  }
}

void WebKitPlatform::beginMove(WindowId id) {
  WindowRec* rec = windowRec(id);
  if (!rec || !rec->button) return;
  gtk_window_begin_move_drag(GTK_WINDOW(rec->window), static_cast<int>(rec->button), static_cast<int>(rec->rootX),
                             static_cast<int>(rec->rootY), rec->time);
}

void WebKitPlatform::beginResize(WindowId id, ResizeEdge edge) {
  WindowRec* rec = windowRec(id);
  if (!rec || !rec->button) return;
  GdkWindowEdge gdkEdge = GDK_WINDOW_EDGE_SOUTH_EAST;
  switch (edge) {
    case ResizeEdge::West: gdkEdge = GDK_WINDOW_EDGE_WEST; break;
    case ResizeEdge::East: gdkEdge = GDK_WINDOW_EDGE_EAST; break;
    case ResizeEdge::North: gdkEdge = GDK_WINDOW_EDGE_NORTH; break;
    case ResizeEdge::NorthWest: gdkEdge = GDK_WINDOW_EDGE_NORTH_WEST; break;
    case ResizeEdge::NorthEast: gdkEdge = GDK_WINDOW_EDGE_NORTH_EAST; break;
    case ResizeEdge::South: gdkEdge = GDK_WINDOW_EDGE_SOUTH; break;
    case ResizeEdge::SouthWest: gdkEdge = GDK_WINDOW_EDGE_SOUTH_WEST; break;
    case ResizeEdge::SouthEast: gdkEdge = GDK_WINDOW_EDGE_SOUTH_EAST; break;
  }
  gtk_window_begin_resize_drag(GTK_WINDOW(rec->window), gdkEdge, static_cast<int>(rec->button),
                               static_cast<int>(rec->rootX), static_cast<int>(rec->rootY), rec->time);
}

void WebKitPlatform::continueDrag(WindowId id) {
  WindowRec* rec = windowRec(id);
  auto at = pointer();
  if (!rec || !at) return;
  gtk_window_begin_move_drag(GTK_WINDOW(rec->window), 1, static_cast<int>(at->x), static_cast<int>(at->y),
                             GDK_CURRENT_TIME);
}

std::optional<Point> WebKitPlatform::windowPosition(WindowId id) const {
  auto it = windows_.find(id);
  if (it == windows_.end()) return std::nullopt;
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(it->second->window), &x, &y);
  return Point{double(x), double(y)};
}

std::optional<Point> WebKitPlatform::pointer() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* device = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!device) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(device, nullptr, &x, &y);
  return Point{double(x), double(y)};
}

}  // namespace mirevo::platform
