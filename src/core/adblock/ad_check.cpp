#include "core/adblock/ad_check.h"

#include <optional>
#include <string>

#include "core/adblock/address_text.h"
#include "core/filter/host_names.h"

namespace mirevo::adblock {
namespace {

// The site a host belongs to for the first-party rule. An IPv4 address has no registrable
// part: "10.0.1.10" and "192.168.1.10" are different sites, not both "1.10". (Top-level
// domains are never all digits, and the URL parser writes every IPv4 address in dotted
// decimal; IPv6 addresses have no dots and are their own site already.)
std::string_view siteOf(std::string_view host) {
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  bool digits = !last.empty();
  for (char c : last) digits &= (c >= '0' && c <= '9');
  return digits ? host : filter::registrableSite(host);
}

// Steps before the patterns: nothing when the request still has to be compared with them.
std::optional<AdVerdict> byHost(const AdRules& rules, std::string_view requestHost, std::string_view pageHost,
                                RequestKind kind) {
  std::string pageBuffer, requestBuffer;  // used only for hosts that are not in normal form
  const std::string_view page = filter::normaliseHostInto(pageHost, pageBuffer);
  // A frame of a page that has no host yet has nothing to be first party to.
  if (kind == RequestKind::kDocument && page.empty()) return AdVerdict::kNone;
  const std::string_view request = filter::normaliseHostInto(requestHost, requestBuffer);
  // The common first-party request is settled here with two short string operations.
  if (!page.empty() && siteOf(request) == siteOf(page)) return AdVerdict::kNone;
  const std::uint32_t bits = rules.hosts.walk(request);
  if (bits & kAllowBit) return AdVerdict::kNone;
  if (bits & kAdHostBit) return AdVerdict::kAdHost;
  if (kind == RequestKind::kOther || rules.patterns.empty()) return AdVerdict::kNone;
  return std::nullopt;
}

// Whether the path and query, taken together in the comparable form, hold a pattern. Most
// addresses fit the stack buffer; a huge query is compared whole all the same, so that no
// pattern can hide behind padding.
bool holdsPattern(const AdRules& rules, std::string_view path, std::string_view query) {
  constexpr std::size_t kStack = 2048;
  const std::size_t size = path.size() + query.size();
  char stack[kStack];
  std::string heap;
  char* buffer = stack;
  if (size > kStack) {
    heap.resize(size);
    buffer = heap.data();
  }
  std::size_t length = writeComparable(buffer, path);
  length += writeComparable(buffer + length, query);
  return length > 3 && rules.patternMatcher.containsAnyIn(std::string_view(buffer, length));
}

}  // namespace

std::string_view verdictName(AdVerdict verdict) {
  switch (verdict) {
    case AdVerdict::kAdHost: return "ad-host";
    case AdVerdict::kAdPattern: return "ad-pattern";
    case AdVerdict::kNone: break;
  }
  return "";
}

bool adsApply(const filter::FilterSettings& settings, std::string_view pageHost) {
  if (!settings.blockAds) return false;
  std::string buffer;
  const std::string_view page = filter::normaliseHostInto(pageHost, buffer);
  if (page.empty()) return true;
  for (const auto& site : settings.adAllowSites) {
    if (filter::domainMatch(page, site)) return false;
  }
  return true;
}

AdVerdict adCheck(const AdRules& rules, std::string_view requestHost, std::string_view pathAndQuery,
                  std::string_view pageHost, RequestKind kind) {
  if (auto decided = byHost(rules, requestHost, pageHost, kind)) return *decided;
  return holdsPattern(rules, pathAndQuery, {}) ? AdVerdict::kAdPattern : AdVerdict::kNone;
}

AdVerdict adCheckUrl(const AdRules& rules, const url::Url& request, std::string_view pageHost, RequestKind kind) {
  if (request.hostname.empty()) return AdVerdict::kNone;
  if (auto decided = byHost(rules, request.hostname, pageHost, kind)) return *decided;
  return holdsPattern(rules, request.pathname, queryTextOf(request)) ? AdVerdict::kAdPattern : AdVerdict::kNone;
}

AdVerdict decideAdRequest(const AdRules& rules, const filter::FilterSettings& settings, const url::Url& request,
                          std::string_view pageHost, RequestKind kind) {
  if (!adsApply(settings, pageHost)) return AdVerdict::kNone;
  return adCheckUrl(rules, request, pageHost, kind);
}

bool isPopupAd(const AdRules& rules, const filter::FilterSettings& settings, std::string_view openerPageHost,
               std::string_view targetHost) {
  if (!adsApply(settings, openerPageHost)) return false;
  std::string buffer;
  const std::string_view target = filter::normaliseHostInto(targetHost, buffer);
  if (target.empty()) return false;
  const std::uint32_t bits = rules.hosts.walk(target);
  return (bits & kAllowBit) == 0 && (bits & kAdHostBit) != 0;
}

}  // namespace mirevo::adblock
