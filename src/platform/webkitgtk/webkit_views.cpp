// Web views: creation, placement, navigation, scripts and the engine's view signals.
#include <utility>

#include "core/webproc/channel.h"
#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

using ViewRec = WebKitPlatform::ViewRec;

gboolean onUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!rec->observer || !params) return TRUE;
  if (g_strcmp0(name, webproc::kIpcMessage) == 0 && g_variant_is_of_type(params, G_VARIANT_TYPE("(ssbtb)"))) {
    const char* text = nullptr;
    const char* sender = nullptr;
    gboolean mainFrame = FALSE, isolated = FALSE;
    guint64 frame = 0;
    g_variant_get(params, "(&s&sbtb)", &text, &sender, &mainFrame, &frame, &isolated);
    rec->observer->onMessage(rec->id, WebMessage{text, sender, mainFrame != FALSE, frame,
                                                 isolated ? ScriptWorld::Page : ScriptWorld::Main});
  } else if (g_strcmp0(name, webproc::kReportMessage) == 0 && g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) {
    const char* report = nullptr;
    const char* json = nullptr;
    g_variant_get(params, "(&s&s)", &report, &json);
    rec->observer->onReport(rec->id, report, json);
  }
  return TRUE;
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (rec->observer) rec->observer->onTitleChanged(rec->id, title ? title : "");
}

// What the user should be told about a failed load. The engine passes the system's own
// errors (GIO, the resolver, TLS) through; anything else is a plain failure.
LoadError loadError(const GError* error, bool certificate) {
  if (certificate || error->domain == G_TLS_ERROR) return LoadError::Certificate;
  if (!g_network_monitor_get_network_available(g_network_monitor_get_default())) return LoadError::Offline;
  if (error->domain == G_RESOLVER_ERROR) return LoadError::NameNotFound;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return LoadError::Refused;
      case G_IO_ERROR_TIMED_OUT: return LoadError::TimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE: return LoadError::Offline;
      default: return LoadError::Failed;
    }
  }
  return LoadError::Failed;
}

// Remembered for a parent who decides to trust it; the load still fails and is reported.
gboolean onLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                                   gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  if (rec->badCertificate) g_object_unref(rec->badCertificate);
  rec->badCertificate = certificate ? G_TLS_CERTIFICATE(g_object_ref(certificate)) : nullptr;
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  rec->badCertificateHost = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  return FALSE;  // the ordinary load-failed follows
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  // A navigation that was cancelled, replaced, refused by our own hooks or turned into a
  // download did not fail: the engine's own handling (nothing shown) is right for those.
  const bool errorAnswer = std::exchange(rec->errorAnswer, false);
  if ((error->domain == WEBKIT_POLICY_ERROR && !errorAnswer) || error->domain == WEBKIT_DOWNLOAD_ERROR ||
      error->domain == WEBKIT_PLUGIN_ERROR ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return FALSE;
  }
  rec->loadFailed = true;
  if (rec->role != ViewRole::Tab || !rec->observer || !uri) return FALSE;
  bool certificate = false;
  if (rec->badCertificate) {
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    certificate = parsed && g_uri_get_host(parsed) && rec->badCertificateHost == g_uri_get_host(parsed);
    if (parsed) g_uri_unref(parsed);
  }
  rec->observer->onLoadFailed(rec->id, LoadFailure{uri, loadError(error, certificate)});
  return TRUE;  // the host shows its own page in the user's language
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (!rec->observer) return;
  if (event == WEBKIT_LOAD_STARTED) {
    rec->loadFailed = false;
    rec->errorAnswer = false;
    rec->platform->locationPageGone(rec);
    rec->observer->onLoadStarted(rec->id, uri ? uri : "");
  } else if (event == WEBKIT_LOAD_FINISHED) {
    rec->observer->onLoadFinished(rec->id, uri ? uri : "", rec->loadFailed);
  }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return rec->role == ViewRole::Tab ? decideResponse(decision, &rec->errorAnswer) : FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // The page never opens a window of its own; the host decides what to open.
    webkit_policy_decision_ignore(decision);
    if (rec->observer && uri) rec->observer->onNewWindowRequested(rec->id, uri);
    return TRUE;
  }
  if (!rec->observer) return FALSE;
  NavigationRequest nav;
  nav.id = rec->platform->newNavigationId();
  nav.url = uri ? uri : "";
  nav.redirect = webkit_navigation_action_is_redirect(action);
  nav.userGesture = webkit_navigation_action_is_user_gesture(action);
  switch (rec->observer->onNavigationStarting(rec->id, nav)) {
    case NavigationVerdict::Allow: webkit_policy_decision_use(decision); break;
    case NavigationVerdict::Cancel: webkit_policy_decision_ignore(decision); break;
    case NavigationVerdict::Defer: rec->platform->holdNavigation(nav.id, decision); break;
  }
  return TRUE;
}

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // new windows are opened by the host, never by the engine
}

gboolean onEnterFullscreen(WebKitWebView*, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  if (rec->observer) rec->observer->onFullscreenChanged(rec->id, true);
  return TRUE;  // the host decides whether the window itself goes fullscreen
}

gboolean onLeaveFullscreen(WebKitWebView*, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  if (rec->observer) rec->observer->onFullscreenChanged(rec->id, false);
  return TRUE;
}

void onCaptureState(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  if (!rec->observer) return;
  // A muted capture is still a capture: the device stays reserved for the page.
  const auto on = [](WebKitMediaCaptureState s) { return s != WEBKIT_MEDIA_CAPTURE_STATE_NONE; };
  rec->observer->onCaptureChanged(rec->id, on(webkit_web_view_get_camera_capture_state(view)),
                                  on(webkit_web_view_get_microphone_capture_state(view)),
                                  on(webkit_web_view_get_display_capture_state(view)));
}

void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  if (rec->observer) rec->observer->onViewCrashed(rec->id);
}

gboolean onViewPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  rememberPress(rec->platform->windowRec(rec->window), event);
  return FALSE;
}

// A page's connection hints (<link rel=preconnect>, rel=dns-prefetch, and preconnect hints
// sent early by a server) make the engine look up and connect to a host without a request
// that our request hook could refuse: a page could use them to reach a blocked host. Pages
// load without them, only a little later.
void switchOffConnectionHints(WebKitSettings* settings) {
  static constexpr const char* kHints[] = {"LinkPreconnect", "LinkDNSPrefetch", "LinkPreconnectEarlyHints"};
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const char* id : kHints) {
      if (g_strcmp0(webkit_feature_get_identifier(feature), id) == 0) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
  }
  webkit_feature_list_unref(features);
}

// The frame is flat two-dimensional UI that changes a few small areas at a time. Composited,
// its web process keeps a GL context with a layer tree for the whole window (about 100 MiB on
// the software GL of a machine without a graphics card) and re-composites the full window for
// every animation frame; painted directly, the engine redraws only the changed rectangles.
void lightenChromeView(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace

void connectViewSignals(ViewRec* rec) {
  GObject* v = G_OBJECT(rec->view);
  g_signal_connect(v, "user-message-received", G_CALLBACK(onUserMessage), rec);
  g_signal_connect(v, "notify::title", G_CALLBACK(onTitle), rec);
  g_signal_connect(v, "load-failed", G_CALLBACK(onLoadFailed), rec);
  g_signal_connect(v, "load-failed-with-tls-errors", G_CALLBACK(onLoadFailedWithTlsErrors), rec);
  g_signal_connect(v, "load-changed", G_CALLBACK(onLoadChanged), rec);
  g_signal_connect(v, "decide-policy", G_CALLBACK(onDecidePolicy), rec);
  g_signal_connect(v, "create", G_CALLBACK(onCreate), rec);
  g_signal_connect(v, "enter-fullscreen", G_CALLBACK(onEnterFullscreen), rec);
  g_signal_connect(v, "leave-fullscreen", G_CALLBACK(onLeaveFullscreen), rec);
  g_signal_connect(v, "web-process-terminated", G_CALLBACK(onProcessTerminated), rec);
  g_signal_connect(v, "notify::camera-capture-state", G_CALLBACK(onCaptureState), rec);
  g_signal_connect(v, "notify::microphone-capture-state", G_CALLBACK(onCaptureState), rec);
  g_signal_connect(v, "notify::display-capture-state", G_CALLBACK(onCaptureState), rec);
  g_signal_connect(v, "permission-request", G_CALLBACK(onPermissionRequest), rec);
  rec->platform->watchContext();
  allowCaptureRequests(rec);
  wireInspector(rec);
  g_signal_connect(v, "button-press-event", G_CALLBACK(onViewPress), rec);
}

namespace {
// Adds the sheets to the content manager; the returned references are the caller's.
std::vector<WebKitUserStyleSheet*> addUserStyleSheets(WebKitUserContentManager* content,
                                                      const std::vector<std::string>& sheets) {
  std::vector<WebKitUserStyleSheet*> added;
  for (const auto& css : sheets) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    added.push_back(sheet);
  }
  return added;
}
}  // namespace

void WebKitPlatform::setUserStyleSheets(ViewId id, const std::vector<std::string>& sheets) {
  ViewRec* rec = viewRec(id);
  if (!rec) return;
  // The new sheets go in before the old ones come out: the picture guard is one of them, and
  // between the two steps the page could paint a frame with no guard at all.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(rec->view);
  std::vector<WebKitUserStyleSheet*> old = std::move(rec->userSheets);
  rec->userSheets = addUserStyleSheets(content, sheets);
  for (auto* sheet : old) {
    webkit_user_content_manager_remove_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

ViewId WebKitPlatform::createView(const ViewSpec& spec, ViewObserver* observer, std::string* error) {
  if (spec.role == ViewRole::Ai) return createAiView(spec, observer, error);
  WindowRec* window = windowRec(spec.window);
  if (!context_ || !window) {
    if (error) *error = !context_ ? "the engine environment is not ready" : "no such window";
    return 0;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& source : spec.documentStartScripts) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        webproc::kPageWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  const auto addMainWorld = [content](const std::string& source, WebKitUserContentInjectedFrames frames) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  for (const auto& source : spec.mainWorldFrameScripts) addMainWorld(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  for (const auto& source : spec.mainWorldScripts) addMainWorld(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  std::vector<WebKitUserStyleSheet*> userSheets = addUserStyleSheets(content, spec.userStyleSheets);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, spec.devtoolsAllowed);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, TRUE);
  switchOffConnectionHints(settings);
  if (spec.role == ViewRole::Chrome) lightenChromeView(settings);
  // Developers can watch every page's console on standard output.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("MIREVO_CONSOLE") != nullptr);
  auto* widget = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                              "settings", settings, "is-ephemeral", spec.privateMode ? TRUE : FALSE, nullptr);
  g_object_unref(settings);
  g_object_unref(content);
  if (!widget) {
    for (auto* sheet : userSheets) webkit_user_style_sheet_unref(sheet);
    if (error) *error = "the engine could not create a web view";
    return 0;
  }
  auto rec = std::make_unique<ViewRec>();
  rec->userSheets = std::move(userSheets);
  rec->platform = this;
  rec->id = nextView_++;
  rec->view = WEBKIT_WEB_VIEW(widget);
  rec->observer = observer;
  rec->window = spec.window;
  rec->role = spec.role;
  g_object_ref_sink(rec->view);
  g_object_set_data(G_OBJECT(rec->view), "mirevo-view-id", GSIZE_TO_POINTER(rec->id));
  connectViewSignals(rec.get());
  gtk_layout_put(GTK_LAYOUT(window->layout), GTK_WIDGET(rec->view), 0, 0);
  ViewRec* raw = rec.get();
  const ViewId id = rec->id;
  views_[id] = std::move(rec);
  // Every picture a tab receives may be needed by the AI view (picture copies).
  if (spec.role == ViewRole::Tab) watchResponses(id);
  setBounds(id, spec.bounds);
  setVisible(id, spec.visible);
  if (!spec.url.empty()) webkit_web_view_load_uri(raw->view, spec.url.c_str());
  return id;
}

void WebKitPlatform::destroyView(ViewId id) {
  auto it = views_.find(id);
  if (it == views_.end()) return;
  ViewRec* rec = it->second.get();
  forgetInspector(rec);
  g_signal_handlers_disconnect_by_data(rec->view, rec);
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(rec->view))) {
    gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(rec->view));
  }
  webkit_web_view_try_close(rec->view);
  g_object_unref(rec->view);
  views_.erase(it);
}

bool WebKitPlatform::moveView(ViewId id, WindowId to) {
  ViewRec* rec = viewRec(id);
  WindowRec* target = windowRec(to);
  if (!rec || !target) return false;
  GtkWidget* widget = GTK_WIDGET(rec->view);
  // The view keeps its page and web process; only the widget changes parents.
  g_object_ref(widget);
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
  gtk_layout_put(GTK_LAYOUT(target->layout), widget, static_cast<int>(rec->bounds.x), static_cast<int>(rec->bounds.y));
  g_object_unref(widget);
  rec->window = to;
  return true;
}

void WebKitPlatform::setBounds(ViewId id, Rect bounds) {
  ViewRec* rec = viewRec(id);
  if (!rec) return;
  rec->bounds = bounds;
  GtkWidget* widget = GTK_WIDGET(rec->view);
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
    gtk_layout_move(GTK_LAYOUT(parent), widget, static_cast<int>(bounds.x), static_cast<int>(bounds.y));
  }
  gtk_widget_set_size_request(widget, std::max(1, static_cast<int>(bounds.w)), std::max(1, static_cast<int>(bounds.h)));
}

void WebKitPlatform::setVisible(ViewId id, bool visible) {
  if (ViewRec* rec = viewRec(id)) {
    rec->visible = visible;
    gtk_widget_set_visible(GTK_WIDGET(rec->view), visible);
  }
}

void WebKitPlatform::focus(ViewId id) {
  if (ViewRec* rec = viewRec(id)) gtk_widget_grab_focus(GTK_WIDGET(rec->view));
}

void WebKitPlatform::loadUrl(ViewId id, std::string_view url) {
  if (ViewRec* rec = viewRec(id)) webkit_web_view_load_uri(rec->view, std::string(url).c_str());
}

void WebKitPlatform::showFailurePage(ViewId id, std::string_view html, std::string_view failedUrl,
                                     std::string_view documentUrl) {
  ViewRec* rec = viewRec(id);
  if (!rec) return;
  webkit_web_view_load_alternate_html(rec->view, std::string(html).c_str(), std::string(failedUrl).c_str(),
                                      std::string(documentUrl).c_str());
}

void WebKitPlatform::trustCertificate(ViewId id, std::string_view url) {
  ViewRec* rec = viewRec(id);
  if (!rec || !rec->badCertificate) return;
  GUri* parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed && g_uri_get_host(parsed) && rec->badCertificateHost == g_uri_get_host(parsed)) {
    webkit_web_context_allow_tls_certificate_for_host(context_, rec->badCertificate, g_uri_get_host(parsed));
  }
  if (parsed) g_uri_unref(parsed);
}

void WebKitPlatform::reload(ViewId id) {
  if (ViewRec* rec = viewRec(id)) webkit_web_view_reload(rec->view);
}

void WebKitPlatform::goBack(ViewId id) {
  if (ViewRec* rec = viewRec(id)) webkit_web_view_go_back(rec->view);
}

void WebKitPlatform::goForward(ViewId id) {
  if (ViewRec* rec = viewRec(id)) webkit_web_view_go_forward(rec->view);
}

void WebKitPlatform::stopLoading(ViewId id) {
  if (ViewRec* rec = viewRec(id)) webkit_web_view_stop_loading(rec->view);
}

namespace {
struct ScriptCall {
  ScriptCompletion done;
};

void onScriptDone(GObject* object, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
  std::optional<std::string> json;
  if (value) {
    if (!jsc_value_is_undefined(value)) {
      if (char* text = jsc_value_to_json(value, 0)) {
        json = text;
        g_free(text);
      }
    }
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  if (call->done) call->done(json);
}
}  // namespace

void WebKitPlatform::runScript(ViewId id, std::string_view script, ScriptCompletion done) {
  ViewRec* rec = viewRec(id);
  if (!rec) {
    // A view that is gone runs nothing, and says so: a caller waiting for the answer must not
    // wait forever. Answered later, as the engine would, never inside the call.
    if (done) post([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  auto* call = new ScriptCall{std::move(done)};
  webkit_web_view_evaluate_javascript(rec->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, onScriptDone, call);
}

void WebKitPlatform::runPageScript(ViewId id, std::string_view script, std::uint64_t frame) {
  ViewRec* rec = viewRec(id);
  if (!rec) return;
  if (frame == 0) {
    webkit_web_view_evaluate_javascript(rec->view, script.data(), static_cast<gssize>(script.size()),
                                        webproc::kPageWorld, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  // The engine runs scripts of the UI process in the top frame only; the web process
  // extension finds the frame.
  GVariant* params = g_variant_new("(ts)", static_cast<guint64>(frame), std::string(script).c_str());
  webkit_web_view_send_message_to_page(rec->view, webkit_user_message_new(webproc::kRunMessage, params), nullptr,
                                       nullptr, nullptr);
}

void WebKitPlatform::runPageScriptInAllFrames(ViewId id, std::string_view script) {
  ViewRec* rec = viewRec(id);
  if (!rec) return;
  GVariant* params = g_variant_new("(ts)", static_cast<guint64>(0), std::string(script).c_str());
  webkit_web_view_send_message_to_page(rec->view, webkit_user_message_new(webproc::kRunMessage, params), nullptr,
                                       nullptr, nullptr);
}

std::string WebKitPlatform::currentUrl(ViewId id) const {
  auto it = views_.find(id);
  if (it == views_.end()) return {};
  const char* uri = webkit_web_view_get_uri(it->second->view);
  return uri ? uri : "";
}

void WebKitPlatform::setZoom(ViewId id, double factor) {
  if (ViewRec* rec = viewRec(id)) webkit_web_view_set_zoom_level(rec->view, factor);
}

void WebKitPlatform::setMuted(ViewId id, bool muted) {
  if (ViewRec* rec = viewRec(id)) webkit_web_view_set_is_muted(rec->view, muted);
}

void WebKitPlatform::setDevtoolsAllowed(ViewId id, bool allowed) {
  if (ViewRec* rec = viewRec(id)) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(rec->view), allowed);
  }
}

GtkWidget* WebKitPlatform::widget(ViewId id) {
  ViewRec* rec = viewRec(id);
  return rec ? GTK_WIDGET(rec->view) : nullptr;
}

void WebKitPlatform::setPasswordSaving(ViewId, bool) {
  // The engine keeps no passwords of its own on this platform, so there is nothing to switch.
}

}  // namespace mirevo::platform
