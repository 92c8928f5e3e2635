// The command dispatcher: the PIN gate, chrome surfaces, bookmarks, page calls and shortcuts.
#include "unit/host/host_fixture.h"

#include "host/pages.h"

namespace mirevo::host::testing {
namespace {

class PinTest : public HostTest {
 protected:
  void SetUp() override {
    setPin("2468");
    startShown({"https://a.example/"});
  }
  bool blockAds() const { return browser->settings().record()["blockAds"] == true; }
};

TEST_F(PinTest, AProtectiveChangeWaitsForThePinAndIsReplayedOnce) {
  send({{"cmd", "setSettings"}, {"patch", {{"blockAds", false}}}});
  EXPECT_TRUE(blockAds());
  EXPECT_TRUE(win().pinPrompt);
  EXPECT_FALSE(viewOf(win().active).visible) << "the page hides behind the prompt";
  EXPECT_EQ(chromeScripts(win(), "window.VXShell && VXShell.askPin").size(), 1u);

  send({{"cmd", "unlock"}, {"pin", "1111"}});
  EXPECT_TRUE(blockAds());
  EXPECT_EQ(chromeOf(win()).scripts.back().rfind("window.VXShell && VXShell.pinResult && VXShell.pinResult(false, \"Wrong PIN\")", 0), 0u);
  ASSERT_TRUE(win().held.has_value());

  EXPECT_TRUE(settingsChanges.empty());
  send({{"cmd", "unlock"}, {"pin", "2468"}});
  EXPECT_FALSE(blockAds());
  EXPECT_EQ(settingsChanges, (std::vector<std::vector<std::string>>{{"blockAds"}}));
  EXPECT_FALSE(win().pinPrompt);
  EXPECT_FALSE(win().held.has_value());
  EXPECT_TRUE(viewOf(win().active).visible);
  // Within the ten minutes, further protective changes pass.
  send({{"cmd", "setSettings"}, {"patch", {{"safeSearch", false}}}});
  EXPECT_EQ(browser->settings().record()["safeSearch"], false);
  // After them, the gate holds again.
  clock += 600000;
  send({{"cmd", "setSettings"}, {"patch", {{"blockAdult", false}}}});
  EXPECT_EQ(browser->settings().record()["blockAdult"], true);
}

TEST_F(PinTest, OnlyTheLastHeldCommandRunsAndCancelForgetsIt) {
  send({{"cmd", "setSettings"}, {"patch", {{"blockAds", false}}}});
  send({{"cmd", "setSettings"}, {"patch", {{"safeSearch", false}}}});
  send({{"cmd", "unlock"}, {"pin", "2468"}});
  EXPECT_TRUE(blockAds());
  EXPECT_EQ(browser->settings().record()["safeSearch"], false);

  clock += 600000;
  send({{"cmd", "setSettings"}, {"patch", {{"blockAds", false}}}});
  send({{"cmd", "cancelPin"}});
  send({{"cmd", "unlock"}, {"pin", "2468"}});
  EXPECT_TRUE(blockAds());
}

TEST_F(PinTest, HarmlessChangesNeverAsk) {
  const json harmless[] = {
      {{"blockAds", true}}, {{"filterLevel", "high"}}, {{"customBlock", {"x.example"}}}, {{"pausedUntil", 0}},
      {{"theme", "light"}}};
  for (const auto& patch : harmless) {
    send({{"cmd", "setSettings"}, {"patch", patch}});
    EXPECT_FALSE(win().pinPrompt) << patch.dump();
  }
  EXPECT_EQ(browser->settings().record()["filterLevel"], "high");
  const json guarded[] = {{{"customBlock", json::array()}}, {{"allowlist", {"a.example"}}},
                          {{"pausedUntil", 1.8e12}}};
  for (const auto& patch : guarded) {
    send({{"cmd", "setSettings"}, {"patch", patch}});
    EXPECT_TRUE(win().pinPrompt) << patch.dump();
    send({{"cmd", "cancelPin"}});
  }
}

TEST_F(PinTest, AdSiteAdditionGoesThroughTheGate) {
  send({{"cmd", "adSite"}, {"block", false}});
  EXPECT_TRUE(win().pinPrompt);
  EXPECT_EQ(browser->settings().record()["adAllowSites"], json::array());
  send({{"cmd", "unlock"}, {"pin", "2468"}});
  EXPECT_EQ(browser->settings().record()["adAllowSites"], json({"a.example"}));
}

TEST_F(HostTest, SetPinFromTheSettingsPageOpensTheUnlockWindow) {
  startShown();
  send({{"cmd", "settings"}});
  const TabId page = win().active;
  event(ev::TabIpc{page, "mirevo://localhost",
                   R"({"kind":"page","cmd":"setPin","args":{"current":"","pin":"1234"},"id":5})"});
  EXPECT_EQ(viewOf(page).scripts.back(), kOnlyInternal + "window.__vxReply && __vxReply(5, {\"ok\":true})");
  EXPECT_TRUE(browser->pinLock().active());
  send({{"cmd", "setSettings"}, {"patch", {{"blockAds", false}}}});
  EXPECT_FALSE(win().pinPrompt) << "the parent who chose the PIN starts unlocked";
  clock += 600000;
  send({{"cmd", "setSettings"}, {"patch", {{"safeSearch", false}}}});
  EXPECT_TRUE(win().pinPrompt);
}

TEST_F(HostTest, PageCallsAreServedOnlyToTheBrowsersOwnPages) {
  startShown({"https://a.example/"});
  const TabId id = win().active;
  const std::string call = R"({"kind":"page","cmd":"setSettings","args":{"theme":"light"},"id":1})";
  for (const char* origin : {"https://a.example", "mirevo://localhost.evil.example", "", "mirevo://localhost:1"}) {
    event(ev::TabIpc{id, origin, call});
    EXPECT_TRUE(viewOf(id).scripts.empty()) << origin;
  }
  // A message credited to the internal origin while the tab shows a web page: a page that
  // is being left cannot speak for the browser's page that replaces it, nor the reverse.
  event(ev::TabIpc{id, "mirevo://localhost", call});
  EXPECT_EQ(browser->settings().record()["theme"], "dark");

  send({{"cmd", "settings"}});
  const TabId page = win().active;
  // The origin comes from the engine's address of the sending document, not from the page.
  viewOf(page).observer->onMessage(win().tab(page)->view, {call, "https://a.example/#mirevo://localhost", true});
  fake.runPending();
  EXPECT_EQ(browser->settings().record()["theme"], "dark");
  // Frames and the browser's page scripts never make internal calls.
  for (bool top : {false, true}) {
    event(ev::TabIpc{page, "mirevo://localhost", call, top, top});
    EXPECT_EQ(browser->settings().record()["theme"], "dark");
  }
  viewOf(page).observer->onMessage(win().tab(page)->view, {call, "mirevo://localhost/pages/settings.html", true});
  fake.runPending();
  EXPECT_EQ(browser->settings().record()["theme"], "light");
  ASSERT_FALSE(viewOf(page).scripts.empty());
  EXPECT_EQ(viewOf(page).scripts.back().rfind(kOnlyInternal + "window.__vxReply && __vxReply(1, {", 0), 0u);

  event(ev::TabIpc{page, "mirevo://localhost", R"({"kind":"page","cmd":"noSuchCall","id":"x"})"});
  EXPECT_EQ(viewOf(page).scripts.back(), kOnlyInternal + "window.__vxReply && __vxReply(\"x\", null)");
  event(ev::TabIpc{page, "mirevo://localhost", R"({"kind":"page","cmd":"getInfo","id":2})"});
  EXPECT_EQ(viewOf(page).scripts.back(),
            kOnlyInternal +
                R"(window.__vxReply && __vxReply(2, {"engine":"2.50-test","proxy":false,"secureDns":"",)"
                R"("startup":{"blockThirdPartyCookies":true,"extensionsEnabled":false,"familyDns":"cloudflare",)"
                R"("proxyServer":"","secureDns":"auto"},"version":"0.1.0"}))");
}

TEST_F(HostTest, MessagesTooDeepOrTooLargeAreRefusedWithoutACrash) {
  startShown({"https://a.example/"});
  const TabId id = win().active;
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  event(fromPageScript(id, "https://a.example", R"({"kind":"ext","msg":)" + deep + "}"));
  event(ev::ShellIpc{win().id, R"({"cmd":"navigate","input":)" + deep + "}"});
  std::string nested = "1";
  for (int i = 0; i < 40; ++i) nested = R"({"type":"orvex:stats","scanned":5,"hidden":)" + nested + "}";
  event(fromPageScript(id, "https://a.example", R"({"kind":"ext","msg":)" + nested + "}"));
  EXPECT_EQ(browser->stats().record().value("scanned", 0), 0);
  EXPECT_EQ(win().tabs.size(), 1u);
}

TEST_F(HostTest, KeyMessagesOnlyFromTheActiveTabAndOnlyShortcuts) {
  startShown({"https://a.example/", "https://b.example/"});
  const auto ids = tabIds();
  event(fromPageScript(ids[1], "https://b.example", R"({"kind":"key","cmd":"closeTab"})"));
  EXPECT_EQ(win().tabs.size(), 2u) << "background tab";
  event(fromPageScript(ids[0], "https://a.example", R"({"kind":"key","cmd":"setSettings","patch":{"theme":"light"}})"));
  EXPECT_EQ(browser->settings().record()["theme"], "dark") << "not a shortcut";
  event(ev::TabIpc{ids[0], "https://a.example", R"({"kind":"key","cmd":"tab2"})"});
  EXPECT_EQ(win().active, ids[0]) << "a page's own scripts cannot press the browser's keys";
  event(fromPageScript(ids[0], "https://a.example", R"({"kind":"key","cmd":"tab2"})", false));
  EXPECT_EQ(win().active, ids[0]) << "nor can a frame";
  event(fromPageScript(ids[0], "https://a.example", R"({"kind":"key","cmd":"tab2"})"));
  EXPECT_EQ(win().active, ids[1]);
  event(fromPageScript(ids[1], "https://b.example", R"({"kind":"key","cmd":"closeTab"})"));
  EXPECT_EQ(tabIds(), (std::vector<TabId>{ids[0]}));
  event(fromPageScript(ids[0], "https://a.example", "not json"));
  EXPECT_EQ(win().tabs.size(), 1u);
}

TEST_F(PinTest, AShortcutForAGuardedCommandStillAsks) {
  event(fromPageScript(win().active, "https://a.example", R"({"kind":"key","cmd":"privateTab"})"));
  EXPECT_TRUE(win().pinPrompt);
  EXPECT_EQ(win().tabs.size(), 1u);
}

TEST_F(HostTest, PageReportsOfIconsDevicesAndPictures) {
  startShown({"https://a.example/"});
  const TabId id = win().active;
  struct IconCase {
    const char* favicon;
    const char* stored;
  };
  for (const auto& c : {IconCase{"https://a.example/icon.png", "https://a.example/icon.png"},
                        IconCase{"data:image/png;base64,AA", "data:image/png;base64,AA"}, IconCase{"blob:https://a/1", ""},
                        IconCase{"javascript:alert(1)", ""}}) {
    event(fromPageScript(id, "https://a.example", json({{"kind", "meta"}, {"favicon", c.favicon}}).dump()));
    EXPECT_EQ(tab(id).favicon, c.stored) << c.favicon;
  }
  event(fromPageScript(id, "https://a.example", R"({"kind":"device","cam":true,"loc":true,"mic":"yes"})"));
  EXPECT_EQ(tab(id).dev, 9);
  EXPECT_EQ(lastSnapshot(win())["tabs"][0]["dev"], 9);
  event(ev::NavStart{id, "https://a.example/next"});
  EXPECT_EQ(tab(id).dev, 0);

  struct StatsCase {
    json scanned, hidden;
    int addScanned, addHidden;
  };
  int scanned = 0, hidden = 0;
  for (const auto& c : {StatsCase{5000, 7000, 2000, 2000}, StatsCase{0, 3, 0, 1}, StatsCase{-1, "2", 0, 0},
                        StatsCase{10, 4, 10, 4}}) {
    event(fromPageScript(id, "https://a.example",
                         json({{"kind", "ext"}, {"id", 3}, {"msg", {{"type", "orvex:stats"}, {"scanned", c.scanned}, {"hidden", c.hidden}}}}).dump()));
    scanned += c.addScanned;
    hidden += c.addHidden;
    EXPECT_EQ(browser->stats().record()["scanned"], scanned) << c.scanned;
    EXPECT_EQ(browser->stats().record()["hidden"], hidden) << c.hidden;
  }
  EXPECT_EQ(tab(id).hidden, std::uint64_t(hidden));
  EXPECT_EQ(viewOf(id).pageScripts.back(), "window.__vxReply && __vxReply(3, null)");
  // A page's own scripts cannot add to the parent report.
  event(ev::TabIpc{id, "https://a.example", R"({"kind":"ext","msg":{"type":"orvex:stats","scanned":9,"hidden":9}})"});
  EXPECT_EQ(browser->stats().record()["hidden"], hidden);
}

TEST_F(HostTest, ChromeSizesAreClampedAndSmallChangesIgnored) {
  startShown();
  send({{"cmd", "devtoolsResize"}, {"h", 100}});
  EXPECT_EQ(browser->dockHeight(), 140);
  send({{"cmd", "devtoolsResize"}, {"h", 5000}});
  EXPECT_EQ(browser->dockHeight(), 4000);
  send({{"cmd", "suggestOpen"}, {"h", -5}});
  EXPECT_EQ(win().suggestHeight, 0);
  send({{"cmd", "suggestOpen"}, {"h", 400}});
  EXPECT_EQ(win().suggestHeight, 360);
  EXPECT_EQ(viewOf(win().active).bounds.y, 92 + 360);
  send({{"cmd", "suggestOpen"}, {"h", 359.6}});
  EXPECT_EQ(win().suggestHeight, 360);
  send({{"cmd", "navigate"}, {"input", "example.org"}});
  EXPECT_EQ(win().suggestHeight, 0);
  EXPECT_EQ(viewOf(win().active).bounds.y, 92);
  EXPECT_EQ(viewOf(win().active).loads.back(), "https://example.org");
}

TEST_F(HostTest, ZoomStaysWithinItsRange) {
  startShown();
  const_cast<Tab*>(win().activeTab())->zoom = 2.95;
  send({{"cmd", "zoomIn"}});
  EXPECT_DOUBLE_EQ(viewOf(win().active).zoom, 3.0);
  const_cast<Tab*>(win().activeTab())->zoom = 0.35;
  send({{"cmd", "zoomOut"}});
  EXPECT_DOUBLE_EQ(viewOf(win().active).zoom, 0.3);
  send({{"cmd", "zoomReset"}});
  EXPECT_DOUBLE_EQ(win().activeTab()->zoom, 1.0);
}

TEST_F(HostTest, BookmarkingOnlyWebPages) {
  startShown();
  send({{"cmd", "bookmark"}});  // the new tab page
  EXPECT_TRUE(browser->bookmarks().entries().empty());
  EXPECT_TRUE(chromeScripts(win(), "VXShell.toast(").empty());
  newTab("https://a.example/");
  event(ev::Title{win().active, "A"});
  send({{"cmd", "bookmark"}});
  ASSERT_EQ(browser->bookmarks().entries().size(), 1u);
  EXPECT_EQ(browser->bookmarks().entries()[0].title, "A");
  EXPECT_EQ(chromeScripts(win(), "VXShell.toast(").back(), "VXShell.toast(\"Bookmarked\")");
  EXPECT_EQ(lastSnapshot(win())["bookmarked"], true);
  send({{"cmd", "bookmark"}});
  EXPECT_TRUE(browser->bookmarks().entries().empty());
  EXPECT_EQ(chromeScripts(win(), "VXShell.toast(").back(), "VXShell.toast(\"Bookmark removed\")");
  send({{"cmd", "bmOpen"}, {"url", "file:///etc/passwd"}, {"newTab", true}});
  EXPECT_EQ(win().tabs.size(), 2u);
}

TEST_F(HostTest, UnknownAndMalformedCommandsDoNothing) {
  startShown({"https://a.example/", "https://b.example/"});
  const auto ids = tabIds();
  for (const char* text : {"{", "[]", R"({"cmd":5})", R"({"cmd":"noSuch"})", R"({"cmd":"activate","id":"2"})",
                           R"({"cmd":"key","key":"key"})", R"({"cmd":"tab0"})", R"({"cmd":"newTab","x":[1,{}]})"}) {
    browser->handle(ev::ShellIpc{winId(), text});
    fake.runPending();
  }
  EXPECT_EQ(win().tabs.size(), 3u) << "only newTab did something";
  send({{"cmd", "activate"}, {"id", ids[1]}});
  // A tab id that is not a non-negative integer means the active tab.
  send({{"cmd", "closeTab"}, {"id", -4}});
  EXPECT_EQ(win().tab(ids[1]), nullptr);
  EXPECT_NE(win().tab(ids[0]), nullptr);
}

TEST_F(HostTest, FindTextAnswersTheChrome) {
  startShown();
  fake.scriptResults["(function(q,back)"] = R"({"n":3,"ok":true})";
  send({{"cmd", "findText"}, {"q", "it's"}, {"back", true}});
  EXPECT_NE(viewOf(win().active).scripts.back().find("})(\"it's\",true)"), std::string::npos);
  EXPECT_EQ(chromeOf(win()).scripts.back(), R"(VXShell.findResult && VXShell.findResult({"n":3,"ok":true}))");
}

TEST_F(HostTest, WindowButtons) {
  startShown();
  send({{"cmd", "win"}, {"action", "max"}});
  EXPECT_TRUE(fake.window(winId())->maximized);
  send({{"cmd", "win"}, {"action", "resize"}, {"dir", "NorthEast"}});
  send({{"cmd", "win"}, {"action", "resize"}, {"dir", "Up"}});
  EXPECT_EQ(fake.window(winId())->calls, (std::vector<std::string>{"beginResize:5", "beginResize:8"}));
  EXPECT_EQ(lastSnapshot(win())["maximized"], false) << "the state change arrives from the window system";
  send({{"cmd", "win"}, {"action", "close"}});
  EXPECT_TRUE(exited);
}

TEST_F(HostTest, ClearingBrowsingDataReportsWhatHappened) {
  startShown();
  send({{"cmd", "clearData"}});
  EXPECT_EQ(fake.dataClears, 1);
  ASSERT_EQ(browser->alertLog().alerts.size(), 1u);
  EXPECT_EQ(browser->alertLog().alerts[0].title, "Cleared");
  fake.clearSucceeds = false;
  send({{"cmd", "clearData"}});
  ASSERT_EQ(browser->alertLog().alerts.size(), 2u);
  EXPECT_EQ(browser->alertLog().alerts[1].kind, "warning") << "a failure is never reported as success";
}

TEST_F(PinTest, ClearingBrowsingDataWaitsForThePin) {
  send({{"cmd", "clearData"}});
  EXPECT_EQ(fake.dataClears, 0);
  EXPECT_TRUE(win().pinPrompt);
}

TEST_F(HostTest, RelaunchSavesAndStartsAgain) {
  startShown({"https://a.example/"});
  send({{"cmd", "settings"}});
  event(ev::TabIpc{win().active, "mirevo://localhost", R"({"kind":"page","cmd":"relaunch","id":1})"});  // settings page
  EXPECT_EQ(relaunched, 1);
  EXPECT_TRUE(exited);
  EXPECT_TRUE(dir.exists("session.json"));
}

TEST_F(HostTest, SuggestionsComeFromOtherTabsThenBookmarksThenHistoryThenTheSearch) {
  startShown();
  for (int i = 0; i < 30; ++i) {
    event(ev::PageLoad{win().active, true, "https://h" + std::to_string(i) + ".example/"});
    event(ev::PageLoad{win().active, false, ""});
  }
  newTab("https://www.news.example/today");
  event(ev::Title{win().active, "News"});
  send({{"cmd", "bookmark"}});
  newTab("https://mirevo.example/");  // the active tab is never offered
  auto suggestions = [&](const std::string& q) {
    send({{"cmd", "suggest"}, {"q", q}, {"seq", 4}});
    const std::string prefix = "window.VXShell && VXShell.suggestions && VXShell.suggestions(4, ";
    const auto calls = chromeScripts(win(), prefix);
    if (calls.empty()) return json();
    return json::parse(calls.back().substr(prefix.size(), calls.back().size() - prefix.size() - 1));
  };
  const json list = suggestions("EXAMPLE");
  ASSERT_EQ(list.size(), 7u) << "six rows and the search";
  EXPECT_EQ(list[0]["kind"], "tab");
  EXPECT_EQ(list[0]["host"], "h29.example");
  EXPECT_EQ(list[1]["kind"], "tab");
  EXPECT_EQ(list[1]["host"], "news.example");
  EXPECT_EQ(list[2]["kind"], "bookmark");
  EXPECT_EQ(list[2]["url"], "https://www.news.example/today");
  EXPECT_EQ(list[3]["kind"], "history");
  EXPECT_EQ(list[3]["url"], "https://h29.example/") << "newest first";
  EXPECT_EQ(list[3]["host"], "h29.example");
  EXPECT_EQ(list[5]["url"], "https://h27.example/");
  EXPECT_EQ(list[6], (json{{"kind", "search"}, {"title", "EXAMPLE"}, {"url", "EXAMPLE"}, {"host", ""}}));
  EXPECT_EQ(suggestions("nothing like it").size(), 1u);
  EXPECT_TRUE(suggestions("   ").empty());
}

}  // namespace
}  // namespace mirevo::host::testing
