// The card window as the browser drives it: raising alerts (the setting, one card per key in
// 8 seconds, waiting for the page), the page's messages (ready, size, empty, open) and the
// window's place at the bottom-right of the work area.
#include "host_fixture.h"

namespace mirevo::host::testing {
namespace {

const std::string kPush = "window.VXNotify && VXNotify.push(";

class CardTest : public HostTest {
 protected:
  platform::ViewId cardView() const { return browser->notifyWindow().view(); }
  platform::WindowId cardWindow() const { return browser->notifyWindow().window(); }
  const platform::FakePlatform::Card& card() { return fake.cards.at(cardWindow()); }

  // A message of the card page, as its own scripts post it.
  void page(const json& message, std::string sender = "mirevo://localhost/ui/notify.html", bool mainFrame = true) {
    platform::WebMessage m;
    m.text = message.dump();
    m.senderUrl = std::move(sender);
    m.mainFrame = mainFrame;
    auto* v = fake.view(cardView());
    ASSERT_NE(v, nullptr);
    v->observer->onMessage(cardView(), m);
    fake.runPending();
  }
  // The push messages the page received, in order.
  std::vector<json> pushes() {
    std::vector<json> out;
    for (const auto& s : fake.view(cardView())->scripts) {
      if (s.rfind(kPush, 0) == 0) out.push_back(json::parse(s.substr(kPush.size(), s.size() - kPush.size() - 1)));
    }
    return out;
  }
  void raise(const std::string& key, const std::string& title = "T") {
    browser->raiseAlert({"info", title, "text", key, "", 0});
    fake.runPending();
  }
};

TEST_F(CardTest, TheWindowIsMadeHiddenWithItsPageAndAlertsWaitUntilThePageIsReady) {
  start();
  ASSERT_NE(cardWindow(), 0u);
  EXPECT_EQ(card().title, "Mirevo alerts");
  EXPECT_FALSE(card().shown);
  EXPECT_EQ(fake.view(cardView())->url, "mirevo://localhost/ui/notify.html");

  raise("a", "First");
  browser->raiseAlert({"caution", "Paused", "until **{time}**", "prot", "shield", 1'700'000'900'000.0});
  EXPECT_TRUE(pushes().empty()) << "nothing runs before the page is ready";
  EXPECT_EQ(browser->notifyWindow().queued(), 2u);

  page({{"kind", "ready"}});
  const auto p = pushes();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]["title"], "First");
  EXPECT_EQ(p[0]["time"], nullptr) << "no time is sent as null";
  EXPECT_EQ(p[1], (json{{"kind", "caution"}, {"title", "Paused"}, {"text", "until **{time}**"}, {"key", "prot"},
                        {"action", "shield"}, {"time", 1'700'000'900'000.0}, {"theme", "dark"}}));
  EXPECT_EQ(browser->notifyWindow().queued(), 0u);

  raise("b", "Now");
  EXPECT_EQ(pushes().size(), 3u) << "once ready, alerts run at once";
  EXPECT_EQ(browser->alertLog().alerts.size(), 3u) << "the log keeps every alert raised";
}

TEST_F(CardTest, OneCardPerKeyWithinEightSecondsAndNoneWhileDesktopAlertsAreOff) {
  start();
  page({{"kind", "ready"}});
  raise("dns-fallback");
  clock += 5000;
  raise("dns-fallback");
  EXPECT_EQ(pushes().size(), 1u) << "5 s later the same key is dropped";
  clock += 4000;
  raise("dns-fallback");
  EXPECT_EQ(pushes().size(), 2u) << "9 s after the first it shows again (the page replaces the card)";
  raise("");
  raise("");
  EXPECT_EQ(pushes().size(), 4u) << "alerts without a key are never taken for each other";

  send({{"cmd", "setSettings"}, {"patch", {{"desktopAlerts", false}, {"theme", "light"}}}});
  const auto shown = pushes().size();
  raise("other");
  EXPECT_EQ(pushes().size(), shown);
  EXPECT_EQ(browser->notifyWindow().queued(), 0u);
  send({{"cmd", "setSettings"}, {"patch", {{"desktopAlerts", true}}}});
  raise("other");
  ASSERT_EQ(pushes().size(), shown + 1) << "an alert not shown was not counted against its key";
  EXPECT_EQ(pushes().back()["theme"], "light");
}

TEST_F(CardTest, TheWindowFitsTheStackAtTheBottomRightOfTheWorkArea) {
  fake.workArea = platform::Rect{0, 32, 1920, 1018};  // a top panel of 32 px
  start();
  page({{"kind", "ready"}});
  struct Row {
    json h;
    double height;  // nothing placed when < 0
  };
  const Row rows[] = {{60, 60}, {60.6, 60.6}, {10, 40}, {2000, 900}, {"tall", -1}, {nullptr, -1}};
  for (const auto& r : rows) {
    const int before = card().shows;
    page({{"kind", "size"}, {"h", r.h}});
    if (r.height < 0) {
      EXPECT_EQ(card().shows, before) << r.h.dump() << ": a wrong type is ignored";
      continue;
    }
    EXPECT_TRUE(card().shown);
    EXPECT_EQ(card().size, (platform::Size{400, r.height})) << r.h.dump();
    ASSERT_TRUE(card().at);
    EXPECT_EQ(card().at->x, 1920 - 400 - 6);
    EXPECT_EQ(card().at->y, std::round(32 + 1018 - r.height - 6)) << r.h.dump();
    EXPECT_EQ(fake.view(cardView())->bounds, (platform::Rect{0, 0, 400, r.height}));
  }
  page({{"kind", "size"}});
  EXPECT_EQ(card().size.h, 40) << "a missing height counts as 0";
  page({{"kind", "empty"}});
  EXPECT_FALSE(card().shown);

  fake.workArea.reset();
  page({{"kind", "size"}, {"h", 80}});
  EXPECT_TRUE(card().shown) << "without a work area the window shows where it is";
  EXPECT_EQ(card().at->y, std::round(32 + 1018 - 40 - 6)) << "and is not moved";
}

TEST_F(CardTest, AClickBringsTheBrowserForwardAndOpensOnlySecureAddresses) {
  startShown();
  page({{"kind", "ready"}});
  const auto tabs = win().tabs.size();
  const int presented = fake.window(winId())->presented;

  page({{"kind", "open"}, {"action", "open:http://example.org/download"}});
  EXPECT_EQ(fake.window(winId())->presented, presented + 1);
  EXPECT_EQ(win().tabs.size(), tabs) << "a plain-HTTP address is not opened";

  page({{"kind", "open"}, {"action", "shield"}});
  EXPECT_EQ(chromeScripts(win(), "VXShell.openDrawer && VXShell.openDrawer('shield')").size(), 1u);

  page({{"kind", "open"}, {"action", "open:https://"}});
  EXPECT_EQ(win().tabs.size(), tabs);
  page({{"kind", "open"}, {"action", "open:https://example.org/download"}});
  ASSERT_EQ(win().tabs.size(), tabs + 1);
  EXPECT_EQ(win().activeTab()->url, "https://example.org/download");

  // Only the card page's own top document speaks for the window.
  const int before = fake.window(winId())->presented;
  page({{"kind", "open"}, {"action", "open:https://evil.example/"}}, "https://evil.example/");
  page({{"kind", "open"}, {"action", "open:https://evil.example/"}}, "mirevo://localhost/ui/notify.html", false);
  page({{"kind", "open"}, {"action", 5}});
  EXPECT_EQ(win().tabs.size(), tabs + 1);
  EXPECT_EQ(fake.window(winId())->presented, before + 1) << "only the last (well-formed) message brings it forward";
  for (const char* odd : {"not json", "[1]", R"({"kind":5})", R"({"kind":"unknown"})"}) {
    platform::WebMessage m;
    m.text = odd;
    m.senderUrl = "mirevo://localhost/ui/notify.html";
    fake.view(cardView())->observer->onMessage(cardView(), m);
    fake.runPending();
  }
  EXPECT_EQ(fake.window(winId())->presented, before + 1);
}

TEST_F(CardTest, WithoutAWindowAlertsAreDroppedAndTheLastBrowserWindowTakesTheCardsAlong) {
  fake.cardWindowsFail = true;
  start();
  EXPECT_EQ(cardWindow(), 0u);
  raise("a");
  EXPECT_EQ(browser->notifyWindow().queued(), 0u);
  EXPECT_EQ(browser->alertLog().alerts.size(), 1u);
  browser.reset();

  fake.cardWindowsFail = false;
  start();
  const auto id = cardWindow();
  ASSERT_NE(id, 0u);
  send({{"cmd", "win"}, {"action", "close"}});
  EXPECT_TRUE(exited);
  EXPECT_EQ(fake.cards.count(id), 0u) << "the card window ends with the last browser window";
  EXPECT_EQ(browser->notifyWindow().window(), 0u);
}

}  // namespace
}  // namespace mirevo::host::testing
