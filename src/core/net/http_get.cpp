#include "core/net/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/dns/endpoints.h"
#include "core/net/curl_transfer.h"

namespace mirevo::net {
namespace {

// How long one wait for network activity lasts before the cancel flag is looked at again.
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct Sink {
  const GetOptions* options;
  bool stopped = false;
};

std::size_t deliver(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * n;
  if (sink->options->onData && !sink->options->onData(std::string_view(data, bytes))) {
    sink->stopped = true;
    return 0;  // curl ends the transfer with a write error
  }
  return bytes;
}

}  // namespace

bool usableAddress(std::string_view url) { return dns::usableEndpoint(url); }

GetResult get(std::string_view url, const GetOptions& options) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  GetResult out;
  const std::string address(url);
  if (address.find('\0') != std::string::npos || !usableAddress(address)) {
    out.error = "the address is not a secure (https) address";
    return out;
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    out.error = "the network library could not start";
    return out;
  }
  CURL* c = easy.get();
  Sink sink{&options};
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, dns::isLoopbackEndpoint(address) ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.timeoutMs);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Mirevo");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, deliver);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (options.resumeFrom > 0) {
    curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(options.resumeFrom));
  }

  const CURLcode code = net::performCancellable(c, options.cancel);
  out.cancelled = code == CURLE_ABORTED_BY_CALLBACK && options.cancel && options.cancel->load();
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  out.stopped = sink.stopped;
  if (code == CURLE_OK) {
    out.ok = true;
    return out;
  }
  if (out.cancelled) {
    out.error = "cancelled";
  } else if (code == CURLE_HTTP_RETURNED_ERROR) {
    out.error = "the server answered HTTP " + std::to_string(out.status);
    out.rangeRefused = options.resumeFrom > 0 && out.status == 416;
  } else {
    out.rangeRefused = code == CURLE_RANGE_ERROR;
    out.error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
  }
  return out;
}

}  // namespace mirevo::net
