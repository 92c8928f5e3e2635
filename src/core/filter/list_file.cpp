#include "core/filter/list_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace mirevo::filter {

std::optional<ListFile> parseListFile(std::string_view bytes, const std::vector<std::string_view>& recognised) {
  using json = nlohmann::json;
  const auto isRecognised = [&](std::string_view key) {
    return std::find(recognised.begin(), recognised.end(), key) != recognised.end();
  };
  // The JSON library keeps the last of two equal keys; the callback sees every key, so a
  // repeated rule list is caught before it could hide the first one.
  std::set<std::string, std::less<>> seen;
  bool repeated = false;
  json::parser_callback_t watchKeys = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && parsed.is_string()) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (isRecognised(key) && !seen.insert(key).second) repeated = true;
    }
    return true;
  };
  json doc = json::parse(bytes.begin(), bytes.end(), watchKeys, /*allow_exceptions=*/false);
  if (repeated || doc.is_discarded() || !doc.is_object()) return std::nullopt;
  ListFile out;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!isRecognised(it.key()) || it->is_null()) continue;
    if (!it->is_array()) return std::nullopt;
    std::vector<std::string> items;
    items.reserve(it->size());
    for (const auto& item : *it) {
      if (!item.is_string()) return std::nullopt;
      items.push_back(item.get<std::string>());
    }
    out.emplace(it.key(), std::move(items));
  }
  return out;
}

const std::vector<std::string>& listOf(const ListFile& file, std::string_view key) {
  static const std::vector<std::string> kEmpty;
  auto it = file.find(key);
  return it == file.end() ? kEmpty : it->second;
}

}  // namespace mirevo::filter
