#include <gtest/gtest.h>

#include "core/filter/filter_state.h"

using namespace mirevo::filter;
using nlohmann::json;

TEST(FilterState, SettingsOfTheWrongTypeReadAsOff) {
  auto s = filterSettingsFrom(json{{"blockAdult", 1},
                                   {"safeSearch", "true"},
                                   {"customBlock", "example.com"},
                                   {"fakeOk", {"WWW.Pay-Pal.test.", 3, "www."}},
                                   {"adAllowSites", {"www.", "News.Example.org"}},
                                   {"allowOnly", true},
                                   {"allowOnlySites", {"", "Kids.Example"}},
                                   {"filterLevel", 2}});
  EXPECT_FALSE(s.blockAdult);
  EXPECT_FALSE(s.safeSearch);
  EXPECT_TRUE(s.customBlock.empty());
  EXPECT_EQ(s.fakeOk, (std::vector<std::string>{"pay-pal.test", ""}));  // empty entries stay
  EXPECT_EQ(s.adAllowSites, std::vector<std::string>{"news.example.org"});
  ASSERT_TRUE(s.allowOnlySites);
  EXPECT_EQ(*s.allowOnlySites, std::vector<std::string>{"kids.example"});
  EXPECT_EQ(s.level, 1);
  EXPECT_TRUE(s.trackerStrict);  // missing means strict
  EXPECT_FALSE(filterSettingsFrom(json{{"trackerProtection", "balanced"}}).trackerStrict);
  EXPECT_TRUE(filterSettingsFrom(json{{"trackerProtection", "Balanced"}}).trackerStrict);
  EXPECT_FALSE(filterSettingsFrom(json{{"allowOnlySites", {"a.test"}}}).allowOnlySites.has_value());
  // Not even an object: everything off, nothing thrown.
  EXPECT_FALSE(filterSettingsFrom(json::array()).blockAdult);
}

TEST(FilterState, RebuildKeepsTheRuleLists) {
  FilterState state;
  auto lists = std::make_shared<const RuleLists>(loadRuleLists(R"({"adult": ["a.test"]})", ""));
  state.lists = lists;
  rebuildFilterState(state, json{{"blockAdult", true}, {"customBlock", {"x.test"}}});
  rebuildFilterState(state, json{{"blockAdult", false}});
  EXPECT_EQ(state.lists, lists);
  EXPECT_FALSE(state.settings.blockAdult);
  EXPECT_TRUE(state.settings.customBlock.empty());
}

TEST(FilterState, SitePermissionLines) {
  struct Case { std::string_view line; std::optional<SitePermission> perm; } cases[] = {
      {"Example.com CAMERA Allow", SitePermission{"example.com", "camera", true}},
      {"www.example.com\tmicrophone   block", SitePermission{"example.com", "microphone", false}},
      {"example.com camera allow extra words", SitePermission{"example.com", "camera", true}},
      {"example.com camera", std::nullopt},
      {"example.com camera maybe", std::nullopt},
      {"www. camera allow", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseSitePermission(c.line), c.perm) << c.line;
  auto s = filterSettingsFrom(json{{"sitePerms", {"a.test midi block", "broken", 4, "b.test fonts allow"}}});
  ASSERT_EQ(s.sitePerms.size(), 2u);
  EXPECT_EQ(s.sitePerms[1].host, "b.test");
}
