// The developer tools dock on the fake platform: opening, docking under the active tab,
// switching tabs, resizing, closing by hand, fullscreen and the PIN lock.
#include "host_fixture.h"

namespace mirevo::host::testing {
namespace {

class DevtoolsDockTest : public HostTest {
 protected:
  std::vector<std::string> headers() { return chromeScripts(win(), "window.VXShell && VXShell.devbar && VXShell.devbar("); }
  json lastHeader() {
    auto all = headers();
    if (all.empty()) return "none";
    const std::string prefix = "window.VXShell && VXShell.devbar && VXShell.devbar(";
    return json::parse(all.back().substr(prefix.size(), all.back().size() - prefix.size() - 1));
  }
  platform::FakePlatform::View& active() { return viewOf(win().active); }
};

TEST_F(DevtoolsDockTest, OpensDockedUnderTheActiveTab) {
  startShown();
  fake.resize(winId(), {1000, 800});
  const TabId a = win().active;
  send({{"cmd", "devtools"}});
  ASSERT_TRUE(active().devtoolsOpen);
  ASSERT_TRUE(win().dock.count(a));
  // Tab bounds leave room for the 30-pixel header and the default 328-pixel dock.
  const platform::Rect tab = active().bounds;
  EXPECT_EQ(tab.y + tab.h + 30 + 328, 800 - 5);
  ASSERT_TRUE(active().devtoolsBounds);
  EXPECT_EQ(*active().devtoolsBounds, (platform::Rect{tab.x, tab.y + tab.h + 30, tab.w, 328}));
  EXPECT_EQ(lastHeader(), (json{{"x", tab.x}, {"y", tab.y + tab.h}, {"w", tab.w}, {"h", 30}, {"title", win().activeTab()->title}}));

  // Another tab takes the whole stage and hides A's tools; switching back shows them again.
  const TabId b = newTab("https://b.example/");
  EXPECT_FALSE(active().devtoolsOpen);
  EXPECT_FALSE(viewOf(a).devtoolsBounds);
  EXPECT_EQ(lastHeader(), nullptr);
  EXPECT_EQ(active().bounds.y + active().bounds.h, 800 - 5);
  send({{"cmd", "activate"}, {"id", a}});
  EXPECT_TRUE(viewOf(a).devtoolsBounds);
  EXPECT_TRUE(lastHeader().is_object());
  (void)b;

  // The same header is not sent twice.
  const auto sent = headers().size();
  send({{"cmd", "drawer"}, {"open", false}});
  EXPECT_EQ(headers().size(), sent);
}

TEST_F(DevtoolsDockTest, ResizeIsClampedAndLeavesTheLastPixels) {
  startShown();
  fake.resize(winId(), {1000, 800});
  send({{"cmd", "devtools"}});
  for (auto [asked, stored] : std::vector<std::pair<double, double>>{{100, 140}, {5000, 4000}, {200, 200}}) {
    send({{"cmd", "devtoolsResize"}, {"h", asked}});
    EXPECT_EQ(browser->dockHeight(), stored) << asked;
  }
  // A dock taller than the stage allows keeps 190 pixels for the page.
  send({{"cmd", "devtoolsResize"}, {"h", 4000}});
  const platform::Rect tab = active().bounds;
  const platform::Rect tools = *active().devtoolsBounds;
  EXPECT_GE(tab.h, 50);
  EXPECT_EQ(tools.y + tools.h, 800 - 5);
}

TEST_F(DevtoolsDockTest, ClosedByCommandByHandAndByFullscreen) {
  startShown();
  const TabId a = win().active;
  send({{"cmd", "devtools"}});
  send({{"cmd", "devtools"}});  // a second press closes them
  EXPECT_FALSE(active().devtoolsOpen);
  EXPECT_FALSE(win().dock.count(a));
  EXPECT_EQ(lastHeader(), nullptr);

  send({{"cmd", "devtools"}});
  event(ev::Fullscreen{a, true});
  EXPECT_FALSE(active().devtoolsBounds);
  EXPECT_EQ(lastHeader(), nullptr);
  event(ev::Fullscreen{a, false});
  EXPECT_TRUE(active().devtoolsBounds);

  // Closed with their own button: gone from the dock at the next tick, the tab regains the stage.
  fake.userClosesDevtools(win().tab(a)->view);
  tick();
  EXPECT_FALSE(win().dock.count(a));
  EXPECT_EQ(active().bounds.y + active().bounds.h, fake.clientSize(winId()).h - 5);

  send({{"cmd", "devtools"}});
  send({{"cmd", "devtoolsClose"}});
  EXPECT_FALSE(active().devtoolsOpen);
}

TEST_F(DevtoolsDockTest, ClosedWhenThePinLockEngagesAndHeldWhileLocked) {
  setPin("1234");
  startShown();
  const TabId a = win().active;
  // Locked: opening waits for the PIN.
  send({{"cmd", "devtools"}});
  EXPECT_FALSE(active().devtoolsOpen);
  EXPECT_TRUE(win().pinPrompt);
  send({{"cmd", "unlock"}, {"pin", "1234"}});
  EXPECT_TRUE(active().devtoolsOpen);
  EXPECT_TRUE(win().dock.count(a));
  // The unlock window runs out: the next tick closes the tools and forbids them.
  clock += 600'000;
  tick();
  EXPECT_FALSE(active().devtoolsOpen);
  EXPECT_FALSE(win().dock.count(a));
  EXPECT_FALSE(active().devtoolsAllowed);
}

TEST_F(DevtoolsDockTest, ToolsOpenedFromThePageDockToo) {
  startShown();
  const TabId a = win().active;
  fake.setDevtoolsAllowed(win().tab(a)->view, true);
  fake.openDevtools(win().tab(a)->view);  // the page's own "Inspect Element"
  fake.runPending();
  EXPECT_TRUE(win().dock.count(a));
  EXPECT_TRUE(active().devtoolsBounds);
}

}  // namespace
}  // namespace mirevo::host::testing
