#pragma once
// The history of visited pages: oldest first, at most 5000 entries, stored as
// `history.json`. Visits only mark the list changed; the host writes it on its 20-second
// cadence (saveIfChanged), on forget and at exit. Main thread only.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/stores/entry.h"

namespace mirevo::stores {

inline constexpr std::string_view kHistoryFile = "history.json";
inline constexpr std::size_t kHistoryMax = 5000;
inline constexpr std::size_t kHistoryFindMax = 1500;
inline constexpr double kVisitMergeMs = 1800000;       // 30 minutes
inline constexpr std::size_t kTitleLookBack = 20;      // newest entries a title change looks at

class HistoryStore {
 public:
  // Does not read anything; call load().
  explicit HistoryStore(std::filesystem::path dataDir);

  // Reads `history.json`. A missing, unreadable or malformed file gives an empty list and
  // is left in place until the next save replaces it. Only the newest 5000 entries are kept.
  void load();

  const EntryList& entries() const { return entries_; }
  bool changed() const { return changed_; }

  // A page of a normal tab finished loading. Does nothing for a URL that is not a web URL
  // (the host must not call this for private tabs). When the newest entry has this URL and
  // is less than 30 minutes old, it is refreshed (time, and title when `title` is not
  // empty); otherwise a new entry is appended, dropping the oldest beyond 5000.
  // Returns whether the list changed.
  bool recordVisit(std::string_view url, std::string_view title, double now);

  // A tab reported a new title: the newest of the last 20 entries with exactly this URL
  // takes it when it differs. Returns whether the list changed.
  bool retitle(std::string_view url, std::string_view title);

  // Entries whose lower-cased title or URL contains the trimmed, lower-cased query (every
  // entry for an empty query), newest first, at most 1500, as a JSON array in the file
  // format (the page call `getHistory`).
  nlohmann::json find(std::string_view query) const;

  // Removes every entry of exactly `url`, or every entry when `url` is nothing (the command's
  // `url` argument is nothing whenever it is not a JSON string), and writes
  // the file at once. Returns false when the file could not be written (the list in memory
  // is already changed and the next save tries again).
  bool forget(const std::optional<std::string>& url);

  // Writes `history.json` when the list changed since the last successful write. Returns
  // false only when a needed write failed; the changed flag then stays set.
  bool saveIfChanged();

 private:
  bool save();

  std::filesystem::path file_;
  EntryList entries_;
  bool changed_ = false;
  bool damaged_ = false;  // the file was damaged when read: moved aside at the first save
};

// Both stores learn of a new title together: the history entry (above) and the first
// bookmark of that URL that has no title yet, which is saved at once.
class BookmarkStore;
void titleChanged(HistoryStore& history, BookmarkStore& bookmarks, std::string_view url, std::string_view title);

}  // namespace mirevo::stores
