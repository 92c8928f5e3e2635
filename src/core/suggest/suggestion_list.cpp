/*
 * Filters candidate rows as they arrive, so the first row for a target wins, and turns a finished
 * list into JSON.
 */
#include "core/suggest/suggestion_list.h"

#include <algorithm>

#include "core/stores/unicode_text.h"

namespace mirevo::suggest {

bool SuggestionList::add(Suggestion item) {
  std::string_view target = item.url;
  while (!target.empty() && target.back() == '/') target.remove_suffix(1);
  // The key is made before item is moved, since target points into item.url.
  std::string key = stores::lowerCase(target);
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
  // A row refused here leaves no key behind.
  if (!item.host.empty() && blocked_ && blocked_(item.host)) return false;
  keys_.push_back(std::move(key));
  items_.push_back(std::move(item));
  return true;
}

nlohmann::json toJson(const std::vector<Suggestion>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& s : list) out.push_back({{"kind", s.kind}, {"title", s.title}, {"url", s.url}, {"host", s.host}});
  return out;
}

}  // namespace mirevo::suggest
