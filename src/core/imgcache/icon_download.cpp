#include "core/imgcache/icon_download.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/imgcache/icon_kind.h"
#include "core/net/curl_transfer.h"
#include "core/text/utf8.h"

namespace mirevo::imgcache {

namespace {

struct Transfer {
  std::string body;
  std::string location;
  bool tooLong = false;
};

std::size_t collectBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * n;
  if (t->body.size() + bytes > kMaxIconBytes) {
    t->tooLong = true;
    return 0;  // stops the transfer: the icon would be refused anyway
  }
  t->body.append(data, bytes);
  return bytes;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * n);
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && text::asciiLower(line.substr(0, colon)) == "location") {
    t->location = std::string(text::trim(line.substr(colon + 1)));
  } else if (text::startsWith(line, "HTTP/")) {
    t->location.clear();  // a new response (after a 100 Continue, say) starts over
  }
  return size * n;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

IconReply fetchIcon(const IconRequest& request, const std::atomic<bool>& cancel) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  IconReply reply;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return reply;
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Accept: image/*"));
  if (!headers) return reply;
  const std::string agent(kIconUserAgent);

  Transfer t;
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An icon request tells a site nothing about the user: no cookies, no referrer.
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, nullptr);
  // Only the configured proxy, never one from the environment.
  curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);

  if (net::performCancellable(c, &cancel) != CURLE_OK || t.tooLong) return reply;
  long status = 0;
  if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return reply;
  reply.status = status;
  if (status == 200) {
    reply.kind = IconReply::Kind::Body;
    reply.body = std::move(t.body);
  } else if (isRedirect(status) && !t.location.empty()) {
    reply.kind = IconReply::Kind::Redirect;
    reply.location = std::move(t.location);
  }
  return reply;
}

}  // namespace mirevo::imgcache
