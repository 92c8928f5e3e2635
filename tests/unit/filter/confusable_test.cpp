#include <gtest/gtest.h>

#include "core/filter/confusable.h"
#include "core/filter/rule_check.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::filter;
using mirevo::testing::engineParser;
using mirevo::testing::shippedState;
using Cat = std::optional<std::string_view>;

// Hosts in look-alike letters, in punycode as the URL parser gives them and in Unicode as a
// carried address may hold them, beside genuine international hosts that must stay allowed.
TEST(Lookalike, HostsInOtherScriptsReadAsTheListedNameTheyImitate) {
  const auto state = shippedState({{"customBlock", {"example.com"}}, {"filterLevel", "high"}});
  struct Case { std::string_view host; Cat category; std::string_view listed; } cases[] = {
      {"xn--prnhub-wqf.com", kAdult, "pornhub.com"},       // Cyrillic о
      {"p\u043ernhub.com", kAdult, "pornhub.com"},          // the same in Unicode
      {"m.xn--prnhub-wqf.com", kAdult, "pornhub.com"},     // a subdomain of it
      {"xn--ornhub-v0e.com", kAdult, "pornhub.com"},       // Greek ρ
      {"xn--videos-9rf.com", kAdult, "xvideos.com"},       // Cyrillic х
      {"site.xn--xx-zmc", kAdult, "xxx"},                  // an adult top-level domain
      {"xn--myprntube-22h.com", kKeyword, "porn"},         // a host keyword
      {"xn--bt365-zwe.com", kGambling, "bet365.com"},
      {"xn--tnder-n2e.com", kDating, "tinder.com"},
      {"xn--nrdvpn-wqf.com", kBypass, "nordvpn.com"},
      {"xn--xample-2of.com", kCustom, "example.com"},      // the user's own block list
      // Genuine international names: Russian, Japanese, Greek, Arabic, Hindi, accented Latin.
      {"xn--e1afmkfd.xn--p1ai", std::nullopt, ""},          // пример.рф
      {"xn--d1acpjx3f.xn--p1ai", std::nullopt, ""},         // яндекс.рф
      {"xn--r8jz45g.jp", std::nullopt, ""},                 // 例え.jp
      {"xn--kxae4bafwg.gr", std::nullopt, ""},              // ουτοπία.gr
      {"xn--mgbh0fb.xn--wgbh1c", std::nullopt, ""},         // مثال.مصر
      {"xn--p2ba0b4abb.xn--h2brj9c", std::nullopt, ""},     // बीबीसी.भारत
      {"xn--mnchen-3ya.de", std::nullopt, ""},              // münchen.de
      {"pomme-caf\u00e9.fr", std::nullopt, ""},             // "m" must not read as "rn" ("porn")
      {"xn--n1aahb.com", std::nullopt, ""},                 // сосо.com: looks like coco.com, which is not listed
      {"xn--zz-bad.com", std::nullopt, ""},                 // punycode that decodes to nothing valid
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ruleCheck(state, c.host), c.category) << c.host;
    const auto look = lookalikeCheck(state, c.host, true);
    EXPECT_EQ(look ? look->listed : "", c.listed) << c.host;
  }
  // Plain ASCII hosts are read as written only ("pomhub.com" is no other script).
  EXPECT_EQ(lookalikeCheck(state, "pomhub.com", true), std::nullopt);
}

TEST(Lookalike, FollowsTheSwitchesAndTheEngineParser) {
  EXPECT_EQ(ruleCheck(shippedState({{"blockAdult", false}}), "xn--prnhub-wqf.com"), std::nullopt);
  EXPECT_EQ(ruleCheck(shippedState({{"blockAdult", false}}), "xn--nrdvpn-wqf.com"), kBypass);
  EXPECT_EQ(ruleCheck(shippedState({{"filterLevel", "low"}}), "xn--bt365-zwe.com"), std::nullopt);
  // Full-width and mathematical letters are plain letters once the URL parser has read them;
  // Cyrillic and Greek ones come through as punycode and are read here.
  const auto state = shippedState();
  for (std::string_view url : {"https://\uff50\uff4f\uff52\uff4e\uff48\uff55\uff42.com/",
                               "https://\U0001D429\U0001D428\U0001D42B\U0001D427\U0001D421\U0001D42E\U0001D41B.com/",
                               "https://p\u043ernhub.com/", "https://\u03c1ornhub.com/"}) {
    auto parsed = engineParser().parse(url);
    ASSERT_TRUE(parsed) << url;
    EXPECT_EQ(ruleCheckUrl(state, *parsed), kAdult) << url;
  }
  // A carried bare name in look-alike letters is read against the lists too.
  auto carried = engineParser().parse("https://archive.ph/p%D0%BErnhub.com");
  ASSERT_TRUE(carried);
  const auto hit = ruleHitUrl(state, *carried);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->category, kAdult);
  EXPECT_EQ(hit->carried, "p\u043ernhub.com");
  EXPECT_EQ(hit->lookalike, "pornhub.com");
}
