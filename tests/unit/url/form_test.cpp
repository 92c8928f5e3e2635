#include <gtest/gtest.h>

#include "core/url/form.h"

using namespace mirevo::url;

TEST(Form, EncodeFollowsTheSerializer) {
  EXPECT_EQ(formEncode("a b&c=d/é*-._~"), "a+b%26c%3Dd%2F%C3%A9*-._%7E");
  EXPECT_EQ(formEncode(""), "");
}

TEST(Form, DecodeLeavesBrokenEscapesAlone) {
  EXPECT_EQ(formDecode("a+b%26%c3%A9"), "a b&\xc3\xa9");
  EXPECT_EQ(formDecode("100%"), "100%");
  EXPECT_EQ(formDecode("%G1%4"), "%G1%4");
}

TEST(Form, ParseKeepsOrderAndSkipsEmptySequences) {
  auto pairs = parseForm("u=https%3A%2F%2Fa.test%2Fx%3Fy%3D1&&w&u=second");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"u", "https://a.test/x?y=1"}));
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"w", ""}));
  EXPECT_EQ(pairs[2].second, "second");
}
