#include "platform/webkitgtk/webext/request_hook.h"

#include <string>
#include <unordered_map>

#include "core/webproc/channel.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace mirevo::webext {

namespace {

// The link-cleaning memo of each page of this process.
std::unordered_map<guint64, protect::LinkMemo>& memos() {
  static std::unordered_map<guint64, protect::LinkMemo> m;
  return m;
}

const char* header(SoupMessageHeaders* headers, const char* name) {
  return headers ? soup_message_headers_get_one(headers, name) : nullptr;
}

gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirectedFrom, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  // What the engine tells of the request. The fetch destination is sent only for
  // trustworthy addresses; without it the request's kind comes from its Accept header, its
  // method and its address, and a top document is known by the page's own address, which
  // the engine sets to the address its top frame starts to load before it asks for it (and
  // again at each redirect). See classifyRequest.
  const char* method = webkit_uri_request_get_http_method(request);
  const char* dest = header(headers, "Sec-Fetch-Dest");
  const char* accept = header(headers, "Accept");
  const char* from = redirectedFrom ? webkit_uri_response_get_uri(redirectedFrom) : nullptr;
  const char* pageUri = webkit_web_page_get_uri(page);
  adblock::RequestFacts facts;
  facts.url = uri;
  facts.method = method ? method : "";
  facts.secFetchDest = dest ? dest : "";
  facts.accept = accept ? accept : "";
  facts.redirectedFrom = from ? from : "";
  facts.pageUrl = pageUri ? pageUri : "";
  auto verdict = requestPolicy().decide(facts, platform::canonicalUrlParser(), memos()[webkit_web_page_get_id(page)],
                                        g_get_monotonic_time() / 1000);
  for (const auto& r : verdict.reports) report(page, r.name, r.body);
  if (verdict.cancel) return TRUE;
  if (headers) {
    for (const auto& [name, value] : verdict.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  if (verdict.newUrl) webkit_uri_request_set_uri(request, verdict.newUrl->c_str());
  return FALSE;
}

void onPageGone(gpointer data, GObject*) { memos().erase(GPOINTER_TO_SIZE(data)); }

}  // namespace

webproc::RequestPolicy& requestPolicy() {
  static webproc::RequestPolicy policy;
  return policy;
}

void watchRequests(WebKitWebPage* page) {
  g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
  g_object_weak_ref(G_OBJECT(page), onPageGone, GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

void report(WebKitWebPage* page, std::string_view name, const nlohmann::json& body) {
  const std::string text = body.dump();
  GVariant* params = g_variant_new("(ss)", std::string(name).c_str(), text.c_str());
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(webproc::kReportMessage, params), nullptr,
                                       nullptr, nullptr);
}

}  // namespace mirevo::webext
