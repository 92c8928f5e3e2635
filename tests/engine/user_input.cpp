#include "user_input.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "engine_harness.h"

namespace mirevo::test {

namespace {

GtkWidget* widgetOf(platform::ViewId view) { return enginePlatform().widget(view); }

// Gives the view's window the input focus (there is no window manager under the test X
// server to do it) and the view the keyboard focus inside it.
void focusView(GtkWidget* w) {
  GtkWidget* top = gtk_widget_get_toplevel(w);
  if (GdkWindow* window = gtk_widget_get_window(top)) gdk_window_focus(window, GDK_CURRENT_TIME);
  if (!gtk_widget_has_focus(w)) gtk_widget_grab_focus(w);
  spinUntil([&] { return gtk_window_is_active(GTK_WINDOW(top)); }, 2000);
}

GdkDevice* device(bool keyboard) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat);
}

void sendKey(GtkWidget* w, guint keyval, guint state) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(w));
  guint16 code = 0;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
      n > 0) {
    code = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->key.window = GDK_WINDOW(g_object_ref(window));
    e->key.send_event = FALSE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.state = state;
    e->key.keyval = keyval;
    e->key.hardware_keycode = code;
    gdk_event_set_device(e, device(true));
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
  spinFor(20);
}

}  // namespace

void typeText(platform::ViewId view, const std::string& text) {
  GtkWidget* w = widgetOf(view);
  if (!w) return;
  focusView(w);
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    sendKey(w, gdk_unicode_to_keyval(g_utf8_get_char(p)), 0);
  }
}

void pressKey(platform::ViewId view, const std::string& keyName, bool control, bool shift) {
  GtkWidget* w = widgetOf(view);
  if (!w) return;
  focusView(w);
  guint state = 0;
  if (control) state |= GDK_CONTROL_MASK;
  if (shift) state |= GDK_SHIFT_MASK;
  sendKey(w, gdk_keyval_from_name(keyName.c_str()), state);
}

bool clickElement(platform::ViewId view, const std::string& selector) {
  const std::string script = "(function(){var e=document.querySelector(" + nlohmann::json(selector).dump() +
                             ");if(!e)return null;var r=e.getBoundingClientRect();"
                             "if(!r.width||!r.height)return null;return [r.left+r.width/2,r.top+r.height/2];})()";
  const auto at = nlohmann::json::parse(evaluate(view, script), nullptr, false);
  GtkWidget* w = widgetOf(view);
  if (!w || !at.is_array()) return false;
  focusView(w);
  GdkWindow* window = gtk_widget_get_window(w);
  // Coordinates of the event are those of the window the view draws in.
  int dx = 0, dy = 0;
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  if (!gtk_widget_get_has_window(w)) {
    dx = a.x;
    dy = a.y;
  }
  const double x = at[0].get<double>() + dx, y = at[1].get<double>() + dy;
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.send_event = FALSE;
    e->button.time = GDK_CURRENT_TIME;
    e->button.x = x;
    e->button.y = y;
    e->button.button = 1;
    gint ox = 0, oy = 0;
    gdk_window_get_origin(window, &ox, &oy);
    e->button.x_root = ox + x;
    e->button.y_root = oy + y;
    gdk_event_set_device(e, device(false));
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
  spinFor(50);
  return true;
}

}  // namespace mirevo::test
