#include "core/stores/history.h"

#include <algorithm>

#include "core/fs/files.h"
#include "core/stores/bookmarks.h"
#include "core/stores/unicode_text.h"
#include "core/stores/web_url.h"

namespace mirevo::stores {

HistoryStore::HistoryStore(std::filesystem::path dataDir) : file_(std::move(dataDir) / kHistoryFile) {}

void HistoryStore::load() {
  auto file = loadEntryFile(file_);
  entries_ = std::move(file.entries);
  damaged_ = file.damaged;
  if (entries_.size() > kHistoryMax) entries_.erase(entries_.begin(), entries_.end() - kHistoryMax);
  changed_ = false;
}

bool HistoryStore::recordVisit(std::string_view url, std::string_view title, double now) {
  if (!isWebUrl(url)) return false;
  if (!entries_.empty()) {
    Entry& newest = entries_.back();
    if (newest.url == url && now - newest.at < kVisitMergeMs) {
      newest.at = now;
      if (!title.empty()) newest.title = std::string(title);
      changed_ = true;
      return true;
    }
  }
  entries_.push_back(Entry{std::string(url), std::string(title), now, {}});
  if (entries_.size() > kHistoryMax) entries_.erase(entries_.begin(), entries_.end() - kHistoryMax);
  changed_ = true;
  return true;
}

bool HistoryStore::retitle(std::string_view url, std::string_view title) {
  const std::size_t look = std::min(entries_.size(), kTitleLookBack);
  for (std::size_t i = 0; i < look; ++i) {
    Entry& e = entries_[entries_.size() - 1 - i];
    if (e.url != url) continue;
    if (e.title == title) return false;
    e.title = std::string(title);
    changed_ = true;
    return true;
  }
  return false;
}

nlohmann::json HistoryStore::find(std::string_view query) const {
  const std::string q = lowerCase(trimUnicode(query));
  nlohmann::json out = nlohmann::json::array();
  std::string folded;
  auto contains = [&](const std::string& text) {
    lowerCaseInto(text, folded);
    return folded.find(q) != std::string::npos;
  };
  for (auto it = entries_.rbegin(); it != entries_.rend() && out.size() < kHistoryFindMax; ++it) {
    if (q.empty() || contains(it->title) || contains(it->url)) out.push_back(entryToJson(*it));
  }
  return out;
}

bool HistoryStore::forget(const std::optional<std::string>& url) {
  if (url) {
    std::erase_if(entries_, [&](const Entry& e) { return e.url == *url; });
  } else {
    entries_.clear();
  }
  changed_ = true;
  return save();
}

bool HistoryStore::saveIfChanged() { return !changed_ || save(); }

bool HistoryStore::save() {
  if (!saveEntryFile(file_, entries_, damaged_)) return false;
  changed_ = false;
  return true;
}

void titleChanged(HistoryStore& history, BookmarkStore& bookmarks, std::string_view url, std::string_view title) {
  history.retitle(url, title);
  bookmarks.fillEmptyTitle(url, title);
}

}  // namespace mirevo::stores
