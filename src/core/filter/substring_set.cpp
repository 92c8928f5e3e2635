#include "core/filter/substring_set.h"

namespace mirevo::filter {
namespace {
std::size_t pairOf(std::string_view s, std::size_t i) {
  return (static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]);
}
}  // namespace

SubstringSet::SubstringSet(std::vector<std::string> keywords) : keywords_(std::move(keywords)) {
  for (const auto& k : keywords_) {
    if (k.size() < 2) short_.push_back(k);
    else firstPairs_.set(pairOf(k, 0));
  }
}

bool SubstringSet::containsAnyIn(std::string_view text) const {
  for (const auto& k : short_) {
    if (text.find(k) != std::string_view::npos) return true;
  }
  if (firstPairs_.none() || text.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (!firstPairs_.test(pairOf(text, i))) continue;
    std::string_view rest = text.substr(i);
    for (const auto& k : keywords_) {
      if (k.size() >= 2 && rest.substr(0, k.size()) == k) return true;
    }
  }
  return false;
}

}  // namespace mirevo::filter
