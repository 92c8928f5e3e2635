#include "core/dns/doh_lookup.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "core/dns/endpoints.h"
#include "core/net/curl_transfer.h"

namespace mirevo::dns {
namespace {

// How long one wait for network activity lasts before the cancel flag is looked at again.
struct Body {
  std::string text;
  bool tooLong = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t bytes = size * n;
  if (body->text.size() + bytes > kMaxAnswerBytes) {
    body->tooLong = true;
    return 0;  // curl stops the transfer with a write error
  }
  body->text.append(data, bytes);
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Outcome lookup(std::string_view endpoint, std::string_view host, const std::atomic<bool>* cancel, long timeoutMs) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  const auto url = queryUrl(endpoint, host);
  if (!url) return Outcome::Failed;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return Outcome::Failed;
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "accept: application/dns-json"));
  if (!headers) return Outcome::Failed;

  Body body;
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_URL, url->c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // The name is the only thing this request may tell anyone: https only, except to a
  // resolver on this machine.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, isLoopbackEndpoint(endpoint) ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);

  if (net::performCancellable(c, cancel) != CURLE_OK || body.tooLong) return Outcome::Failed;
  long status = 0;
  if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) return Outcome::Failed;
  return readAnswer(body.text);
}

}  // namespace mirevo::dns
