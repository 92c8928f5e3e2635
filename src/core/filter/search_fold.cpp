#include "core/filter/search_fold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <array>

#include "core/filter/unicode_text.h"

namespace mirevo::filter {
namespace {

// Words longer than this are no disguised term (the longest term has a dozen letters); they
// are skipped rather than matched, which keeps a hostile query cheap.
constexpr std::size_t kMaxWordLength = 64;
// Search engines read no more than about 2000 characters of a query; the second reading
// stops there too, so that a query of megabytes costs no more than a long one.
constexpr std::size_t kMaxQueryLength = 2048;

// Digits and symbols written for letters: each stands for the letters given.
bool standsFor(char32_t written, char32_t letter) {
  switch (written) {
    case U'0': return letter == U'o';
    case U'1': return letter == U'i' || letter == U'l';
    case U'3': return letter == U'e';
    case U'4': return letter == U'a';
    case U'5': return letter == U's';
    case U'7': return letter == U't';
    case U'@': return letter == U'a';
    case U'$': return letter == U's';
    default: return false;
  }
}

bool isSubstitute(char32_t c) {
  return c == U'0' || c == U'1' || c == U'3' || c == U'4' || c == U'5' || c == U'7' || c == U'@' || c == U'$';
}

bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return u_isalpha(static_cast<UChar32>(c));
}

bool isLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool isMark(char32_t c) {
  if (c < 0x300) return false;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The plain Latin letter of a precomposed Latin letter with marks ("ö" → "o"), or 0.
char32_t latinBase(char32_t c) {
  const bool latinRange = (c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF);
  if (!latinRange) return 0;
  UErrorCode status = U_ZERO_ERROR;
  static const UNormalizer2* const nfd = unorm2_getNFDInstance(&status);
  if (!nfd) return 0;
  std::array<UChar, 8> parts;
  status = U_ZERO_ERROR;
  const int32_t n = unorm2_getDecomposition(nfd, static_cast<UChar32>(c), parts.data(),
                                          static_cast<int32_t>(parts.size()), &status);
  if (U_FAILURE(status) || n < 2 || !isLatinLetter(parts[0])) return 0;
  for (int32_t i = 1; i < n; ++i) {
    if (!isMark(parts[static_cast<std::size_t>(i)])) return 0;
  }
  return parts[0];
}

struct QueryWord {
  std::u32string chars;   // after the marks on Latin letters are taken off
  std::size_t begin = 0;  // where the word stands in the folded query
  std::size_t end = 0;
  bool hasLetter = false;
  bool disguised = false;  // a fold changed how the word reads
};

bool isQueryWordChar(char32_t c) { return isSearchWordChar(c) || c == U'@' || c == U'$'; }

bool isSpellingSeparator(std::u32string_view between) {
  if (between.empty()) return false;
  for (char32_t c : between) {
    if (c != U' ' && c != U'.' && c != U'-' && c != U'_') return false;
  }
  return true;
}

// A word of the query, with the marks on its Latin letters taken off.
QueryWord readWord(std::u32string_view folded, std::size_t begin, std::size_t end) {
  QueryWord w;
  w.begin = begin;
  w.end = end;
  for (std::size_t i = begin; i < end; ++i) {
    char32_t c = folded[i];
    if (char32_t base = latinBase(c)) {
      c = base;
      w.disguised = true;
    } else if (isMark(c) && !w.chars.empty() && isLatinLetter(w.chars.back())) {
      w.disguised = true;
      continue;
    }
    w.chars += c;
    w.hasLetter |= isLetter(c);
  }
  return w;
}

bool isSpelledPiece(const QueryWord& w) {
  return w.chars.size() == 1 && (isLetter(w.chars[0]) || isSubstitute(w.chars[0]));
}

std::vector<QueryWord> readWords(std::u32string_view folded) {
  std::vector<QueryWord> words;
  for (std::size_t i = 0; i < folded.size();) {
    if (!isQueryWordChar(folded[i])) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    while (i < folded.size() && isQueryWordChar(folded[i])) ++i;
    words.push_back(readWord(folded, begin, i));
  }
  return words;
}

// Letters spelled apart ("p o r n", "x.x.x") become the word they spell.
std::vector<QueryWord> joinSpelledWords(std::u32string_view folded, std::vector<QueryWord> words) {
  std::vector<QueryWord> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size();) {
    std::size_t j = i;
    while (j + 1 < words.size() && isSpelledPiece(words[j]) && isSpelledPiece(words[j + 1]) &&
           isSpellingSeparator(folded.substr(words[j].end, words[j + 1].begin - words[j].end))) {
      ++j;
    }
    QueryWord joined = std::move(words[i]);
    if (j > i) {
      for (std::size_t k = i + 1; k <= j; ++k) {
        joined.chars += words[k].chars;
        joined.hasLetter |= words[k].hasLetter;
      }
      joined.end = words[j].end;
      joined.disguised = true;
    }
    out.push_back(std::move(joined));
    i = j + 1;
  }
  return out;
}

// Whether a word needs the second reading at all: substitutes among letters, a stretched
// letter, marks taken off, or letters spelled apart.
bool markDisguise(QueryWord& w) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < w.chars.size(); ++i) {
    run = (i > 0 && w.chars[i] == w.chars[i - 1]) ? run + 1 : 1;
    if (run >= 3 || (w.hasLetter && isSubstitute(w.chars[i]))) w.disguised = true;
  }
  return w.disguised;
}

// One pass without copies that tells whether any fold could change the query at all; most
// queries hold no disguise and end here.
bool mayBeDisguised(std::u32string_view folded) {
  char32_t prev = 0;
  std::size_t run = 0, wordLength = 0;
  bool wordHasLetter = false, wordHasSubstitute = false;
  bool lastWordSingle = false, spellingGap = false;
  const auto endWord = [&] {
    if (wordHasLetter && wordHasSubstitute) return true;
    const bool single = wordLength == 1;
    if (single && lastWordSingle && spellingGap) return true;
    lastWordSingle = single;
    spellingGap = true;
    wordLength = 0;
    wordHasLetter = wordHasSubstitute = false;
    return false;
  };
  for (char32_t c : folded) {
    if (c >= 0xC0 && (latinBase(c) != 0 || (isMark(c) && isLatinLetter(prev)))) return true;
    run = c == prev ? run + 1 : 1;
    prev = c;
    if (isQueryWordChar(c)) {
      if (run >= 3) return true;
      ++wordLength;
      wordHasLetter |= isLetter(c);
      wordHasSubstitute |= isSubstitute(c);
    } else {
      if (wordLength > 0 && endWord()) return true;
      spellingGap &= c == U' ' || c == U'.' || c == U'-' || c == U'_';
    }
  }
  return wordLength > 0 && endWord();
}

}  // namespace

DisguisedTermFinder::DisguisedTermFinder(const std::vector<std::u32string>& terms) {
  for (const auto& term : terms) {
    std::vector<Word> words(1);
    for (char32_t c : term) {
      if (c == U' ') {
        words.emplace_back();
      } else if (!words.back().empty() && words.back().back().c == c) {
        ++words.back().back().count;
      } else {
        words.back().push_back({c, 1});
      }
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (!words[k].empty()) byFirst_[words[k].front().c].emplace_back(terms_.size(), k);
    }
    terms_.push_back(std::move(words));
  }
}

namespace {

// Does `written` spell the runs `runs` from `at` on? Each run takes as many characters as the
// run rule allows, longest first; a substitute that could stand for two letters ("1": "i" or
// "l") is given back when the next run needs it.
template <class Run>
bool spells(std::u32string_view written, std::size_t at, const std::vector<Run>& runs, std::size_t r,
            bool substitutes) {
  if (r == runs.size()) return at == written.size();
  const Run& run = runs[r];
  std::size_t available = 0;
  while (at + available < written.size()) {
    const char32_t c = written[at + available];
    if (c != run.c && !(substitutes && standsFor(c, run.c))) break;
    ++available;
  }
  for (std::size_t take = available; take >= 1; --take) {
    const bool fits = take == run.count || (take >= 3 && take >= run.count);
    if (fits && spells(written, at + take, runs, r + 1, substitutes)) return true;
  }
  return false;
}

}  // namespace

std::optional<DisguisedTerm> DisguisedTermFinder::find(std::u32string_view folded, std::size_t termLimit) const {
  folded = folded.substr(0, kMaxQueryLength);
  if (!mayBeDisguised(folded)) return std::nullopt;
  std::vector<QueryWord> words = joinSpelledWords(folded, readWords(folded));
  std::vector<std::size_t> disguised;  // the words a match must include
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (markDisguise(words[i])) disguised.push_back(i);
  }
  if (disguised.empty()) return std::nullopt;

  // Every placement of a term that puts one of its words on a disguised word; the first term
  // in list order wins.
  std::optional<std::pair<std::size_t, std::size_t>> best;  // term, first word
  static constexpr std::array<char32_t, 7> kLetters = {U'o', U'i', U'l', U'e', U'a', U's', U't'};
  for (std::size_t d : disguised) {
    const QueryWord& w = words[d];
    if (w.chars.empty() || w.chars.size() > kMaxWordLength) continue;
    const char32_t first = w.chars.front();
    const auto tryLetter = [&](char32_t letter) {
      auto bucket = byFirst_.find(letter);
      if (bucket == byFirst_.end()) return;
      for (const auto& [t, k] : bucket->second) {
        const auto& term = terms_[t];
        if (t >= termLimit || (best && best->first <= t) || k > d || d - k + term.size() > words.size()) continue;
        bool matches = true;
        for (std::size_t j = 0; j < term.size() && matches; ++j) {
          const QueryWord& q = words[d - k + j];
          matches = q.chars.size() <= kMaxWordLength && spells(q.chars, 0, term[j], 0, q.hasLetter);
        }
        if (matches) best = std::make_pair(t, d - k);
      }
    };
    tryLetter(first);
    if (w.hasLetter && isSubstitute(first)) {
      for (char32_t letter : kLetters) {
        if (standsFor(first, letter)) tryLetter(letter);
      }
    }
  }
  if (best) {
    const QueryWord& from = words[best->second];
    const QueryWord& to = words[best->second + terms_[best->first].size() - 1];
    return DisguisedTerm{best->first, std::u32string(folded.substr(from.begin, to.end - from.begin))};
  }
  return std::nullopt;
}

}  // namespace mirevo::filter
