/* Developer tool: renders one page with WebKitGTK into a PNG, to look at a page while
 * building it without starting the whole browser.
 *   gcc tools/render-page.c -o build/render-page $(pkg-config --cflags --libs webkit2gtk-4.1)
 *   xvfb-run -a build/render-page file:///work/main/assets/ui/shell.html out.png [width height [script]]
 * The optional script runs once the page has loaded (for example to feed it a state). */
#include <webkit2/webkit2.h>
#include <stdlib.h>

static const char* out_path;
static const char* script;

static void on_snapshot(GObject* view, GAsyncResult* res, gpointer data) {
  (void)data;
  GError* err = NULL;
  cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, &err);
  if (!s) { g_printerr("snapshot failed: %s\n", err ? err->message : "?"); exit(1); }
  cairo_surface_write_to_png(s, out_path);
  gtk_main_quit();
}

static gboolean take(gpointer view) {
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               NULL, on_snapshot, NULL);
  return G_SOURCE_REMOVE;
}

static void on_load(WebKitWebView* view, WebKitLoadEvent ev, gpointer data) {
  (void)data;
  if (ev != WEBKIT_LOAD_FINISHED) return;
  if (script) webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, NULL, NULL);
  g_timeout_add(800, take, view);
}

static void on_console(WebKitWebView* v, WebKitScriptDialog* d, gpointer data) { (void)v; (void)d; (void)data; }

int main(int argc, char** argv) {
  if (argc < 3) { g_printerr("usage: render-page URL OUT.png [W H [SCRIPT]]\n"); return 2; }
  gtk_init(&argc, &argv);
  out_path = argv[2];
  int w = argc > 4 ? atoi(argv[3]) : 1280, h = argc > 4 ? atoi(argv[4]) : 820;
  script = argc > 5 ? argv[5] : NULL;
  GtkWidget* win = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(win), w, h);
  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* s = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_allow_file_access_from_file_urls(s, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
  gtk_container_add(GTK_CONTAINER(win), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  (void)on_console;
  gtk_widget_show_all(win);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
