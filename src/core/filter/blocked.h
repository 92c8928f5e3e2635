#pragma once
// What the event loop does with a blocked navigation, as values: the counters to raise, the
// alert to show and the address of the blocked page. The host applies them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/alert.h"
#include "core/url/url.h"

namespace mirevo::filter {

// The alert wording of a category ("adult content", "a dating site", ... "unsafe content").
std::string_view blockReasonText(std::string_view category);

// "<internal origin>/pages/blocked.html?u=<url, form-encoded>&c=<category>".
std::string blockedPageAddress(std::string_view url, std::string_view category);

// The imitation-site question: the blocked page with "c=fake" and the real site in "r".
std::string fakeSitePageAddress(std::string_view url, std::string_view realSite);

// Everything a `Blocked` {tab, url, category} event leads to.
struct BlockedEffects {
  std::vector<std::string> counters;     // each raised by 1: "blocked" and "blocked:<category>"
  std::optional<alerts::Alert> alert;    // the "Blocked" warning, when the address has a host
  std::string pageAddress;               // where the tab goes, if it still exists
};

// The effects of a blocked navigation of `url` for `category`. The plain-HTTP question
// ("insecure") only shows the page: no counter, no alert.
BlockedEffects blockedEffects(std::string_view url, std::string_view category, const url::Parser& parser);

// The counter raised when the imitation-site question is shown.
inline constexpr std::string_view kFakeStoppedCounter = "fakeStopped";

}  // namespace mirevo::filter
