#include <gtest/gtest.h>

#include "core/filter/rule_check.h"
#include "core/filter/rule_lists.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::filter;
using mirevo::testing::makeState;
using mirevo::testing::shippedState;

TEST(RuleLists, BaseSetsAreLoweredButBaseKeywordsStayAsWritten) {
  auto state = makeState(R"({"adult": ["Example.COM"], "hostKeywords": ["PORN"]})");
  EXPECT_EQ(ruleCheck(state, "www.example.com"), kAdult);
  EXPECT_EQ(ruleCheck(state, "pornsite.test"), std::nullopt);  // hosts are lower case, 'PORN' never occurs
  auto withExtra = makeState(R"({"adult": []})", {}, R"({"hostKeywords": ["PORN"]})");
  EXPECT_EQ(ruleCheck(withExtra, "pornsite.test"), kKeyword);
}

TEST(RuleLists, AnyFaultDiscardsTheWholeFile) {
  const char* faulty[] = {
      R"({"adult": ["a.test"], "adult": ["b.test"]})",     // a recognised key twice
      R"({"adult": ["a.test", 7]})",                       // not an array of strings
      R"({"adult": "a.test"})",                            // not an array
      R"({"adult": ["a.test"]} trailing)",                 // text after the object
      R"(["a.test"])",                                     // not an object
      "{\"adult\": [\"a.test\"]",                          // cut short
      "",                                                  // missing
  };
  for (const char* base : faulty) {
    auto state = makeState(base);
    EXPECT_EQ(ruleCheck(state, "a.test"), std::nullopt) << base;
    EXPECT_TRUE(state.lists->adult.empty()) << base;
  }
}

TEST(RuleLists, UnknownAndNullMembersAreHarmless) {
  auto state = makeState(R"({"comment": {"any": 1}, "gambling": null, "adult": ["a.test"]})");
  EXPECT_EQ(ruleCheck(state, "a.test"), kAdult);
  // A repeated member that is not recognised is no fault either.
  EXPECT_EQ(ruleCheck(makeState(R"({"x": 1, "x": 2, "adult": ["a.test"]})"), "a.test"), kAdult);
}

TEST(RuleLists, ExtraFileAddsHostsAndKeywordsOnly) {
  auto state = makeState(R"({"adultTlds": ["xxx"], "ads": ["ads.test"]})", {},
                         R"({"adult": ["Extra.test"], "dating": ["d.test"], "adultTlds": ["bad"],
                             "ads": ["more-ads.test"], "datingKeywords": ["Flirt"]})");
  EXPECT_EQ(ruleCheck(state, "extra.test"), kAdult);
  EXPECT_EQ(ruleCheck(state, "site.bad"), std::nullopt);
  EXPECT_EQ(state.lists->ads.size(), 1u);
  EXPECT_EQ(state.lists->datingKeywords, std::vector<std::string>{"flirt"});
  EXPECT_EQ(ruleCheck(state, "d.test"), kDating);
}

TEST(RuleLists, FaultyExtraFileLeavesTheBaseAlone) {
  auto state = makeState(R"({"adult": ["a.test"]})", {}, R"({"adult": ["b.test"], "dating": [1]})");
  EXPECT_EQ(ruleCheck(state, "a.test"), kAdult);
  EXPECT_EQ(ruleCheck(state, "b.test"), std::nullopt);
}

TEST(RuleLists, ShippedFilesLoadWhole) {
  // A typo in a shipped file would silently empty every category, so the sizes are pinned.
  auto state = shippedState({{"filterLevel", "high"}});
  const auto& lists = *state.lists;
  EXPECT_EQ(lists.adult.size(), 146u);
  EXPECT_EQ(lists.gambling.size(), 52u);
  EXPECT_EQ(lists.dating.size(), 161u);
  EXPECT_EQ(lists.hostKeywords.size(), 31u);
  EXPECT_EQ(lists.datingKeywords.size(), 10u);
  EXPECT_EQ(lists.adultTlds.size(), 5u);
  EXPECT_EQ(lists.ads.size(), 92u);
  struct Case { std::string_view host; std::optional<std::string_view> category; } cases[] = {
      {"www.xvideos.com", kAdult},          {"chaturbate.com", kAdult},   {"rule34.xxx", kAdult},
      {"eros.com", kAdult},                 {"bet365.com", kGambling},    {"tinder.com", kDating},
      {"adultfriendfinder.com", kAdult},    {"omegle.com", kDating},      {"nordvpn.com", kBypass},
      {"speeddatingtips.example", kDating}, {"wikipedia.org", std::nullopt}, {"bbc.co.uk", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ruleCheck(state, c.host), c.category) << c.host;
}
