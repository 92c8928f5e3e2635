#pragma once
// Look-alike addresses of frequently imitated brands ('faceb00k.com', 'paypal-login.com',
// 'paypal.com.example.net'): the imitation check names the real site so the user can be
// asked before the look-alike opens.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/filter/filter_state.h"
#include "core/url/url.h"

namespace mirevo::protect {

struct Brand {
  std::string_view label;  // "paypal"
  std::string_view real;   // "paypal.com"
};

// The 35 brands, in the order they are tested.
const std::array<Brand, 35>& brands();

// Domains that contain a brand's name but belong to the brand or a large cloud provider.
const std::array<std::string_view, 17>& genuineLookAlikes();

// Folds the characters that phishing hosts use in place of letters ("rn" -> "m", "0" -> "o",
// "1" -> "l", "-" removed, ...).
std::string foldLookAlike(std::string_view label);

// True when the Levenshtein distance of two ASCII texts (insertions, deletions and
// substitutions, each costing 1) is at most `limit`. Only the band of the table within
// `limit` of the diagonal is computed, and the scan stops as soon as the bound is exceeded.
bool withinEditDistance(std::string_view a, std::string_view b, std::size_t limit);

// The real domain of the brand that `url` likely imitates, or nothing. Pure.
std::optional<std::string_view> imitationCheck(const url::Url& url);

// The `allowInsecure` consent with why = "fake": the host to add to the `fakeOk` setting,
// or nothing when the host is empty or the rule check blocks it (a blocked site can never
// be let through by this question).
std::optional<std::string> fakeConsentHost(const filter::FilterState& state, const url::Url& url);

}  // namespace mirevo::protect
