#pragma once
// One row of the address bar's suggestion list, and the list that every row but the final
// search passes into: the same target is never offered twice, and a site the protection
// refuses is never offered at all.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::suggest {

struct Suggestion {
  std::string kind;   // "calc", "action", "tab", "site", "fix", "history", "bookmark", "search"
  std::string title;  // shown in bold
  std::string url;    // what choosing it does (an address, a command, "tab:<id>", the answer, the text)
  std::string host;   // the site name shown beside the title; "" for calc, action and search
  bool operator==(const Suggestion&) const = default;
};

// Whether the protection refuses a site name.
using BlockedFn = std::function<bool(std::string_view siteName)>;

class SuggestionList {
 public:
  explicit SuggestionList(const BlockedFn& blocked) : blocked_(blocked) {}

  // Appends `item` unless its target was offered already (compared without trailing "/",
  // ignoring case) or its host is blocked. Returns whether it was appended.
  bool add(Suggestion item);
  // Appends without the checks (the final search row).
  void append(Suggestion item) { items_.push_back(std::move(item)); }

  std::size_t size() const { return items_.size(); }
  void truncate(std::size_t n) {
    if (items_.size() > n) items_.resize(n);
  }
  const std::vector<Suggestion>& items() const { return items_; }
  std::vector<Suggestion> take() { return std::move(items_); }

 private:
  const BlockedFn& blocked_;
  std::vector<Suggestion> items_;
  std::vector<std::string> keys_;  // of every row added, including rows cut off later
};

// The list as the chrome reads it: an array of {kind, title, url, host}.
nlohmann::json toJson(const std::vector<Suggestion>& list);

}  // namespace mirevo::suggest
