#include "platform/webkitgtk/toolkit.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <csignal>
#include <system_error>

#include "core/assets/asset_tree.h"

namespace mirevo::platform {

bool displayConfigured() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool initToolkit(int* argc, char*** argv) {
  // The desktop finds the program's entry and icon by this name (the window class on X11,
  // the application id on Wayland).
  g_set_prgname("org.mirevo.Mirevo");
  return gtk_init_check(argc, argv);
}

void showErrorDialog(const std::string& title, const std::string& text) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_present(GTK_WINDOW(dialog));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

namespace {
struct RaiseWatch {
  std::filesystem::path file;
  std::function<void()> raise;
};

// Every event of the file's appearance ends here; only the one that finds it raises, so a
// burst of events for one request raises once.
void takeRaiseRequest(RaiseWatch& watch) {
  std::error_code ec;
  if (std::filesystem::remove(watch.file, ec)) watch.raise();
}
}  // namespace

void onRaiseRequest(const std::filesystem::path& requestFile, std::function<void()> raise) {
  auto* watch = new RaiseWatch{requestFile, std::move(raise)};  // lives as long as the process
  std::error_code ec;
  std::filesystem::remove(requestFile, ec);  // a request left from an earlier run is stale
  GFile* file = g_file_new_for_path(requestFile.c_str());
  GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
  g_object_unref(file);
  if (!monitor) return;  // no raising, but the hand-over inbox still works
  g_signal_connect(monitor, "changed",
                   G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
                     if (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_CHANGED ||
                         event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT ||
                         event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED)
                       takeRaiseRequest(*static_cast<RaiseWatch*>(data));
                   }),
                   watch);
}

namespace {
// Lives as long as the process: the signal sources call into it until the end.
struct TerminateRequests {
  std::function<void()> quit;
  bool caught = false;
  bool pending = false;  // a request came before anyone said what to do
};

TerminateRequests& terminateRequests() {
  static auto* requests = new TerminateRequests();
  return *requests;
}

gboolean onTerminateSignal(gpointer) {
  TerminateRequests& r = terminateRequests();
  if (r.quit) r.quit();
  else r.pending = true;
  return G_SOURCE_CONTINUE;
}
}  // namespace

void catchTerminateRequests() {
  TerminateRequests& r = terminateRequests();
  if (r.caught) return;
  r.caught = true;
  // GLib's handler only notes the signal; the sources run from the main loop, so the
  // callback may do anything a main-loop callback may.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, onTerminateSignal, nullptr);
}

void onTerminateRequest(std::function<void()> quit) {
  catchTerminateRequests();
  TerminateRequests& r = terminateRequests();
  r.quit = std::move(quit);
  if (!r.pending) return;
  r.pending = false;
  // Carried out from the loop rather than here: the caller may not have finished starting.
  g_idle_add(
      [](gpointer) -> gboolean {
        if (terminateRequests().quit) terminateRequests().quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void runLater(int ms, std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(ms),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::vector<std::string> programIcons() {
  std::vector<std::string> out;
  for (const char* name : {"icons/icon-16.png", "icons/icon-32.png", "icons/icon-48.png", "icons/icon-128.png",
                           "icons/icon-256.png"}) {
    if (auto bytes = assets::bytes(name)) out.emplace_back(*bytes);
  }
  return out;
}

}  // namespace mirevo::platform
