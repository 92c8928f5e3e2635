#pragma once
// The order of the rule check's categories, kept in one place for every reading of a host
// that is checked: the host as written, its look-alike reading, a host an address carries.
// The first step that holds decides, so a host on the user's block list that is also a
// proxy is "custom", and one in both the adult and the gambling set is "adult".
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/filter/filter_state.h"
#include "core/filter/rule_check.h"
#include "core/filter/rule_lists.h"

namespace mirevo::filter {

// `custom`: the host is on the user's block list; `bits`: the HostBits its parent walk found;
// `keyword()` and `datingKeyword()` are asked only when their step is reached.
template <class Keyword, class DatingKeyword>
std::optional<std::string_view> categoryAfterApproval(const FilterSettings& s, bool custom, std::uint32_t bits,
                                                      Keyword&& keyword, DatingKeyword&& datingKeyword) {
  if (custom) return kCustom;
  if (s.blockBypass && (bits & kBypassBit)) return kBypass;
  if (!s.blockAdult) return std::nullopt;
  if (bits & (kAdultBit | kAdultTldBit)) return kAdult;
  if (keyword()) return kKeyword;
  if (s.level == 0) return std::nullopt;
  if (bits & kGamblingBit) return kGambling;
  if (bits & kDatingBit) return kDating;
  if (s.level == 2 && datingKeyword()) return kDating;
  return std::nullopt;
}

// The list bits that decided `category` (for naming the listed entry behind a verdict).
inline std::uint32_t bitsBehind(std::string_view category) {
  if (category == kBypass) return kBypassBit;
  if (category == kAdult) return kAdultBit | kAdultTldBit;
  if (category == kGambling) return kGamblingBit;
  if (category == kDating) return kDatingBit;
  return 0;
}

}  // namespace mirevo::filter
