#include "core/filter/top_level_domains.h"

#include <functional>
#include <string>
#include <unordered_set>

#include "core/assets/asset_tree.h"
#include "core/filter/idn_hosts.h"

namespace mirevo::filter {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Domains {
  std::unordered_set<std::string, TextHash, std::equal_to<>> set;
  Domains() {
    const std::string text = assets::text("data/top-level-domains.txt");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = std::string_view(text).substr(start, end - start);
      start = end + 1;
      if (line.empty()) continue;
      // International domains are listed in Unicode; hosts reach the filter in punycode.
      if (auto ascii = hostToAscii(line)) set.insert(std::move(*ascii));
    }
  }
};

}  // namespace

bool isTopLevelDomain(std::string_view label) {
  static const Domains domains;
  return !label.empty() && domains.set.find(label) != domains.set.end();
}

}  // namespace mirevo::filter
