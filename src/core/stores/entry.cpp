#include "core/stores/entry.h"

#include <cmath>
#include <string>

#include "core/fs/files.h"
#include "core/stores/json_text.h"

namespace mirevo::stores {
namespace {

template <typename J>
J toJson(const Entry& e) {
  J o = J::object();
  o["url"] = e.url;
  o["title"] = e.title;
  if (std::isfinite(e.at)) {
    o["at"] = e.at;
  } else {
    o["at"] = nullptr;
  }
  if (!e.folder.empty()) o["folder"] = e.folder;
  return o;
}

bool readEntry(const nlohmann::json& v, Entry& out) {
  if (!v.is_object()) return false;
  auto url = v.find("url"), title = v.find("title"), at = v.find("at"), folder = v.find("folder");
  if (url == v.end() || title == v.end() || at == v.end()) return false;
  if (!url->is_string() || !title->is_string()) return false;
  if (!at->is_number() && !at->is_null()) return false;
  if (folder != v.end() && !folder->is_string()) return false;
  out.url = url->get<std::string>();
  out.title = title->get<std::string>();
  out.at = at->is_number() ? at->get<double>() : 0.0;
  out.folder = folder != v.end() ? folder->get<std::string>() : std::string();
  return true;
}

// The entries of a damaged file that can still be read. The text is cut into the elements of
// its outer array by a scan that only follows strings and brackets; each element is then read
// on its own, so one bad entry, or a file cut short in the middle of one, costs that entry
// alone. Text that does not start as an array gives nothing.
EntryList salvageEntries(std::string_view text) {
  EntryList out;
  std::size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  if (i >= text.size() || text[i] != '[') return out;
  std::size_t start = ++i;
  long depth = 0;  // inside the outer array
  bool inString = false, escaped = false;
  auto take = [&](std::size_t end) {
    const std::string_view item = text.substr(start, end - start);
    if (item.find_first_not_of(" \t\n\r") == std::string_view::npos) return;
    Entry e;
    if (auto v = parseJson(item, ParseOptions{.rejectDuplicateKeys = true}); v && readEntry(*v, e)) {
      out.push_back(std::move(e));
    }
  };
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) {
        take(i);
        return out;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      take(i);
      start = i + 1;
    }
  }
  // Cut short: the element that was being written when the file ended is not whole.
  return out;
}

}  // namespace

std::optional<EntryList> readEntries(std::string_view text) {
  auto parsed = parseJson(text, ParseOptions{.rejectDuplicateKeys = true});
  if (!parsed || !parsed->is_array()) return std::nullopt;
  EntryList out;
  out.reserve(parsed->size());
  for (const auto& item : *parsed) {
    Entry e;
    if (!readEntry(item, e)) return std::nullopt;
    out.push_back(std::move(e));
  }
  return out;
}

EntryList entriesFromText(std::string_view text) { return readEntries(text).value_or(EntryList{}); }

EntryFile loadEntryFile(const std::filesystem::path& file) {
  EntryFile f;
  if (auto text = fs::readFile(file)) {
    auto entries = readEntries(*text);
    f.damaged = !entries;
    f.entries = entries ? std::move(*entries) : salvageEntries(*text);
  }
  return f;
}

bool saveEntryFile(const std::filesystem::path& file, const EntryList& entries, bool& damaged) {
  if (damaged) {
    // Under a free name: an older damaged copy is never replaced either.
    std::error_code ec;
    for (int n = 0; n < 100; ++n) {
      std::filesystem::path aside = file;
      aside += n ? ".damaged-" + std::to_string(n) : std::string(".damaged");
      if (std::filesystem::exists(aside, ec)) continue;
      std::filesystem::rename(file, aside, ec);
      break;
    }
    damaged = false;
  }
  return fs::safeWrite(file, entriesToText(entries));
}

std::string entriesToText(const EntryList& entries) {
  nlohmann::ordered_json arr = nlohmann::ordered_json::array();
  for (const auto& e : entries) arr.push_back(toJson<nlohmann::ordered_json>(e));
  return dumpCompact(arr);
}

nlohmann::json entryToJson(const Entry& entry) { return toJson<nlohmann::json>(entry); }

nlohmann::json entriesToJson(const EntryList& entries) {
  nlohmann::json arr = nlohmann::json::array();
  for (const auto& e : entries) arr.push_back(entryToJson(e));
  return arr;
}

}  // namespace mirevo::stores
