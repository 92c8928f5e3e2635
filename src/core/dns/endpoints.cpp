#include "core/dns/endpoints.h"

#include <curl/curl.h>

#include <memory>

namespace mirevo::dns {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string part(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, 0) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// The parsed endpoint with its scheme and host, when it parses as an absolute URL.
struct Parsed {
  UrlHandle url;
  std::string scheme, host;
};

std::optional<Parsed> parse(std::string_view endpoint) {
  // curl wants a terminated string and must not guess a scheme for us.
  const std::string text(endpoint);
  if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
  UrlHandle u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  Parsed p{std::move(u), {}, {}};
  p.scheme = part(p.url.get(), CURLUPART_SCHEME);
  p.host = part(p.url.get(), CURLUPART_HOST);
  if (p.host.empty()) return std::nullopt;
  return p;
}

bool loopbackHost(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

bool usable(const Parsed& p) { return p.scheme == "https" || (p.scheme == "http" && loopbackHost(p.host)); }

}  // namespace

bool isProvider(std::string_view familyDns) { return familyDns == kCloudflare || familyDns == kAdguard; }

bool usableEndpoint(std::string_view endpoint) {
  auto p = parse(endpoint);
  return p && usable(*p);
}

bool isLoopbackEndpoint(std::string_view endpoint) {
  auto p = parse(endpoint);
  return p && loopbackHost(p->host);
}

std::string endpointFor(const settings::Record& settings) {
  const std::string provider = settings::readText(settings, "familyDns");
  if (provider == kCloudflare) {
    std::string chosen = settings::readText(settings, kCloudflareEndpointKey);
    return usableEndpoint(chosen) ? chosen : std::string(kCloudflareFamilyEndpoint);
  }
  if (provider == kAdguard) {
    std::string chosen = settings::readText(settings, kAdguardEndpointKey);
    return usableEndpoint(chosen) ? chosen : std::string(kAdguardFamilyEndpoint);
  }
  return {};
}

std::optional<std::string> queryUrl(std::string_view endpoint, std::string_view host) {
  auto p = parse(endpoint);
  if (!p || !usable(*p) || host.find('\0') != std::string_view::npos) return std::nullopt;
  CURLU* u = p->url.get();
  curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
  const std::string name = "name=" + std::string(host);
  // With both flags curl appends "&" as needed and encodes the value after the "=".
  if (curl_url_set(u, CURLUPART_QUERY, name.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE) != CURLUE_OK ||
      curl_url_set(u, CURLUPART_QUERY, "type=A", CURLU_APPENDQUERY) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string out = part(u, CURLUPART_URL);
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace mirevo::dns
