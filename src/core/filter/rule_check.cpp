#include "core/filter/rule_check.h"

#include <string>

#include "core/filter/host_names.h"
#include "core/origin/internal_origin.h"

namespace mirevo::filter {

std::optional<std::string_view> ruleCheck(const FilterState& state, std::string_view rawHost) {
  std::string buffer;
  const std::string_view host = normaliseHostInto(rawHost, buffer);
  if (host.empty()) return std::nullopt;
  const FilterSettings& s = state.settings;
  const RuleLists& lists = *state.lists;

  // An approved host still goes through the category rules below.
  if (s.allowOnlySites && !s.allowOnlySet.coversHost(host)) return kNotAllowed;
  if (s.customBlockSet.coversHost(host)) return kCustom;
  if (!s.blockBypass && !s.blockAdult) return std::nullopt;

  const std::uint32_t bits = lists.index.walk(host, kAdultTldBit);
  if (s.blockBypass && (bits & kBypassBit)) return kBypass;
  if (!s.blockAdult) return std::nullopt;
  if (bits & (kAdultBit | kAdultTldBit)) return kAdult;
  if (lists.hostKeywordMatcher.containsAnyIn(host)) return kKeyword;
  if (s.level == 0) return std::nullopt;
  if (bits & kGamblingBit) return kGambling;
  if (bits & kDatingBit) return kDating;
  if (s.level == 2 && lists.datingKeywordMatcher.containsAnyIn(host)) return kDating;
  return std::nullopt;
}

std::optional<std::string_view> ruleCheckUrl(const FilterState& state, const url::Url& url) {
  if (origin::isInternal(url.href)) return std::nullopt;
  return ruleCheck(state, url.hostname);
}

}  // namespace mirevo::filter
