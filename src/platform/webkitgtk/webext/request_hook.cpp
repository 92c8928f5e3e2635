#include "platform/webkitgtk/webext/request_hook.h"

#include <cstring>
#include <string>

#include "core/webproc/channel.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace mirevo::webext {

namespace {

// True when the request is the page's own top document: the page's address is set to the
// address its top frame starts to load before the request for it is sent, and follows its
// redirects. A request of unknown destination that is not this is decided as a frame.
bool isPageDocument(WebKitWebPage* page, const char* uri, WebKitURIResponse* redirectedFrom) {
  const char* pageUri = webkit_web_page_get_uri(page);
  if (!pageUri) return false;
  if (std::strcmp(uri, pageUri) == 0) return true;
  const char* from = redirectedFrom ? webkit_uri_response_get_uri(redirectedFrom) : nullptr;
  return from && std::strcmp(from, pageUri) == 0;
}

gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirectedFrom, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* dest = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  const auto destination =
      webproc::destinationOf(dest ? dest : "", !dest && isPageDocument(page, uri, redirectedFrom));
  const auto verdict = documentPolicy().decide(uri, destination, platform::canonicalUrlParser());
  if (verdict.report) report(page, verdict.report->name, verdict.report->body);
  return verdict.cancel ? TRUE : FALSE;
}

}  // namespace

webproc::DocumentPolicy& documentPolicy() {
  static webproc::DocumentPolicy policy;
  return policy;
}

void watchRequests(WebKitWebPage* page) { g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr); }

void report(WebKitWebPage* page, std::string_view name, const nlohmann::json& body) {
  const std::string text = body.dump();
  GVariant* params = g_variant_new("(ss)", std::string(name).c_str(), text.c_str());
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(webproc::kReportMessage, params), nullptr,
                                       nullptr, nullptr);
}

}  // namespace mirevo::webext
