// The card window of desktop notifications: an undecorated toplevel without a taskbar or
// pager entry, kept above other windows, that never takes the focus (not when it is shown,
// not when it is clicked), placed by the host at the bottom-right of the primary monitor's
// work area.
//
// On X11 the window manager honours all of this. Under Wayland GTK 3 can neither place a
// toplevel nor keep it above others: the compositor puts the window where it likes (GNOME
// centres new windows) and may stack it under the browser; the cards still show and work.
#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

GdkMonitor* primaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  // Wayland has no primary monitor; the first one stands in for it.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

}  // namespace

WindowId WebKitPlatform::createCardWindow(const std::string& title, Size size) {
  auto rec = std::make_unique<WindowRec>();
  rec->platform = this;
  rec->id = nextWindow_++;
  rec->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!rec->window) return 0;
  GtkWindow* window = GTK_WINDOW(rec->window);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_default_size(window, static_cast<int>(size.w), static_cast<int>(size.h));
  applyIcons(rec->window);
  rec->layout = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(rec->window), rec->layout);
  gtk_widget_show(rec->layout);
  // Realised but not shown: the page loads while the window waits off the screen.
  gtk_widget_realize(rec->window);
  const WindowId id = rec->id;
  windows_[id] = std::move(rec);
  return id;
}

std::optional<Rect> WebKitPlatform::primaryWorkArea() const {
  GdkMonitor* monitor = primaryMonitor();
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return Rect{double(area.x), double(area.y), double(area.width), double(area.height)};
}

void WebKitPlatform::showCard(WindowId id, Size size, std::optional<Point> at) {
  WindowRec* rec = windowRec(id);
  if (!rec) return;
  GtkWindow* window = GTK_WINDOW(rec->window);
  gtk_window_resize(window, std::max(1, static_cast<int>(size.w)), std::max(1, static_cast<int>(size.h)));
  if (at) gtk_window_move(window, static_cast<int>(at->x), static_cast<int>(at->y));
  if (!gtk_widget_get_visible(rec->window)) gtk_widget_show(rec->window);
}

void WebKitPlatform::hideCard(WindowId id) {
  if (WindowRec* rec = windowRec(id)) gtk_widget_hide(rec->window);
}

}  // namespace mirevo::platform
