#pragma once
// "Does this host contain any of these keywords?", asked for every navigation and document
// request. A bitmap of the keywords' first two bytes lets the scan skip nearly every
// position of a host without comparing any keyword there.
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::filter {

class SubstringSet {
 public:
  SubstringSet() = default;
  explicit SubstringSet(std::vector<std::string> keywords);
  // True when some keyword occurs in `text` as a substring. An empty keyword occurs in
  // every text.
  bool containsAnyIn(std::string_view text) const;
  const std::vector<std::string>& keywords() const { return keywords_; }

 private:
  std::vector<std::string> keywords_;
  std::vector<std::string> short_;  // keywords of fewer than two bytes
  std::bitset<65536> firstPairs_;
};

}  // namespace mirevo::filter
