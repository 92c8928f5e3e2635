// Developer tools docked in the browser window: the engine's inspector view is put into the
// window's layout beside the tab views (never a window of its own, never inside the page's
// view), and the host places it in the dock area under the active tab.
#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

using ViewRec = WebKitPlatform::ViewRec;

void reportDevtools(ViewRec* rec, bool open) {
  if (rec->devtoolsOpen == open) return;
  rec->devtoolsOpen = open;
  if (rec->observer) rec->observer->onDevtoolsChanged(rec->id, open);
}

// The inspector asks to be attached: its view goes into the window's layout, hidden until
// the host places it.
gboolean onAttach(WebKitWebInspector* inspector, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  WebKitPlatform::WindowRec* window = rec->platform->windowRec(rec->window);
  GtkWidget* tools = GTK_WIDGET(webkit_web_inspector_get_web_view(inspector));
  if (!window || !tools) return TRUE;
  if (gtk_widget_get_parent(tools) != window->layout) {
    g_object_ref(tools);
    if (GtkWidget* parent = gtk_widget_get_parent(tools)) gtk_container_remove(GTK_CONTAINER(parent), tools);
    gtk_layout_put(GTK_LAYOUT(window->layout), tools, 0, 0);
    g_object_unref(tools);
  }
  if (rec->inspectorView != tools) {
    if (rec->inspectorView) g_object_unref(rec->inspectorView);
    rec->inspectorView = GTK_WIDGET(g_object_ref(tools));
  }
  gtk_widget_hide(tools);
  reportDevtools(rec, true);
  return TRUE;
}

gboolean attachLater(gpointer data) {
  auto* inspector = static_cast<WebKitWebInspector*>(data);
  webkit_web_inspector_attach(inspector);
  g_object_unref(inspector);
  return G_SOURCE_REMOVE;
}

// The inspector would open a window of its own: it is attached instead.
gboolean onOpenWindow(WebKitWebInspector* inspector, gpointer) {
  g_idle_add(attachLater, g_object_ref(inspector));
  return TRUE;
}

// The tools stay docked: their own "detach" button does nothing.
gboolean onDetach(WebKitWebInspector*, gpointer) { return TRUE; }

gboolean onBringToFront(WebKitWebInspector*, gpointer) { return TRUE; }

void takeOut(ViewRec* rec) {
  if (!rec->inspectorView) return;
  if (GtkWidget* parent = gtk_widget_get_parent(rec->inspectorView)) {
    gtk_container_remove(GTK_CONTAINER(parent), rec->inspectorView);
  }
  g_object_unref(rec->inspectorView);
  rec->inspectorView = nullptr;
}

void onClosed(WebKitWebInspector*, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  takeOut(rec);
  reportDevtools(rec, false);
}

}  // namespace

// Tools opened from the page's own menu ("Inspect Element") dock the same way.
void wireInspector(ViewRec* rec) {
  if (rec->inspectorWired || rec->role != ViewRole::Tab) return;
  rec->inspectorWired = true;
  GObject* inspector = G_OBJECT(webkit_web_view_get_inspector(rec->view));
  g_signal_connect(inspector, "attach", G_CALLBACK(onAttach), rec);
  g_signal_connect(inspector, "open-window", G_CALLBACK(onOpenWindow), rec);
  g_signal_connect(inspector, "detach", G_CALLBACK(onDetach), rec);
  g_signal_connect(inspector, "bring-to-front", G_CALLBACK(onBringToFront), rec);
  g_signal_connect(inspector, "closed", G_CALLBACK(onClosed), rec);
}

void forgetInspector(ViewRec* rec) {
  if (rec->inspectorWired) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(rec->view), rec);
    rec->inspectorWired = false;
  }
  takeOut(rec);
  rec->devtoolsOpen = false;
}

void WebKitPlatform::openDevtools(ViewId id) {
  ViewRec* rec = viewRec(id);
  if (!rec || rec->role != ViewRole::Tab) return;
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(rec->view))) return;
  wireInspector(rec);
  webkit_web_inspector_show(webkit_web_view_get_inspector(rec->view));
}

void WebKitPlatform::closeDevtools(ViewId id) {
  ViewRec* rec = viewRec(id);
  if (!rec || !rec->inspectorWired) return;
  if (rec->inspectorView) gtk_widget_hide(rec->inspectorView);
  webkit_web_inspector_close(webkit_web_view_get_inspector(rec->view));
}

GtkWidget* WebKitPlatform::devtoolsWidget(ViewId id) {
  ViewRec* rec = viewRec(id);
  return rec ? rec->inspectorView : nullptr;
}

bool WebKitPlatform::devtoolsOpen(ViewId id) const {
  auto it = views_.find(id);
  return it != views_.end() && it->second->devtoolsOpen;
}

void WebKitPlatform::placeDevtools(ViewId id, std::optional<Rect> bounds) {
  ViewRec* rec = viewRec(id);
  if (!rec || !rec->inspectorView) return;
  GtkWidget* tools = rec->inspectorView;
  if (!bounds) {
    gtk_widget_hide(tools);
    return;
  }
  if (GtkWidget* parent = gtk_widget_get_parent(tools)) {
    gtk_layout_move(GTK_LAYOUT(parent), tools, static_cast<int>(bounds->x), static_cast<int>(bounds->y));
  }
  gtk_widget_set_size_request(tools, std::max(1, static_cast<int>(bounds->w)), std::max(1, static_cast<int>(bounds->h)));
  gtk_widget_show(tools);
}

}  // namespace mirevo::platform
