#pragma once
// The tabs to reopen at the next start: `session.json`, a JSON array of URL strings, window
// by window (the current window first) and in tab-strip order within a window.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::stores {

inline constexpr std::string_view kSessionFile = "session.json";
inline constexpr std::size_t kSessionRestoreMax = 40;

// Writes `session.json` by the safe-write rule with the web URLs of `urls`, in order; other
// addresses are left out so that internal pages and local files never come back on their
// own. The host passes the URLs of every normal (non-private) tab. Returns false when the
// file could not be written.
bool saveSession(const std::filesystem::path& dataDir, const std::vector<std::string>& urls);

// The first 40 web URLs of `session.json`, in order; elements that are not web URLs are
// skipped and do not count. A missing or malformed file gives an empty list.
std::vector<std::string> loadSession(const std::filesystem::path& dataDir);

}  // namespace mirevo::stores
