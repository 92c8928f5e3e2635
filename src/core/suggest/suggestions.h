#pragma once
// The ranked list the address bar shows while the user types: a calculator answer, the
// browser's actions, other open tabs, a correction of a mistyped address, sites the user
// visits, well-known sites, matching bookmarks and history, and always, last, a search for
// what was typed. Rebuilt on every keystroke, so every source is bounded.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/entry.h"
#include "core/suggest/suggestion_list.h"

namespace mirevo::suggest {

inline constexpr std::size_t kMaxTypedBytes = 200;
inline constexpr std::size_t kMaxItems = 7;         // the search row included
inline constexpr std::size_t kMaxRowsBeforeSearch = 6;
inline constexpr std::size_t kMaxTabs = 2;
inline constexpr std::size_t kMaxVisitedSites = 3;
inline constexpr std::size_t kMaxEntriesPerSource = 40;
inline constexpr std::size_t kTitleChars = 90;
inline constexpr std::size_t kSearchTitleChars = 120;

// An open tab the user may switch to (the caller leaves out the active tab and the
// browser's own pages).
struct TabInfo {
  std::string title;
  std::uint32_t id = 0;
  std::string url;
};

// The site name of an address ("" when it has none).
using SiteNameFn = std::function<std::string(std::string_view address)>;

struct Sources {
  std::span<const stores::Entry> bookmarks;  // oldest first
  std::span<const stores::Entry> history;    // oldest first
  std::span<const TabInfo> tabs;             // in tab order
  SiteNameFn siteName;
  BlockedFn blocked;  // the protection's rule check on a site name
};

// The typed text as a host: lower case, without a leading "https://" or "http://" and
// "www.", cut before the first "/", "?" or "#".
std::string_view typedHostOf(std::string_view query);

// The list for `typed` (at most 7 rows, the search last), or an empty list when the trimmed
// text is empty or longer than 200 bytes.
std::vector<Suggestion> buildSuggestions(std::string_view typed, const Sources& sources);

}  // namespace mirevo::suggest
