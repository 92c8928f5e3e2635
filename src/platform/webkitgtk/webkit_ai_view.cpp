// The hidden view that judges pictures. It is never shown to the user, yet it must run at
// full speed: the engine slows pages it believes nobody sees (timers a few times a second,
// no animation frames, a suspended process), and the picture engine lives on timers and
// promises. So the view gets two guarantees: the engine's hidden-page throttling is switched
// off, and it lives in a shown offscreen window, which the engine counts as visible. What it
// must not do is compete with the pages the user looks at: its web process runs at a lower CPU
// priority than theirs, so it works at full speed only on processor time they leave over.
#include "core/webproc/channel.h"
#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

// The offscreen window's size; the page draws nothing, so it only has to be a real size.
constexpr int kAiWindowSide = 256;

// The engine features this view needs other than a tab does: no throttling of a page that is
// never on screen, and canvas filters for the blurred copies the engine draws.
void unthrottle(WebKitSettings* settings) {
  struct Choice {
    const char* id;
    gboolean on;
  };
  static constexpr Choice kChoices[] = {
      {"HiddenPageDOMTimerThrottling", FALSE},
      {"PageVisibilityBasedProcessSuppression", FALSE},
      {"CanvasFilters", TRUE},
  };
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const auto& choice : kChoices) {
      if (g_strcmp0(webkit_feature_get_identifier(feature), choice.id) == 0) {
        webkit_settings_set_feature_enabled(settings, feature, choice.on);
      }
    }
  }
  webkit_feature_list_unref(features);
}

// Each load the view commits runs in the web process that will hold the AI page from then on
// (the first one, and the one after a crash): that process is asked to run below the tabs and
// the frame. The message goes to this view's page only, so no other page's process is slowed.
void onAiLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  webkit_web_view_send_message_to_page(view, webkit_user_message_new(webproc::kBackgroundMessage, nullptr), nullptr,
                                       nullptr, nullptr);
}

}  // namespace

ViewId WebKitPlatform::createAiView(const ViewSpec& spec, ViewObserver* observer, std::string* error) {
  if (!context_) {
    if (error) *error = "the engine environment is not ready";
    return 0;
  }
  // No page scripts: the AI page talks to the host only through its own channel.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, spec.devtoolsAllowed);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("MIREVO_CONSOLE") != nullptr);
  unthrottle(settings);
  // Not ephemeral: the AI page remembers verdicts in its local storage between runs.
  auto* widget = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                              "settings", settings, nullptr);
  g_object_unref(settings);
  g_object_unref(content);
  if (!widget) {
    if (error) *error = "the engine could not create a web view";
    return 0;
  }
  GtkWidget* window = gtk_offscreen_window_new();
  if (!window) {
    g_object_ref_sink(widget);
    g_object_unref(widget);
    if (error) *error = "the toolkit could not create an offscreen window";
    return 0;
  }
  auto rec = std::make_unique<ViewRec>();
  rec->platform = this;
  rec->id = nextView_++;
  rec->view = WEBKIT_WEB_VIEW(widget);
  rec->observer = observer;
  rec->window = 0;  // in no browser window: closing windows never closes it
  rec->role = ViewRole::Ai;
  rec->bounds = {0, 0, double(kAiWindowSide), double(kAiWindowSide)};
  rec->visible = false;
  g_object_ref_sink(rec->view);
  g_object_set_data(G_OBJECT(rec->view), "mirevo-view-id", GSIZE_TO_POINTER(rec->id));
  // The window goes when the view goes: destroyView() takes the view out of it first, so the
  // view's last reference is the one that ends the window.
  g_object_set_data_full(G_OBJECT(rec->view), "mirevo-offscreen-window", window,
                         [](gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); });
  connectViewSignals(rec.get());
  g_signal_connect(rec->view, "load-changed", G_CALLBACK(onAiLoadChanged), nullptr);
  gtk_window_set_default_size(GTK_WINDOW(window), kAiWindowSide, kAiWindowSide);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(rec->view));
  gtk_widget_show_all(window);
  ViewRec* raw = rec.get();
  const ViewId id = rec->id;
  views_[id] = std::move(rec);
  if (!spec.url.empty()) webkit_web_view_load_uri(raw->view, spec.url.c_str());
  return id;
}

}  // namespace mirevo::platform
