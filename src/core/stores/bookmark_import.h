#pragma once
// Bringing bookmarks over from the Chromium-family browsers of the same user. They keep
// their bookmarks in a `Bookmarks` JSON file per profile under the user's configuration
// folder (`~/.config` on Linux):
//   "chrome": google-chrome/ and chromium/ (most Linux users have Chromium)
//   "edge":   microsoft-edge/
// Every profile folder found (`Default` first, then `Profile 1`, `Profile 2`, ... in number
// order) is read, so the bookmarks of a user whose only profile is not `Default` are found.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stores/bookmarks.h"

namespace mirevo::stores {

inline constexpr std::size_t kImportMaxPairs = 5000;
inline constexpr int kImportMaxLevel = 40;  // levels below a root that are still visited

struct ImportResult {
  bool ok = false;         // false: unknown browser, or no readable Bookmarks file at all
  std::size_t found = 0;   // bookmarks collected from the files
  std::size_t added = 0;   // of those, newly added (web URLs not yet bookmarked)
};

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config, else the account's home folder from the password database + "/.config".
// Empty when none of them is known.
std::filesystem::path userConfigHome();

// The `Bookmarks` files that exist for `browser` under `configHome`, in reading order.
// Empty for an unknown browser name or when the browser is not installed for this user.
std::vector<std::filesystem::path> bookmarkFiles(std::string_view browser, const std::filesystem::path& configHome);

// The (url, name) pairs of one `Bookmarks` file's text, from roots `bookmark_bar`, `other`
// and `synced` in that order, depth first, skipping nodes more than 40 levels below a root
// and stopping after `limit` pairs. Text that is not a JSON object with `roots` gives none.
std::vector<std::pair<std::string, std::string>> collectBookmarkPairs(std::string_view text, std::size_t limit);

// Imports the bookmarks of `browser` ("chrome" or "edge") into `store`: every collected pair
// whose URL is a web URL not yet bookmarked becomes a bookmark (name cut to 200 characters,
// no folder, `at` = now), and the store is saved once when anything was added. Found counts
// at most 5000 pairs over all files. Fails for another browser name or when no Bookmarks
// file could be read; a file that is not in the expected shape finds nothing.
ImportResult importBookmarks(BookmarkStore& store, std::string_view browser, const std::filesystem::path& configHome,
                             double now);

// The chrome's toast for the command `bmImport`.
std::string importToast(const ImportResult& result);

// The reply to the page call `importBookmarks`: {ok, found, added} on success, {ok: false}
// otherwise.
nlohmann::json importReply(const ImportResult& result);

}  // namespace mirevo::stores
