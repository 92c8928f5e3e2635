#include <gtest/gtest.h>

#include "core/text/utf8.h"

using namespace mirevo::text;

TEST(Utf8, ValidityTable) {
  struct Case { std::string bytes; bool valid; } cases[] = {
      {"plain", true},
      {"\xe0\xa6\xac\xe0\xa6\xbe\xe0\xa6\x82", true},  // Bangla
      {"\xc0\xaf", false},                              // overlong '/'
      {"\xed\xa0\x80", false},                          // surrogate
      {"\xf4\x90\x80\x80", false},                      // above U+10FFFF
      {"\xe2\x82", false},                              // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, FirstCodePointsNeverSplitsASequence) {
  EXPECT_EQ(firstCodePoints("\xe0\xa6\xac\xe0\xa6\xbe" "abc", 1), "\xe0\xa6\xac");
  EXPECT_EQ(firstCodePoints("ab", 24), "ab");
}
