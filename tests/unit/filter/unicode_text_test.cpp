/*
 * Checks the filter's text helpers: decoding UTF-8, folding look-alike characters to one form,
 * telling word characters from separators, and trimming and splitting at Unicode spaces. The
 * folding cases run through a small helper that decodes, folds and encodes again, so both columns
 * of its table are plain UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include "core/filter/unicode_text.h"

using namespace mirevo::filter;

namespace {
std::string fold(std::string_view utf8) {
  std::string out;
  for (char32_t c : foldForSearch(decodeUtf8(utf8))) appendUtf8(out, c);
  return out;
}
}  // namespace

TEST(UnicodeText, DecodingReplacesEveryBadSequence) {
  // The literal is split after \xff because b is a hex digit and would otherwise be read as part
  // of the escape.
  EXPECT_EQ(decodeUtf8("a\xff" "b"), U"a\uFFFDb");
  EXPECT_EQ(decodeUtf8("\xe0\xa6"), U"\uFFFD");        // cut short: one replacement
  // After \xed a valid second byte ends at \x9f, so \xa0 cannot continue it and each of the three
  // bytes is replaced alone. The cut-short pair above is a valid beginning and counts as one.
  EXPECT_EQ(decodeUtf8("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD");  // surrogate bytes
  EXPECT_EQ(decodeUtf8("\xc0\xaf"), U"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(decodeUtf8("\xf0\x9f\x98\x80"), U"\U0001F600");
}

TEST(UnicodeText, FoldingMakesLookAlikesMeet) {
  struct Case { std::string_view in, out; } cases[] = {
      {"\xef\xbc\xb0\xef\xbd\x8f\xef\xbd\x92\xef\xbd\x8e", "porn"},                    // full-width
      {"\xf0\x9d\x90\xa9\xf0\x9d\x90\xa8\xf0\x9d\x90\xab\xf0\x9d\x90\xa7", "porn"},    // mathematical bold
      {"PO\xc2\xadRN", "porn"},                                                         // soft hyphen
      {"\xce\xa3\xce\x95\xce\x9e", "\xcf\x83\xce\xb5\xce\xbe"},                         // Greek capitals lowered
      {"\xd8\xa5", "\xd8\xa7\xd9\x95"},                                                 // alef with hamza below, decomposed
      {"\xef\xba\xb3\xef\xbb\x9c\xef\xba\xb2", "\xd8\xb3\xd9\x83\xd8\xb3"},             // Arabic presentation forms
      {"\xef\xbb\xbb", "\xd9\x84\xd8\xa7"},                                             // lam-alef ligature
      {"\xe0\xa7\x8b", "\xe0\xa7\x87\xe0\xa6\xbe"},                                     // Bengali o sign split
      {"\xe0\xa6\x9c\xe0\xa7\x81\xe0\xa7\x9f", "\xe0\xa6\x9c\xe0\xa7\x81\xe0\xa6\xaf\xe0\xa6\xbc"},
  };
  for (const auto& c : cases) EXPECT_EQ(fold(c.in), c.out) << c.in;
}

TEST(UnicodeText, WordCharactersKeepIndicWordsWhole) {
  // The view ends before the literal's terminating null; looping over the bare literal would test
  // U+0000 too.
  for (char32_t c : std::u32string_view(U"\u09AA\u09B0\u09CD\u09A8\u09CB\u0938\u0947\u0915\u094D\u0938\u0633\u0660+9z")) {
    EXPECT_TRUE(isSearchWordChar(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : std::u32string_view(U" -.\u200B\u00A0\uFFFD")) {
    EXPECT_FALSE(isSearchWordChar(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(UnicodeText, TrimAndSplitUnicodeSpace) {
  EXPECT_EQ(trimUnicodeSpace("\xe2\x80\x83 a b\xc2\x85"), "a b");
  EXPECT_EQ(trimUnicodeSpace("\xe2\x80\x83"), "");
  EXPECT_EQ(splitUnicodeSpace(" a\xc2\xa0\xc2\xa0" "b\tc "), (std::vector<std::string_view>{"a", "b", "c"}));
}
