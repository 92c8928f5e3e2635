// The response watcher behind picture copies: every network response of a watched view is
// reported to the program's response sink, and the bodies it asks for are read from the
// engine once the resource has finished loading.
//
// The engine keeps a finished resource's body with the document that loaded it and hands
// out a copy of it (webkit_web_resource_get_data). That buffer is adopted as it is, so a
// picture's bytes exist once more in this process, never twice. The engine can give the
// bodies of what a document shows (pictures, style sheets, scripts); it keeps none for
// fetch() and XMLHttpRequest answers, nor under the final address of a redirected request,
// and then reports an empty body, which is no copy.
#include <memory>
#include <optional>
#include <string>

#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

using ViewRec = WebKitPlatform::ViewRec;

constexpr const char* kWatchedKey = "mirevo-watched";
constexpr const char* kTrackedKey = "mirevo-response";

// One resource of a watched view, from its start until the engine lets it go.
struct Tracked {
  WebKitPlatform* platform = nullptr;
  bool wanted = false;     // the sink asked for the body
  bool answered = false;   // the sink has been (or is being) given the body
  std::string url;
  std::string contentType;
};

// The body of one resource on its way to the sink.
struct BodyRead {
  WebKitPlatform* platform = nullptr;
  std::string url;
  std::string contentType;
};

std::string headerOf(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

bool isRedirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Reports a response to the sink; true when it wants the body.
bool report(WebKitPlatform* platform, WebKitURIResponse* response) {
  ResponseSink* sink = platform->responseSink();
  const char* uri = webkit_uri_response_get_uri(response);
  if (!sink || !uri) return false;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const std::string contentType = headerOf(headers, "Content-Type");
  const char* location = headers ? soup_message_headers_get_one(headers, "Location") : nullptr;
  imgcache::ResponseHead head;
  head.url = uri;
  head.status = static_cast<int>(webkit_uri_response_get_status_code(response));
  head.contentType = contentType;
  if (location) head.location = std::string_view(location);
  return sink->onResponse(head);
}

void giveBody(WebKitPlatform* platform, const std::string& url, const std::string& contentType,
              std::optional<imgcache::SharedBytes> body) {
  if (ResponseSink* sink = platform->responseSink()) sink->onBody(url, contentType, std::move(body));
}

// A resource that asked for its body and ends without one (failed, or dropped by a closing
// view) still tells the sink, so that nobody waits for it.
void endWithoutBody(Tracked* t) {
  if (!t->wanted || t->answered) return;
  t->answered = true;
  giveBody(t->platform, t->url, t->contentType, std::nullopt);
}

void releaseTracked(gpointer data) {
  std::unique_ptr<Tracked> t(static_cast<Tracked*>(data));
  endWithoutBody(t.get());
}

void onSentRequest(WebKitWebResource*, WebKitURIRequest*, WebKitURIResponse* redirected, gpointer data) {
  // Without a redirected response this is the first request, which says nothing yet.
  if (redirected) report(static_cast<Tracked*>(data)->platform, redirected);
}

void onResponse(WebKitWebResource* resource, GParamSpec*, gpointer data) {
  auto* t = static_cast<Tracked*>(data);
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  // Redirects were reported with the request they led to; a body is asked for once.
  if (!response || t->wanted || isRedirect(webkit_uri_response_get_status_code(response))) return;
  if (!report(t->platform, response)) return;
  t->wanted = true;
  const char* uri = webkit_uri_response_get_uri(response);
  t->url = uri ? uri : "";
  t->contentType = headerOf(webkit_uri_response_get_http_headers(response), "Content-Type");
}

void onBodyRead(GObject* object, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  gsize length = 0;
  GError* error = nullptr;
  guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(object), result, &length, &error);
  std::optional<imgcache::SharedBytes> body;
  if (error) {
    g_error_free(error);
  } else if (bytes) {
    // The engine answers a resource it kept no body for with one zero byte.
    const bool none = length == 0 || (length == 1 && bytes[0] == 0);
    const char* start = reinterpret_cast<const char*>(bytes);
    std::shared_ptr<const void> owner(bytes, g_free);
    body = none ? imgcache::SharedBytes() : imgcache::SharedBytes(std::move(owner), start, length);
  }
  giveBody(read->platform, read->url, read->contentType, std::move(body));
}

void onFinished(WebKitWebResource* resource, gpointer data) {
  auto* t = static_cast<Tracked*>(data);
  if (!t->wanted || t->answered) return;
  t->answered = true;
  webkit_web_resource_get_data(resource, nullptr, onBodyRead, new BodyRead{t->platform, t->url, t->contentType});
}

void onFailed(WebKitWebResource*, GError*, gpointer data) { endWithoutBody(static_cast<Tracked*>(data)); }

void onResourceStarted(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  auto* t = new Tracked{rec->platform};
  // Freed with the resource; the signals below go with it.
  g_object_set_data_full(G_OBJECT(resource), kTrackedKey, t, releaseTracked);
  g_signal_connect(resource, "sent-request", G_CALLBACK(onSentRequest), t);
  g_signal_connect(resource, "notify::response", G_CALLBACK(onResponse), t);
  g_signal_connect(resource, "finished", G_CALLBACK(onFinished), t);
  g_signal_connect(resource, "failed", G_CALLBACK(onFailed), t);
}

}  // namespace

void WebKitPlatform::watchResponses(ViewId id) {
  ViewRec* rec = viewRec(id);
  if (!rec || g_object_get_data(G_OBJECT(rec->view), kWatchedKey)) return;
  g_object_set_data(G_OBJECT(rec->view), kWatchedKey, GINT_TO_POINTER(1));
  // Connected with the view's record: destroyView disconnects it with the view's other signals.
  g_signal_connect(rec->view, "resource-load-started", G_CALLBACK(onResourceStarted), rec);
}

}  // namespace mirevo::platform
