#pragma once
// One bookmark or one history visit, and the file format both lists share: a JSON array of
// objects with members in the order url, title, at, folder.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::stores {

struct Entry {
  std::string url;     // always a web URL when made by the stores' own operations
  std::string title;   // may be empty
  double at = 0;       // made or last visited, ms since 1970-01-01 UTC
  std::string folder;  // bookmark folder; empty = none; history entries never have one

  bool operator==(const Entry&) const = default;
};

using EntryList = std::vector<Entry>;

// Reads an entry file's text. Returns an empty list when the text is not a JSON array, or
// when any element is not an object, lacks `url`, `title` or `at`, repeats a member, or has
// `url`, `title` or `folder` that is not a string or `at` that is not a number. `folder` is
// optional. An `at` of null (how a non-finite time is written) reads as 0, so one bad
// time never costs the whole list.
EntryList entriesFromText(std::string_view text);
// Same, telling a damaged text (nothing) from an empty list.
std::optional<EntryList> readEntries(std::string_view text);

// An entry file as read: its list (empty when the file is missing; for a damaged file, the
// entries that can still be read, one by one, up to where the text ends), and whether it
// was damaged.
struct EntryFile {
  EntryList entries;
  bool damaged = false;
};
EntryFile loadEntryFile(const std::filesystem::path& file);
// Writes the list by the safe-write rule. A file that was damaged when it was read is first
// moved aside to "<name>.damaged" (once), so that what it held survives the write.
bool saveEntryFile(const std::filesystem::path& file, const EntryList& entries, bool& damaged);

// The file text: compact, `folder` left out when empty, a non-finite `at` written as null.
std::string entriesToText(const EntryList& entries);

// The list as a JSON array in the file format, for page replies.
nlohmann::json entriesToJson(const EntryList& entries);

// Same, for entries taken from a list by position (used for search results).
nlohmann::json entryToJson(const Entry& entry);

}  // namespace mirevo::stores
