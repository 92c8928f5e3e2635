#pragma once
// Addresses of the browser's own pages and the names of the web process reports the host
// turns into user events.
#include <string>
#include <string_view>

namespace mirevo::host {

inline constexpr std::string_view kShellPage = "mirevo://localhost/ui/shell.html";
inline constexpr std::string_view kShellWindowPage = "mirevo://localhost/ui/shell.html#window";
inline constexpr std::string_view kNewTabPage = "mirevo://localhost/pages/newtab.html";
inline constexpr std::string_view kSettingsPage = "mirevo://localhost/pages/settings.html";
inline constexpr std::string_view kLibraryHistoryPage = "mirevo://localhost/pages/library.html#history";
inline constexpr std::string_view kLibraryBookmarksPage = "mirevo://localhost/pages/library.html#bookmarks";
inline constexpr std::string_view kAboutPage = "mirevo://localhost/pages/about.html";
inline constexpr std::string_view kReportPage = "mirevo://localhost/pages/report.html";
inline constexpr std::string_view kQuranPage = "mirevo://localhost/pages/quran.html";

// Reports of the web process extension about a tab's page (JSON payloads):
//   "nav.blocked"   {url, category}  the navigation check refused a document
//   "nav.fakeSite"  {url, real}      the imitation-site check stopped a document
//   "nav.load"      {url, ...}       the navigation check wants another address loaded
//                                    (a safe-search rewrite, an HTTPS upgrade)
//   "ads.blocked"   {}               the ad blocker refused a request
//   "stat"          {counter}        a protection counter to raise by one
inline constexpr std::string_view kReportBlocked = "nav.blocked";
inline constexpr std::string_view kReportFakeSite = "nav.fakeSite";
inline constexpr std::string_view kReportLoad = "nav.load";
inline constexpr std::string_view kReportAdBlocked = "ads.blocked";
inline constexpr std::string_view kReportStat = "stat";

}  // namespace mirevo::host
