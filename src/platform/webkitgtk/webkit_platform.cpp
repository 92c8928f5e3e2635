// Event loop, engine environment, the internal origin and state publishing.
#include "platform/webkitgtk/webkit_platform.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/origin/internal_origin.h"
#include "core/webproc/channel.h"
#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

WebKitPlatform::WebKitPlatform() = default;

WebKitPlatform::~WebKitPlatform() {
  for (auto& [id, decision] : heldNavigations_) g_object_unref(decision);
  for (auto& [id, held] : heldPermissions_) g_object_unref(held.request);
  if (locationRelease_) g_source_remove(locationRelease_);
}

// ------------------------------------------------------------------------------------
// Event loop

bool WebKitPlatform::post(std::function<void()> task) {
  if (ended_.load()) return false;
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

void WebKitPlatform::run() {
  running_ = true;
  gtk_main();
  running_ = false;
  ended_ = true;
}

void WebKitPlatform::quit() {
  ended_ = true;
  if (running_) gtk_main_quit();
}

std::string WebKitPlatform::engineVersion() const {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// ------------------------------------------------------------------------------------
// Environment

namespace {

GVariant* stateAsVariant(const std::map<std::string, std::string>& state) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [name, json] : state) g_variant_builder_add(&builder, "{ss}", name.c_str(), json.c_str());
  return g_variant_builder_end(&builder);
}

struct ExtensionSetup {
  WebKitPlatform* platform;
  std::string dir;
};

void onInitializeWebExtensions(WebKitWebContext* context, gpointer data) {
  auto* setup = static_cast<ExtensionSetup*>(data);
  webkit_web_context_set_web_extensions_directory(context, setup->dir.c_str());
  // Each new web process starts with the host's latest state, so it never filters blind.
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 stateAsVariant(setup->platform->publishedState()));
}

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<WebKitPlatform*>(data)->handleSchemeRequest(request);
}

}  // namespace

bool WebKitPlatform::prepareEnvironment(const EnvironmentSpec& spec, std::string* error) {
  if (context_) return true;
  WebKitWebsiteDataManager* manager = nullptr;
  if (spec.ephemeral) {
    manager = webkit_website_data_manager_new_ephemeral();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(spec.profileDir, ec);
    const std::string data = spec.profileDir + "/data";
    const std::string cache = spec.profileDir + "/cache";
    manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                              cache.c_str(), nullptr);
  }
  if (!manager) {
    if (error) *error = "the engine's data manager could not be created";
    return false;
  }
  if (!spec.proxyUrl.empty()) {
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(spec.proxyUrl.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  webkit_web_context_set_sandbox_enabled(context_, TRUE);
  if (!spec.extensionDir.empty()) {
    // Without this the sandboxed web process cannot see the extension and silently runs without it.
    webkit_web_context_add_path_to_sandbox(context_, spec.extensionDir.c_str(), TRUE);
    auto* setup = new ExtensionSetup{this, spec.extensionDir};
    g_signal_connect_data(context_, "initialize-web-extensions", G_CALLBACK(onInitializeWebExtensions), setup,
                          [](gpointer d, GClosure*) { delete static_cast<ExtensionSetup*>(d); },
                          GConnectFlags(0));
  }

  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context_);
  webkit_cookie_manager_set_accept_policy(cookies, spec.blockThirdPartyCookies
                                                       ? WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY
                                                       : WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
  if (!spec.ephemeral) {
    const std::string jar = spec.profileDir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(cookies, jar.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }

  const std::string scheme(origin::kScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure, so internal pages get local storage and other secure-context features; display
  // isolated, so only internal pages may show or load anything of the internal origin and
  // web pages can neither navigate to it nor embed it. (A "local" scheme would do the same
  // but would also keep internal pages from fetching their own data files.)
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
  return true;
}

void WebKitPlatform::publishState(std::string_view name, std::string_view json) {
  published_[std::string(name)] = std::string(json);
  if (!context_) return;
  GVariant* params = g_variant_new("(ss)", std::string(name).c_str(), std::string(json).c_str());
  webkit_web_context_send_message_to_all_extensions(context_,
                                                    webkit_user_message_new(webproc::kStateMessage, params));
}

void WebKitPlatform::setTrackingPrevention(bool strict) {
  if (!context_) return;
  // The engine has one tracking prevention switch: strict turns it on, balanced leaves it
  // off (known trackers are still refused by the ad blocker).
  webkit_website_data_manager_set_itp_enabled(webkit_web_context_get_website_data_manager(context_), strict);
}

void WebKitPlatform::clearBrowsingData(std::function<void(bool)> done) {
  if (!context_) {
    if (done) post([done = std::move(done)] { done(false); });
    return;
  }
  auto* call = new std::function<void(bool)>(std::move(done));
  webkit_website_data_manager_clear(
      webkit_web_context_get_website_data_manager(context_), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
      [](GObject* manager, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> cb(static_cast<std::function<void(bool)>*>(data));
        GError* error = nullptr;
        const bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
        if (error) g_error_free(error);
        if (*cb) (*cb)(ok);
      },
      call);
}

// ------------------------------------------------------------------------------------
// The internal origin

namespace {

class SchemeResponder final : public OriginResponder {
 public:
  explicit SchemeResponder(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

  ~SchemeResponder() override {
    if (request_) {
      // A request must never hang: a handler that forgot to answer gets a plain failure.
      OriginResponse r;
      r.status = 500;
      r.reason = "Internal Server Error";
      r.headers = {{"Content-Type", "text/plain"}, {"Cache-Control", "no-cache"}};
      r.ownedBody = "Internal error";
      respond(std::move(r));
    }
  }

  void respond(OriginResponse response) override {
    WebKitURISchemeRequest* request = request_;
    request_ = nullptr;
    if (!request) return;
    auto* payload = new std::pair<WebKitURISchemeRequest*, OriginResponse>(request, std::move(response));
    // The engine must be answered on the main thread.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<std::pair<WebKitURISchemeRequest*, OriginResponse>*>(data);
          finish(p->first, p->second);
          return G_SOURCE_REMOVE;
        },
        payload,
        [](gpointer data) {
          auto* p = static_cast<std::pair<WebKitURISchemeRequest*, OriginResponse>*>(data);
          g_object_unref(p->first);
          delete p;
        });
  }

 private:
  static void finish(WebKitURISchemeRequest* request, OriginResponse& r) {
    GInputStream* stream;
    const std::string_view body = r.body();
    if (r.useStaticBody) {
      stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
    } else {
      GBytes* bytes = g_bytes_new(body.data(), body.size());
      stream = g_memory_input_stream_new_from_bytes(bytes);
      g_bytes_unref(bytes);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), r.reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers) {
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
        webkit_uri_scheme_response_set_content_type(response, value.c_str());
      }
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  WebKitURISchemeRequest* request_;
};

}  // namespace

void WebKitPlatform::handleSchemeRequest(WebKitURISchemeRequest* request) {
  auto responder = std::make_shared<SchemeResponder>(request);
  if (!originHandler_) return;  // the responder answers 500 when dropped
  OriginRequest r;
  r.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    const char* name = nullptr;
    const char* value = nullptr;
    soup_message_headers_iter_init(&iter, headers);
    while (soup_message_headers_iter_next(&iter, &name, &value)) r.headers.emplace_back(name, value);
  }
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    if (ViewRec* rec = viewRec(viewIdOf(view))) r.routeFlag = rec->role == ViewRole::Ai;
    // The engine sends no Referer with requests for our own scheme. The routes that care
    // (site icons) ask whether a request comes from one of the browser's own pages: that is
    // the case exactly when the view shows one (web pages never load anything of ours).
    const bool hasReferer = std::any_of(r.headers.begin(), r.headers.end(), [](const auto& h) {
      return g_ascii_strcasecmp(h.first.c_str(), "Referer") == 0;
    });
    const char* shown = webkit_web_view_get_uri(view);
    if (!hasReferer && shown && g_str_has_prefix(shown, "mirevo://localhost/")) r.headers.emplace_back("Referer", shown);
  }
  originHandler_->handle(r, std::move(responder));
}

// ------------------------------------------------------------------------------------

WebKitPlatform::ViewRec* WebKitPlatform::viewRec(ViewId id) {
  auto it = views_.find(id);
  return it == views_.end() ? nullptr : it->second.get();
}

WebKitPlatform::WindowRec* WebKitPlatform::windowRec(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

ViewId WebKitPlatform::viewIdOf(WebKitWebView* view) const {
  return view ? static_cast<ViewId>(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(view), "mirevo-view-id"))) : 0;
}

void WebKitPlatform::holdNavigation(NavigationId id, WebKitPolicyDecision* decision) {
  heldNavigations_[id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
}

void WebKitPlatform::resolveNavigation(NavigationId id, bool allow) {
  auto it = heldNavigations_.find(id);
  if (it == heldNavigations_.end()) return;
  if (allow) webkit_policy_decision_use(it->second);
  else webkit_policy_decision_ignore(it->second);
  g_object_unref(it->second);
  heldNavigations_.erase(it);
}

}  // namespace mirevo::platform
