#include "core/stores/bookmarks.h"

#include <algorithm>

#include "core/fs/files.h"
#include "core/stores/unicode_text.h"
#include "core/stores/web_url.h"
#include "core/text/utf8.h"

namespace mirevo::stores {

BookmarkStore::BookmarkStore(std::filesystem::path dataDir) : file_(std::move(dataDir) / kBookmarksFile) {}

void BookmarkStore::load() {
  auto file = loadEntryFile(file_);
  entries_ = std::move(file.entries);
  damaged_ = file.damaged;
}

bool BookmarkStore::contains(std::string_view url) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.url == url; });
}

bool BookmarkStore::toggle(std::string_view url, std::string_view title, double now) {
  const bool had = contains(url);
  if (!had && !isWebUrl(url)) return false;
  if (had) {
    std::erase_if(entries_, [&](const Entry& e) { return e.url == url; });
  } else {
    entries_.push_back(Entry{std::string(url), std::string(title), now, {}});
  }
  save();
  return !had;
}

void BookmarkStore::remove(std::string_view url) {
  std::erase_if(entries_, [&](const Entry& e) { return e.url == url; });
  save();
}

bool BookmarkStore::edit(std::string_view url, std::string_view title, std::string_view folder) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.url == url; });
  if (it == entries_.end()) return false;
  it->title = text::firstCodePoints(collapseSpaces(title), kBookmarkTitleMax);
  it->folder = text::firstCodePoints(collapseSpaces(folder), kBookmarkFolderMax);
  save();
  return true;
}

bool BookmarkStore::addUnsaved(std::string_view url, std::string_view title, double now) {
  if (!isWebUrl(url) || contains(url)) return false;
  entries_.push_back(Entry{std::string(url), text::firstCodePoints(title, kBookmarkTitleMax), now, {}});
  return true;
}

std::size_t BookmarkStore::addAll(const std::vector<OpenTab>& tabs, std::string_view folder, double now) {
  const std::string cutFolder = text::firstCodePoints(folder, kBookmarkFolderMax);
  std::size_t added = 0;
  for (const auto& tab : tabs) {
    if (tab.isPrivate || !addUnsaved(tab.url, tab.title, now)) continue;
    entries_.back().folder = cutFolder;
    ++added;
  }
  if (added > 0) save();
  return added;
}

bool BookmarkStore::fillEmptyTitle(std::string_view url, std::string_view title) {
  if (title.empty()) return false;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.url == url && e.title.empty(); });
  if (it == entries_.end()) return false;
  it->title = std::string(title);
  save();
  return true;
}

bool BookmarkStore::save() const { return saveEntryFile(file_, entries_, damaged_); }

}  // namespace mirevo::stores
