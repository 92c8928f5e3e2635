#include <gtest/gtest.h>

#include "core/protect/link_cleaning.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::protect;
using mirevo::testing::engineParser;

TEST(LinkCleaning, ShippedTagsAndFaultyFiles) {
  const auto& shipped = shippedTrackingParams();
  EXPECT_EQ(shipped.names.size(), 35u);
  EXPECT_EQ(shipped.prefixes, (std::vector<std::string>{"utm_", "pk_", "mtm_", "stm_"}));
  // The file is one ad rule file: a fault in any member, ad rules included, drops the tags.
  EXPECT_TRUE(loadTrackingParams(R"({"params": ["fbclid"], "hosts": [1]})").names.empty());
  EXPECT_TRUE(loadTrackingParams(R"({"params": ["fbclid"], "params": ["gclid"]})").names.empty());
  EXPECT_EQ(loadTrackingParams(R"({"note": "x", "params": ["FBCLID"], "hide": [".ad"]})").names.count("fbclid"), 1u);
}

TEST(LinkCleaning, CleanTable) {
  struct Case { std::string_view url; std::optional<std::string_view> cleaned; } cases[] = {
      {"https://a.test/p?utm_source=x&id=5&UTM_MEDIUM=y", "https://a.test/p?id=5"},
      {"https://a.test/p?fbclid=abc", "https://a.test/p"},
      {"https://a.test/p?fbclid=abc#frag", "https://a.test/p#frag"},
      {"https://a.test/p?a=1&&b=2", std::nullopt},
      {"https://a.test/p?%75tm_source=x", std::nullopt},  // keys are not decoded
      {"https://a.test/p?id=%20x&gclid&pk_campaign=1", "https://a.test/p?id=%20x"},
      {"https://a.test/p?a=1&&gclid=2&&b", "https://a.test/p?a=1&b"},
      {"https://a.test/p", std::nullopt},
      {"ftp://a.test/p?fbclid=1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = engineParser().parse(c.url);
    ASSERT_TRUE(parsed) << c.url;
    auto out = cleanLink(*parsed, shippedTrackingParams());
    EXPECT_EQ(out ? std::optional<std::string_view>(*out) : std::nullopt, c.cleaned) << c.url;
  }
}

TEST(LinkCleaning, RedirectOncePerAddressAndWindow) {
  LinkMemo memo;
  EXPECT_FALSE(shouldRedirectCleaned(memo, "https://a.test/", "POST", 0));
  EXPECT_TRUE(shouldRedirectCleaned(memo, "https://a.test/", "get", 1000));
  EXPECT_FALSE(shouldRedirectCleaned(memo, "https://a.test/", "GET", 10'999));  // the site put the tags back
  EXPECT_TRUE(shouldRedirectCleaned(memo, "https://b.test/", "GET", 11'000));
  EXPECT_TRUE(shouldRedirectCleaned(memo, "https://b.test/", "GET", 21'000));
  EXPECT_EQ(cleanRedirectHeaders("https://a.test/"), "Location: https://a.test/\r\nCache-Control: no-store");
}
