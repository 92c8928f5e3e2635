#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/adblock/ad_rules.h"
#include "core/filter/host_names.h"
#include "core/filter/rule_lists.h"

using namespace mirevo::adblock;

namespace {
std::vector<std::string_view> baseAdsHosts() {
  static const auto lists = mirevo::filter::loadShippedRuleLists();
  return lists->ads.entries();
}
}  // namespace

TEST(AdRules, ShippedFileHoldsWhatItPromises) {
  const auto file = nlohmann::json::parse(shippedAdRuleText());
  ASSERT_TRUE(file.is_object());
  EXPECT_EQ(file["hosts"].size(), 423u);
  EXPECT_EQ(file["allow"].size(), 25u);
  EXPECT_EQ(file["patterns"].size(), 86u);
  EXPECT_EQ(file["hide"].size(), 75u);
  // Entries are compared with normalised hosts, so one that is not a bare lower-case domain
  // (or an empty one) would silently never match.
  for (const char* key : {"hosts", "allow"}) {
    for (const auto& h : file[key]) {
      const auto host = h.get<std::string>();
      EXPECT_EQ(mirevo::filter::normaliseHost(host), host) << key << ": " << host;
      EXPECT_NE(host.find('.'), std::string::npos) << key << ": " << host;
    }
  }
  for (const auto& p : file["patterns"]) EXPECT_FALSE(p.get<std::string>().empty());

  const AdRules rules = buildAdRules(shippedAdRuleText(), baseAdsHosts());
  EXPECT_EQ(rules.patterns.front(), "/adsbygoogle");
  EXPECT_EQ(rules.patterns.back(), "/pixel/track");
  EXPECT_EQ(rules.hide.front(), "ins.adsbygoogle");
  EXPECT_EQ(rules.hide.back(), "[class*=\"AdUnit\"]");
  // No exception host is also an ad host, at any level.
  for (const auto& a : file["allow"]) EXPECT_FALSE(rules.listsAdHost(a.get<std::string>())) << a;
  for (auto h : baseAdsHosts()) EXPECT_TRUE(rules.listsAdHost(h)) << h;
}

TEST(AdRules, FaultyFileKeepsOnlyTheExtraHosts) {
  const std::vector<std::string_view> extra = {"Extra-Ads.TEST"};
  for (std::string_view bytes : {
           std::string_view(""),
           std::string_view("not json"),
           std::string_view(R"({"hosts": ["ads.test"]} trailing)"),
           std::string_view(R"({"hosts": ["ads.test"], "hosts": ["more.test"]})"),
           std::string_view(R"({"hosts": ["ads.test"], "patterns": ["/ads.js", 7]})"),
           std::string_view(R"({"hosts": ["ads.test"], "params": "fbclid"})"),
           std::string_view(R"(["ads.test"])"),
       }) {
    const AdRules rules = buildAdRules(bytes, extra);
    EXPECT_TRUE(rules.listsAdHost("cdn.extra-ads.test")) << bytes;
    EXPECT_FALSE(rules.listsAdHost("ads.test")) << bytes;
    EXPECT_TRUE(rules.patterns.empty()) << bytes;
    EXPECT_TRUE(rules.hide.empty()) << bytes;
  }
}

TEST(AdRules, EntriesAreReadAsTheFileFormatSays) {
  const AdRules rules = buildAdRules(
      R"({"note": "free text", "comment": 5, "hosts": ["Ads.Example.COM", "www.tracker.test"],
          "allow": ["Safe.Ads.Example.com"], "patterns": ["/AdServer", "/%61ds.js"], "hide": [".Ad-Slot", "#x"],
          "allow2": [1]})");
  EXPECT_TRUE(rules.listsAdHost("x.ads.example.com"));
  EXPECT_TRUE(rules.listsException("a.safe.ads.example.com"));
  // No "www." is removed from entries: this one only covers hosts under "www.tracker.test".
  EXPECT_FALSE(rules.listsAdHost("tracker.test"));
  EXPECT_EQ(rules.patterns, (std::vector<std::string>{"/adserver", "/ads.js"}));
  EXPECT_EQ(rules.hide, (std::vector<std::string>{".Ad-Slot", "#x"}));
  // A member given as null counts as missing.
  EXPECT_TRUE(buildAdRules(R"({"hosts": null, "patterns": ["/ads.js"]})").patterns.size() == 1);
}
