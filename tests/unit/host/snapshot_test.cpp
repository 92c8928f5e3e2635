#include "unit/host/host_fixture.h"

#include "core/stores/bookmarks.h"

namespace mirevo::host::testing {
namespace {

TEST_F(HostTest, SnapshotKeysInTheirOrderAndTheEmptyWindow) {
  startShown();
  // Take the last tab away without replacing it, to see a window without tabs.
  const auto s0 = browser->snapshot(win());
  std::vector<std::string> keys;
  for (const auto& [k, v] : s0.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"bookmarked", "groups", "bookmarks", "tabs", "active", "settings", "stats",
                                            "maximized", "windows", "zoom", "ai", "version", "engine", "now"}));
  std::vector<std::string> tabKeys;
  for (const auto& [k, v] : s0["tabs"][0].items()) tabKeys.push_back(k);
  EXPECT_EQ(tabKeys, (std::vector<std::string>{"id", "title", "url", "favicon", "loading", "hidden", "ads", "revealed",
                                               "siteAllowed", "adsOn", "secure", "dev", "pinned", "muted", "group",
                                               "private", "failed"}));
  EXPECT_EQ(s0["version"], "0.1.0");
  EXPECT_EQ(s0["engine"], "2.50-test");
  EXPECT_EQ(s0["now"], 1'700'000'000'000);
  EXPECT_EQ(s0["windows"], 1);

  Window empty;
  empty.id = winId();
  const auto s = browser->snapshot(empty);
  EXPECT_EQ(s["tabs"], nlohmann::ordered_json::array());
  EXPECT_EQ(s["active"], 0);
  EXPECT_EQ(s["zoom"], 1);
  EXPECT_EQ(s["bookmarked"], false);
}

TEST_F(HostTest, SiteFlagsOfTabs) {
  startShown({"mirevo://localhost/pages/settings.html", "https://sub.trusted.example/", "https://untrusted.example/",
              "https://nottrusted.example/", "http://ads.example/"},
             {{"allowlist", {"trusted.example", "localhost"}}, {"adAllowSites", {"ads.example"}}});
  const auto tabs = browser->snapshot(win())["tabs"];
  struct Want {
    bool siteAllowed, adsOn, secure;
  };
  const Want want[] = {{false, false, false}, {true, true, true}, {false, true, true}, {false, true, true},
                       {false, false, false}};
  ASSERT_EQ(tabs.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(tabs[i]["siteAllowed"], want[i].siteAllowed) << tabs[i]["url"];
    EXPECT_EQ(tabs[i]["adsOn"], want[i].adsOn) << tabs[i]["url"];
    EXPECT_EQ(tabs[i]["secure"], want[i].secure) << tabs[i]["url"];
  }
}

TEST_F(HostTest, SnapshotListsTheNewest400Bookmarks) {
  {
    stores::BookmarkStore marks(dir.path());
    for (int i = 0; i < 450; ++i) marks.addUnsaved("https://b" + std::to_string(i) + ".example/", "", i);
    marks.save();
  }
  startShown();
  const auto s = browser->snapshot(win());
  ASSERT_EQ(s["bookmarks"].size(), 400u);
  EXPECT_EQ(s["bookmarks"][0]["url"], "https://b449.example/");
  EXPECT_EQ(s["bookmarks"][399]["url"], "https://b50.example/");
}

TEST_F(HostTest, OneSnapshotPerWindowPerPass) {
  startShown({"https://a.example/"});
  const std::string prefix = "window.VXShell && VXShell.update(";
  const std::size_t before = chromeScripts(win(), prefix).size();
  // A command that changes many things still gives one push.
  send({{"cmd", "tabGroup"}, {"group", "new"}});
  EXPECT_EQ(chromeScripts(win(), prefix).size(), before + 1);
  // A pass that changes nothing pushes nothing.
  send({{"cmd", "back"}});
  EXPECT_EQ(chromeScripts(win(), prefix).size(), before + 1);
}

}  // namespace
}  // namespace mirevo::host::testing
