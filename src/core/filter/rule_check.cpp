#include "core/filter/rule_check.h"

#include <string>

#include "core/filter/confusable.h"
#include "core/filter/host_names.h"
#include "core/filter/idn_hosts.h"
#include "core/filter/inner_address.h"
#include "core/filter/rule_steps.h"
#include "core/origin/internal_origin.h"

namespace mirevo::filter {
namespace {

// How much of the check a host gets. A host an address merely mentions as a bare name is
// checked against the lists only: file names like "xxx.md" or "escort.zip" read like hosts,
// and the approved-sites list would refuse every page that mentions any other site.
enum class Scope { kWhole, kListsOnly };

// The checks of the host as written, on a normalised non-empty host.
std::optional<std::string_view> writtenCategory(const FilterState& state, std::string_view host, Scope scope) {
  const FilterSettings& s = state.settings;
  const RuleLists& lists = *state.lists;
  // An approved host still goes through the category rules below.
  if (scope == Scope::kWhole && s.allowOnlySites && !s.allowOnlySet.coversHost(host)) return kNotAllowed;
  const bool custom = s.customBlockSet.coversHost(host);
  if (!custom && !s.blockBypass && !s.blockAdult) return std::nullopt;
  const std::uint32_t bits = custom ? 0 : lists.index.walk(host, kAdultTldBit);
  return categoryAfterApproval(
      s, custom, bits, [&] { return scope == Scope::kWhole && lists.hostKeywordMatcher.containsAnyIn(host); },
      [&] { return scope == Scope::kWhole && lists.datingKeywordMatcher.containsAnyIn(host); });
}

std::optional<RuleHit> hostHit(const FilterState& state, std::string_view rawHost, Scope scope) {
  std::string buffer;
  const std::string_view host = normaliseHostInto(rawHost, buffer);
  if (host.empty()) return std::nullopt;
  if (auto category = writtenCategory(state, host, scope)) return RuleHit{*category, {}, {}, {}};
  if (auto look = lookalikeCheck(state, host, scope == Scope::kWhole)) {
    return RuleHit{look->category, {}, std::move(look->listed), std::move(look->shown)};
  }
  return std::nullopt;
}

// Nothing that a carried host could be blocked by is switched on.
bool nothingToCarry(const FilterSettings& s) {
  return !s.allowOnlySites && s.customBlock.empty() && !s.blockBypass && !s.blockAdult;
}

// How a carried host is named in an explanation: as a person reads it.
std::string readable(const std::string& host) {
  std::string name = normaliseHost(host);
  if (mayBeInternational(name)) {
    if (auto unicode = hostToUnicode(name)) return *unicode;
  }
  return name;
}

}  // namespace

std::optional<std::string_view> ruleCheck(const FilterState& state, std::string_view rawHost) {
  std::string buffer;
  const std::string_view host = normaliseHostInto(rawHost, buffer);
  if (host.empty()) return std::nullopt;
  if (auto category = writtenCategory(state, host, Scope::kWhole)) return category;
  if (mayBeInternational(host)) {
    if (auto look = lookalikeCheck(state, host, true)) return look->category;
  }
  return std::nullopt;
}

std::optional<RuleHit> ruleHit(const FilterState& state, std::string_view host) {
  return hostHit(state, host, Scope::kWhole);
}

std::optional<RuleHit> ruleHitUrl(const FilterState& state, const url::Url& url) {
  if (origin::isInternal(url.href)) return std::nullopt;
  if (auto hit = hostHit(state, url.hostname, Scope::kWhole)) return hit;
  // Only a web service fetches the address it carries; other schemes show their own content.
  const std::string scheme = url.scheme();
  if ((scheme != "http" && scheme != "https") || nothingToCarry(state.settings)) return std::nullopt;
  const auto carriedList = carriedHosts(url);
  if (carriedList.empty()) return std::nullopt;
  const std::string own = normaliseHost(url.hostname);
  for (const auto& carried : carriedList) {
    // An address that carries its own site (a return link) says nothing new.
    if (normaliseHost(carried.host) == own) continue;
    if (auto hit = hostHit(state, carried.host, carried.addressed ? Scope::kWhole : Scope::kListsOnly)) {
      hit->carried = readable(carried.host);
      return hit;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> ruleCheckUrl(const FilterState& state, const url::Url& url) {
  if (auto hit = ruleHitUrl(state, url)) return hit->category;
  return std::nullopt;
}

}  // namespace mirevo::filter
