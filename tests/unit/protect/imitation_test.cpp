#include <gtest/gtest.h>

#include "core/protect/imitation.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::protect;
using mirevo::testing::engineParser;
using mirevo::testing::makeState;

TEST(Imitation, FoldingAndDistance) {
  EXPECT_EQ(foldLookAlike("faceb00k"), "facebook");
  EXPECT_EQ(foldLookAlike("rnicrosoft"), "microsoft");
  EXPECT_EQ(foldLookAlike("vvhats-4pp"), "whatsapp");
  EXPECT_EQ(foldLookAlike("g00g1e"), "google");
  struct Case { std::string_view a, b; std::size_t distance; } cases[] = {
      {"paypall", "paypal", 1}, {"kitten", "sitting", 3}, {"", "abc", 3},     {"abc", "", 3},
      {"ab", "ba", 2},          {"google", "gooogle", 1}, {"facebook", "facebook", 0},
      {"linkedin", "lnikedin", 2}, {"microsoft", "micorsfot", 4}, {"amazon", "amaz", 2},
  };
  for (const auto& c : cases) {
    for (std::size_t limit = 0; limit <= 4; ++limit) {
      EXPECT_EQ(withinEditDistance(c.a, c.b, limit), c.distance <= limit) << c.a << " " << c.b << " " << limit;
    }
  }
}

TEST(Imitation, CheckTable) {
  struct Case { std::string_view url; std::optional<std::string_view> real; } cases[] = {
      {"https://faceb00k.com/", "facebook.com"},
      {"https://facebook.net/", std::nullopt},          // the brand under another domain
      {"https://www.facebook.com/", std::nullopt},
      {"https://paypa1.com/", "paypal.com"},
      {"https://paypall.com/", "paypal.com"},
      {"https://paypal-login.com/", "paypal.com"},
      {"https://paypal-fans.com/", std::nullopt},
      {"https://rnicrosoft.com/", "microsoft.com"},
      {"https://arnazon.com/", "amazon.com"},
      {"https://login.paypal.com.example.net/", "paypal.com"},
      {"https://ebay.example.net/", std::nullopt},      // short brands only compare folded
      {"https://3bay.com/", "ebay.com"},
      {"https://lh3.googleusercontent.com/", std::nullopt},
      {"https://paypal.s3.amazonaws.com/", std::nullopt},
      {"https://faceb00k.co.uk./", "facebook.com"},
      {"https://nagad.com.bd/", std::nullopt},
      {"https://nagad-verify.com.bd/", "nagad.com.bd"},
      {"https://secure-nagad.com/", "nagad.com.bd"},
      {"https://ebay-login.com/", std::nullopt},        // brands under five letters: folding only
      {"https://wikipedia-update.org/", "wikipedia.org"},
      {"https://1.2.3.4/", std::nullopt},
      {"https://localhost/", std::nullopt},
      {"https://www.g00gle.com/", "google.com"},
  };
  for (const auto& c : cases) {
    auto parsed = engineParser().parse(c.url);
    ASSERT_TRUE(parsed) << c.url;
    EXPECT_EQ(imitationCheck(*parsed), c.real) << c.url;
  }
}

TEST(Imitation, ConsentNeverAddsABlockedHost) {
  auto state = makeState(R"({"adult": ["faceb00k.com"]})");
  EXPECT_EQ(fakeConsentHost(state, *engineParser().parse("https://faceb00k.com/")), std::nullopt);
  EXPECT_EQ(fakeConsentHost(state, *engineParser().parse("https://WWW.Paypa1.com/")), "paypa1.com");
}
