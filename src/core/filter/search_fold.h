#pragma once
// Search words written in disguise: letters spelled apart ("p o r n", "p.o.r.n", "x-x-x"),
// digits and symbols standing for letters inside words ("p0rn", "pu$$y", "n@ked"), marks on
// Latin letters ("pörn") and stretched letters ("poooorn"). This is a second reading of a
// query, asked only when the plain reading holds no listed term; it can only add matches:
//
// - substitutes count only inside a word that also holds a letter ("365" stays a number) and
//   only stand for letters ("1" is "i" or "l"; a letter never stands for a digit);
// - a run of one letter matches a run of the term only when it is as long, or when it is
//   three or more and at least as long ("cassino" is not "casino", "xx" is not "xxx");
// - spelled-apart pieces join only when every piece is a single letter or substitute and
//   only spaces, dots, hyphens and underscores lie between them;
// - a term matches whole words, as in the plain reading.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirevo::filter {

struct DisguisedTerm {
  std::size_t term = 0;    // index into the finder's terms
  std::u32string written;  // the query's words that spell it, as written (folded)
};

class DisguisedTermFinder {
 public:
  // `terms` are folded as queries are (foldForSearch), their words separated by one space.
  explicit DisguisedTermFinder(const std::vector<std::u32string>& terms);

  // The first term, in the order given and among the first `termLimit`, that `folded` (a
  // query after foldForSearch) spells in disguise; nothing when it holds no disguise at all
  // or no disguised term.
  std::optional<DisguisedTerm> find(std::u32string_view folded, std::size_t termLimit = SIZE_MAX) const;

 private:
  struct Run {
    char32_t c;
    std::size_t count;
  };
  using Word = std::vector<Run>;
  std::vector<std::vector<Word>> terms_;  // each term: its words, each word as runs of one character
  // For each character, the (term, word) pairs whose word begins with it: a disguised word is
  // tried only against the terms it could begin.
  std::unordered_map<char32_t, std::vector<std::pair<std::size_t, std::size_t>>> byFirst_;
};

}  // namespace mirevo::filter
