#include <gtest/gtest.h>

#include "core/protect/navigation_check.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::protect;
using mirevo::testing::engineParser;
using mirevo::testing::makeState;
using mirevo::testing::shippedState;
using nlohmann::json;

namespace {
constexpr const char* kRules = R"({"adult": ["pornhub.com"], "hostKeywords": ["porn"], "adultTlds": ["xxx"]})";

std::string actionName(NavAction a) {
  switch (a) {
    case NavAction::kNotChecked: return "not-checked";
    case NavAction::kAllow: return "allow";
    case NavAction::kBlock: return "block";
    case NavAction::kLoad: return "load";
    case NavAction::kAskFake: return "fake";
  }
  return "?";
}
}  // namespace

TEST(NavigationCheck, PipelineOrderAndSwitches) {
  struct Case { json settings; std::string_view url; std::string_view action; std::string_view detail; } cases[] = {
      {{}, "file:///C:/x.html", "not-checked", ""},
      {{}, "about:blank", "not-checked", ""},
      {{}, "mirevo://localhost/pages/settings.html", "not-checked", ""},
      {{{"allowOnly", true}}, "mirevo://localhost/pages/newtab.html", "not-checked", ""},
      {{}, "https://WWW.Example.com./a", "allow", "example.com"},
      {{}, "https://exa mple.com/", "allow", ""},  // does not parse: allowed with no page host
      {{}, "https://pornhub.com/", "block", "adult"},
      {{}, "https://www.google.com/search?q=porn", "block", "search"},  // terms before safe search
      {{{"blockSearchWords", false}}, "https://www.google.com/search?q=porn",
       "load", "https://www.google.com/search?q=porn&safe=active"},
      {{{"safeSearch", false}}, "https://www.google.com/search?q=cats", "allow", "google.com"},
      {{}, "https://paypa1.com/", "fake", "paypal.com"},
      {{{"fakeOk", {"WWW.paypa1.com"}}}, "https://paypa1.com/", "allow", "paypa1.com"},
      {{{"fakeOk", {"paypa1.com"}}}, "https://login.paypa1.com/", "fake", "paypal.com"},  // exact host only
      {{{"warnFake", false}}, "https://paypa1.com/", "allow", "paypa1.com"},
      {{}, "http://paypa1.com/", "fake", "paypal.com"},  // the question comes before the upgrade
      {{}, "http://example.com/a?b", "load", "https://example.com/a?b"},
      {{}, "http://192.168.1.1/", "allow", "192.168.1.1"},
      {{{"warnInsecure", false}}, "http://example.com/", "allow", "example.com"},
      {{{"customBlock", {"example.com"}}}, "http://www.example.com/", "block", "custom"},
  };
  for (const auto& c : cases) {
    auto state = makeState(kRules, c.settings);
    auto d = navigationCheck(state, c.url, engineParser(), nullptr);
    EXPECT_EQ(actionName(d.action), c.action) << c.url << " " << c.settings.dump();
    std::string_view detail = d.action == NavAction::kBlock ? d.category
                              : d.action == NavAction::kLoad ? std::string_view(d.url)
                              : d.action == NavAction::kAskFake ? std::string_view(d.realSite)
                                                                : std::string_view(d.pageHost);
    EXPECT_EQ(detail, c.detail) << c.url << " " << c.settings.dump();
    if (d.action == NavAction::kBlock || d.action == NavAction::kAskFake) {
      EXPECT_EQ(d.url, c.url);
    }
  }
}

TEST(NavigationCheck, UpgradeCarriesWhatToRecord) {
  auto state = makeState(kRules);
  auto d = navigationCheck(state, "http://Example.com:80/a", engineParser(), nullptr);
  ASSERT_EQ(d.action, NavAction::kLoad);
  EXPECT_EQ(d.url, "https://example.com/a");
  ASSERT_TRUE(d.upgrade);
  EXPECT_EQ(d.upgrade->host, "example.com");
  EXPECT_EQ(d.upgrade->httpUrl, "http://example.com/a");
  HttpsUpgrades upgrades;
  ASSERT_TRUE(upgrades.allowPlain(state, *engineParser().parse("http://example.com/")));
  EXPECT_EQ(navigationCheck(state, "http://example.com/a", engineParser(), &upgrades).action, NavAction::kAllow);
}

// Addresses written to slip past the filter must reach the same decision as the plain
// address: the filter always checks the host the engine will load.
TEST(NavigationCheck, BypassAttemptsAreCaught) {
  auto state = makeState(kRules, {{"customBlock", {"blocked.example", "93.184.216.34", "xn--bcher-kva.example"}}});
  struct Case { std::string_view url; std::string_view category; } cases[] = {
      {"https://PORNHUB.COM/", "adult"},
      {"https://pornhub.com./", "adult"},
      {"https://pornhub.com../", "adult"},
      {"https://www.pornhub.com/", "adult"},
      {"https://www.www.pornhub.com/", "adult"},
      {"https://google.com@pornhub.com/", "adult"},
      {"https://user:pass@pornhub.com:443/", "adult"},
      {"https://%70ornhub.com/", "adult"},
      {"https://ｐｏｒｎｈｕｂ．ｃｏｍ/", "adult"},
      {"https://porn\thub.com/", "adult"},
      {"https://porn\nhub.com/", "adult"},
      {"https:\\\\pornhub.com\\x", "adult"},
      {"https:pornhub.com", "adult"},
      {"  https://pornhub.com  ", "adult"},
      {"HTTPS://pornhub.com", "adult"},
      {"http://pornhub.com:80/", "adult"},
      {"https://site.XXX/", "adult"},
      {"https://pornö.example/", "keyword"},  // punycode still holds the keyword
      {"https://Blocked.Example./x", "custom"},
      {"https://a.blocked.example/", "custom"},
      {"https://blocked%2Eexample/", "custom"},
      {"http://0x5db8d822/", "custom"},         // the same IPv4 address in another notation
      {"http://93.184.216.34.:8080/", "custom"},
      {"https://bücher.example/", "custom"},    // matched in punycode
      {"https://BÜCHER.example/", "custom"},
      {"https://www.google.com/search?q=%50%6F%72%6E", "search"},
      {"https://yandex.com/search/?text=P+O+R+N", "search"},  // letters spelled apart
      {"https://www.bing.com/search?q=p0rn", "search"},
      {"https://web.archive.org/web/2020/https://www.pornhub.com/", "adult"},  // carried
      {"https://xn--prnhub-wqf.com/", "adult"},                                // a Cyrillic "о"
      {"https://www.google.com/search?q=ｘｘｘ", "search"},
  };
  for (const auto& c : cases) {
    auto d = navigationCheck(state, c.url, engineParser(), nullptr);
    const std::string_view got = d.action == NavAction::kBlock ? d.category
                                 : d.action == NavAction::kAllow ? "allow"
                                                                 : "other";
    EXPECT_EQ(got, c.category) << c.url;
  }
}

TEST(NavigationCheck, ShippedListsBlockWellKnownSites) {
  auto state = shippedState();
  EXPECT_EQ(navigationCheck(state, "https://www.xvideos.com/", engineParser(), nullptr).category, "adult");
  EXPECT_EQ(navigationCheck(state, "https://www.bet365.com/", engineParser(), nullptr).category, "gambling");
  EXPECT_EQ(navigationCheck(state, "https://example-com.translate.goog/", engineParser(), nullptr).category, "bypass");
  EXPECT_EQ(navigationCheck(state, "https://www.wikipedia.org/", engineParser(), nullptr).action, NavAction::kAllow);
}

// A block says what decided it when the address's own host was not the reason.
TEST(NavigationCheck, BlocksCarryTheirCause) {
  auto state = shippedState();
  auto carried = navigationCheck(state, "https://archive.ph/newest/https://pornhub.com/", engineParser(), nullptr);
  ASSERT_EQ(carried.action, NavAction::kBlock);
  EXPECT_EQ(carried.category, "adult");
  ASSERT_TRUE(carried.rule);
  EXPECT_EQ(carried.rule->carried, "pornhub.com");

  auto look = navigationCheck(state, "https://www.xn--tnder-n2e.com/", engineParser(), nullptr);  // a Cyrillic "і"
  ASSERT_EQ(look.action, NavAction::kBlock);
  EXPECT_EQ(look.category, "dating");
  ASSERT_TRUE(look.rule);
  EXPECT_EQ(look.rule->lookalike, "tinder.com");
  EXPECT_EQ(look.rule->shown, "t\u0456nder.com");

  auto search = navigationCheck(state, "https://duckduckgo.com/?q=s3x+v1de0", engineParser(), nullptr);
  ASSERT_EQ(search.action, NavAction::kBlock);
  EXPECT_EQ(search.category, "search");
  ASSERT_TRUE(search.term);
  EXPECT_EQ(search.term->term, "sex video");
  EXPECT_EQ(search.term->written, "s3x v1de0");
}
