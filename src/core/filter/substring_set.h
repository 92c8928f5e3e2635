#pragma once
// "Does this host contain any of these keywords?", asked for every navigation and document
// request. The keywords are compiled into one automaton (Aho-Corasick), so a host is
// scanned once, one table step per byte, however many keywords there are.
#include <array>
#include <cstdint>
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
  // Bytes that occur in some keyword get their own class; every other byte is class 0,
  // which leads back to the start. This keeps the table small enough to stay in cache.
  std::array<std::uint8_t, 256> classOf_{};
  std::size_t classes_ = 1;
  // Row of the next state (state * classes_) shifted left by one, with bit 0 set when a
  // keyword ends there: one load per byte decides both where to go and whether to stop.
  std::vector<std::uint32_t> next_;
  bool acceptsEmpty_ = false;
};

}  // namespace mirevo::filter
