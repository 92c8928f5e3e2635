#include "core/protect/https_upgrade.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/text/utf8.h"

namespace mirevo::protect {
namespace {
constexpr std::int64_t kFailureWindowMs = 25'000;

bool inIpv4Block(std::uint32_t addr, std::uint32_t net, int bits) {
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (addr & mask) == net;
}
}  // namespace

bool isPublicHost(std::string_view raw) {
  std::string_view trimmed = raw;
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  const std::string host = text::asciiLower(trimmed);
  if (host.empty() || host == "localhost") return false;
  for (std::string_view suffix : {".localhost", ".local", ".lan", ".home", ".internal"}) {
    if (text::endsWith(host, suffix)) return false;
  }
  std::string bare = host;
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  unsigned char v6[16];
  if (inet_pton(AF_INET6, bare.c_str(), v6) == 1) {
    static constexpr std::array<unsigned char, 16> kZero{};
    std::array<unsigned char, 16> loopback{};
    loopback[15] = 1;
    if (std::equal(kZero.begin(), kZero.end(), v6) || std::equal(loopback.begin(), loopback.end(), v6)) return false;
    if ((v6[0] & 0xFE) == 0xFC) return false;                     // fc00::/7
    if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return false;    // fe80::/10
    return true;
  }
  if (host.find('.') == std::string::npos) return false;
  in_addr v4;
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    const std::uint32_t a = ntohl(v4.s_addr);
    return !(a == 0 || inIpv4Block(a, 0x0A000000, 8) || inIpv4Block(a, 0x7F000000, 8) ||
             inIpv4Block(a, 0xAC100000, 12) || inIpv4Block(a, 0xC0A80000, 16) || inIpv4Block(a, 0xA9FE0000, 16));
  }
  return true;
}

bool HttpsUpgrades::plainAllowed(std::string_view host) const {
  const std::string lower = text::asciiLower(host);
  return plainSites_.count(filter::registrableSite(lower)) != 0;
}

bool HttpsUpgrades::allowPlain(const filter::FilterState& state, const url::Url& httpUrl) {
  const std::string host = text::asciiLower(httpUrl.hostname);
  if (host.empty() || filter::ruleCheck(state, host)) return false;
  plainSites_.emplace(filter::registrableSite(host));
  return true;
}

void HttpsUpgrades::record(const PendingUpgrade& upgrade, std::int64_t nowMs) {
  // Entries past the question window can never be used again; dropping them keeps the map
  // as small as the number of recent upgrades.
  std::erase_if(pending_, [nowMs](const auto& item) { return nowMs - item.second.atMs >= kFailureWindowMs; });
  pending_[upgrade.host] = Entry{nowMs, upgrade.httpUrl};
}

std::optional<std::string> HttpsUpgrades::failedUpgrade(std::string_view pageHost, std::int64_t nowMs) const {
  if (pageHost.empty()) return std::nullopt;
  for (const auto& [host, entry] : pending_) {
    if (filter::normaliseHost(host) == pageHost && nowMs - entry.atMs < kFailureWindowMs) return entry.httpUrl;
  }
  return std::nullopt;
}

std::optional<Upgrade> httpsUpgrade(const url::Url& url, const HttpsUpgrades* upgrades) {
  if (url.scheme() != "http" || !text::startsWith(url.href, "http://")) return std::nullopt;
  const std::string host = text::asciiLower(url.hostname);
  if (!isPublicHost(host)) return std::nullopt;
  if (upgrades && upgrades->plainAllowed(host)) return std::nullopt;
  return Upgrade{"https://" + url.href.substr(7), PendingUpgrade{host, url.href}};
}

}  // namespace mirevo::protect
