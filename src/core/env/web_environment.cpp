#include "core/env/web_environment.h"

#include <curl/curl.h>

#include "core/text/utf8.h"

namespace mirevo::env {

namespace {
constexpr std::string_view kProbeQuery = "?name=example.com&type=A";
constexpr long kProbeTimeoutMs = 800;
}  // namespace

std::string resolverFor(std::string_view familyDns) {
  if (familyDns == "adguard") return "https://family.adguard-dns.com/dns-query";
  if (familyDns == "cloudflare") return "https://family.cloudflare-dns.com/dns-query";
  return "https://cloudflare-dns.com/dns-query";
}

bool probeResolver(const std::string& url, long timeoutMs) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_slist* headers = curl_slist_append(nullptr, "accept: application/dns-json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
  long status = 0;
  const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok;
}

SecureDns decideSecureDns(const settings::Record& settings, const ResolverProbe& probe) {
  const std::string secureDns = settings::readText(settings, "secureDns");
  const std::string resolver = resolverFor(settings::readText(settings, "familyDns"));
  if (secureDns == "strict") return {"on", "strict", resolver, false};
  if (secureDns == "off") return {"off", "off", "", false};
  if (probe && probe(resolver + std::string(kProbeQuery), kProbeTimeoutMs)) return {"on", "strict", resolver, true};
  return {"fallback", "auto", "", true};
}

std::optional<std::string> usableProxy(std::string_view setting, const url::Parser& parser) {
  const std::string_view text = text::trim(setting);
  if (text.empty() || text.find_first_of(" \",;") != std::string_view::npos) return std::nullopt;
  if (text.find('?') != std::string_view::npos) return std::nullopt;
  auto u = parser.parse(text);
  if (!u) return std::nullopt;
  const std::string scheme = u->scheme();
  if (scheme != "http" && scheme != "https" && scheme != "socks4" && scheme != "socks5") return std::nullopt;
  if (u->hostname.empty() || !u->username.empty() || !u->password.empty()) return std::nullopt;
  if (!u->pathname.empty() && u->pathname != "/") return std::nullopt;
  if (!u->search.empty()) return std::nullopt;
  std::string out = scheme + "://" + u->hostname;
  if (!u->port.empty()) out += ":" + u->port;
  return out;
}

}  // namespace mirevo::env
