#include <gtest/gtest.h>

#include "core/filter/rule_check.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::filter;
using mirevo::testing::makeState;
using nlohmann::json;

namespace {
constexpr const char* kRules = R"({
  "adult": ["adult.test", "both.test"], "gambling": ["bet.test", "both.test"], "dating": ["date.test"],
  "hostKeywords": ["porn"], "adultTlds": ["xxx"], "datingKeywords": ["dating"]})";
using Cat = std::optional<std::string_view>;
}  // namespace

TEST(RuleCheck, UserListsAndApprovedMode) {
  auto custom = makeState(kRules, {{"customBlock", {"Example.com", 5, ""}}});
  struct Case { std::string_view host; Cat category; } cases[] = {
      {"example.com", kCustom}, {"www.example.com", kCustom}, {"a.b.example.com", kCustom},
      {"EXAMPLE.COM.", kCustom}, {"badexample.com", std::nullopt}, {"", std::nullopt}, {"www.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ruleCheck(custom, c.host), c.category) << c.host;

  auto approved = makeState(kRules, {{"allowOnly", true}, {"allowOnlySites", {"www.example.org", "adult.test"}}});
  EXPECT_EQ(ruleCheck(approved, "sub.example.org"), std::nullopt);
  EXPECT_EQ(ruleCheck(approved, "example.com"), kNotAllowed);
  EXPECT_EQ(ruleCheck(approved, "adult.test"), kAdult);  // approval does not lift the categories

  auto nothingApproved = makeState(kRules, {{"allowOnly", true}, {"allowOnlySites", json::array()}});
  EXPECT_EQ(ruleCheck(nothingApproved, "example.org"), kNotAllowed);
  EXPECT_EQ(ruleCheckUrl(nothingApproved, {.href = "mirevo://localhost/pages/newtab.html", .hostname = "localhost"}),
            std::nullopt);

  auto both = makeState(kRules, {{"allowOnly", true}, {"allowOnlySites", {"example.com"}}, {"customBlock", {"example.com"}}});
  EXPECT_EQ(ruleCheck(both, "example.com"), kCustom);
  // A list that is not an array reads as empty, and approved mode off ignores the list.
  EXPECT_EQ(ruleCheck(makeState(kRules, {{"allowOnly", "yes"}, {"allowOnlySites", json::array()}}), "x.org"),
            std::nullopt);
}

TEST(RuleCheck, CategoriesFollowSwitchesAndLevels) {
  struct Case { json settings; std::string_view host; Cat category; } cases[] = {
      {{}, "www.adult.test", kAdult},
      {{}, "both.test", kAdult},  // the step order breaks ties
      {{}, "site.xxx", kAdult},
      {{}, "xxx", std::nullopt},  // the bare top-level domain is no site
      {{}, "myporntube.example", kKeyword},
      {{}, "bet.test", kGambling},
      {{}, "date.test", kDating},
      {{}, "speeddatingtips.example", std::nullopt},
      {{{"filterLevel", "high"}}, "speeddatingtips.example", kDating},
      {{{"filterLevel", "low"}}, "bet.test", std::nullopt},
      {{{"filterLevel", "low"}}, "date.test", std::nullopt},
      {{{"filterLevel", "low"}}, "adult.test", kAdult},
      {{{"filterLevel", "LOW"}}, "bet.test", kGambling},  // unknown level words are medium
      {{{"blockAdult", false}}, "adult.test", std::nullopt},
      {{{"blockAdult", false}}, "porn.example", std::nullopt},
      {{{"blockAdult", false}}, "bet.test", std::nullopt},
      {{{"blockAdult", false}}, "hidemyass.com", kBypass},
      {{{"blockAdult", false}, {"customBlock", {"adult.test"}}}, "adult.test", kCustom},
      {{{"blockAdult", "true"}}, "adult.test", std::nullopt},  // a switch of the wrong type is off
      {{}, "x.y.translate.goog", kBypass},
      {{}, "webcache.googleusercontent.com", kBypass},
      {{}, "googleusercontent.com", std::nullopt},
      {{{"blockBypass", false}}, "nordvpn.com", std::nullopt},
      {{{"customBlock", {"nordvpn.com"}}}, "nordvpn.com", kCustom},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ruleCheck(makeState(kRules, c.settings), c.host), c.category) << c.host << " " << c.settings.dump();
  }
}
