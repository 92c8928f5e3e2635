#pragma once
// The user's bookmarks: a list in the order they were added, stored as `bookmarks.json` in
// the data folder and saved after every change. A URL occurs at most once through these
// operations. Main thread only.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/entry.h"

namespace mirevo::stores {

inline constexpr std::string_view kBookmarksFile = "bookmarks.json";
inline constexpr std::size_t kBookmarkTitleMax = 200;   // Unicode scalar values
inline constexpr std::size_t kBookmarkFolderMax = 40;

// One open tab as the host sees it when bookmarking all tabs: its current URL (the web
// view's own, or the stored one when the web view cannot say) and title.
struct OpenTab {
  std::string url;
  std::string title;
  bool isPrivate = false;
};

class BookmarkStore {
 public:
  // Does not read anything; call load().
  explicit BookmarkStore(std::filesystem::path dataDir);

  // Reads `bookmarks.json`. A missing, unreadable or malformed file gives an empty list and
  // is left in place until the next save replaces it.
  void load();

  const EntryList& entries() const { return entries_; }
  bool contains(std::string_view url) const;

  // Removes every bookmark of `url` and returns false when there was one; otherwise appends
  // one (title as given, no folder, `at` = now) and returns true. Saves in both cases. A URL
  // that is not a web URL is never added: the result is false and nothing is written.
  bool toggle(std::string_view url, std::string_view title, double now);

  // Removes every bookmark of `url` and saves.
  void remove(std::string_view url);

  // Gives the first bookmark of `url` a cleaned title (white space runs become one space,
  // ends trimmed, cut to 200 characters) and a cleaned folder (cut to 40) and saves.
  // Returns false, changing nothing, when no bookmark has this URL.
  bool edit(std::string_view url, std::string_view title, std::string_view folder);

  // Bookmarks every non-private tab, in the order given, whose URL is a web URL not yet
  // bookmarked, with its title cut to 200 characters, `folder` cut to 40 and `at` = now.
  // Saves once when anything was added. Returns the number added.
  std::size_t addAll(const std::vector<OpenTab>& tabs, std::string_view folder, double now);

  // Appends a bookmark without saving when `url` is a web URL not yet bookmarked; the title
  // is cut to 200 characters. Returns whether it was added. Used by import, which saves once.
  bool addUnsaved(std::string_view url, std::string_view title, double now);

  // Gives the first bookmark of `url` whose title is empty the (non-empty) `title` and saves.
  // Returns whether a bookmark changed.
  bool fillEmptyTitle(std::string_view url, std::string_view title);

  // The list as a JSON array in the file format (the page call `getBookmarks`).
  nlohmann::json toJson() const { return entriesToJson(entries_); }

  // Writes `bookmarks.json` by the safe-write rule. Returns false when it could not be
  // written; the list in memory is kept either way and the next change writes it again.
  bool save() const;

 private:
  std::filesystem::path file_;
  mutable bool damaged_ = false;  // the file was damaged when read: moved aside at the first save
  EntryList entries_;
};

}  // namespace mirevo::stores
