#pragma once
// Addresses of the browser's own pages.
#include <string>
#include <string_view>

namespace mirevo::host {

// Put before a script for a page's own world that only the browser's own pages may run: the
// address the engine shows may already belong to the next document when the script runs.
inline constexpr std::string_view kInternalOnly = "location.protocol === 'mirevo:' && ";

inline constexpr std::string_view kShellPage = "mirevo://localhost/ui/shell.html";
inline constexpr std::string_view kShellWindowPage = "mirevo://localhost/ui/shell.html#window";
inline constexpr std::string_view kNewTabPage = "mirevo://localhost/pages/newtab.html";
inline constexpr std::string_view kSettingsPage = "mirevo://localhost/pages/settings.html";
inline constexpr std::string_view kLibraryHistoryPage = "mirevo://localhost/pages/library.html#history";
inline constexpr std::string_view kLibraryBookmarksPage = "mirevo://localhost/pages/library.html#bookmarks";
inline constexpr std::string_view kAboutPage = "mirevo://localhost/pages/about.html";
inline constexpr std::string_view kReportPage = "mirevo://localhost/pages/report.html";
inline constexpr std::string_view kQuranPage = "mirevo://localhost/pages/quran.html";

}  // namespace mirevo::host
