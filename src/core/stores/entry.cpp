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
    if (entries) f.entries = std::move(*entries);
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
