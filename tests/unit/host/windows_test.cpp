// Windows and tabs: start-up, moving tabs between windows, closing, focus and visibility.
#include "unit/host/host_fixture.h"

#include "core/stores/session.h"
#include "host/pages.h"

namespace mirevo::host::testing {
namespace {

TEST_F(HostTest, StartOpensTheChromeAndTheNewTabPageHiddenBehindTheSplash) {
  start();
  ASSERT_EQ(browser->windowCount(), 1u);
  EXPECT_EQ(chromeOf(win()).url, std::string(kShellPage));
  ASSERT_EQ(win().tabs.size(), 1u);
  EXPECT_EQ(viewOf(win().active).url, std::string(kNewTabPage));
  // The splash covers the page until the chrome closes it.
  EXPECT_FALSE(viewOf(win().active).visible);
  send({{"cmd", "overlay"}, {"open", false}});
  EXPECT_TRUE(viewOf(win().active).visible);
  // The first pass pushed a snapshot.
  EXPECT_FALSE(lastSnapshot(win()).is_null());
}

TEST_F(HostTest, FirstTabsComeFromTheCommandLineBeforeTheSession) {
  stores::saveSession(dir.path(), {"https://saved.example/"});
  start({"example.org", "what is 2+2"});
  ASSERT_EQ(win().tabs.size(), 2u);
  EXPECT_EQ(viewOf(win().tabs[0].id).url, "https://example.org");
  EXPECT_EQ(viewOf(win().tabs[1].id).url, "https://www.google.com/search?q=what+is+2%2B2&safe=active");
  EXPECT_EQ(win().active, win().tabs[0].id);
}

TEST_F(HostTest, SessionRestoreMarksPinnedTabsAndPutsThemFirst) {
  stores::saveSession(dir.path(), {"https://a.example/", "https://b.example/"});
  start({}, {{"pinnedTabs", {"https://b.example/"}}});
  ASSERT_EQ(win().tabs.size(), 2u);
  EXPECT_EQ(win().tabs[0].url, "https://b.example/");
  EXPECT_TRUE(win().tabs[0].pinned);
  EXPECT_FALSE(win().tabs[1].pinned);
  EXPECT_EQ(tab(win().active).url, "https://a.example/");
}

TEST_F(HostTest, EmptySessionOpensTheNewTabPage) {
  stores::saveSession(dir.path(), {});
  start();
  ASSERT_EQ(win().tabs.size(), 1u);
  EXPECT_EQ(win().tabs[0].url, std::string(kNewTabPage));
}

TEST_F(HostTest, MovingTheActiveTabActivatesItsNeighbourAndKeepsTheLiveView) {
  struct Case {
    int moved;        // index of the tab moved out of three
    int activeAfter;  // index (among the original three) active in the source afterwards
  };
  for (const Case c : {Case{1, 2}, Case{2, 1}, Case{0, 1}}) {
    browser.reset();  // each case starts a fresh browser on the same fake engine
    startShown({"a.example", "b.example", "c.example"});
    const auto ids = tabIds();
    send({{"cmd", "activate"}, {"id", ids[c.moved]}});
    const platform::ViewId view = win().tab(ids[c.moved])->view;
    const platform::WindowId source = winId();
    const std::size_t loadsBefore = fake.view(view)->loads.size();
    send({{"cmd", "tabToWindow"}, {"id", ids[c.moved]}});

    ASSERT_EQ(browser->windowCount(), 2u);
    EXPECT_NE(winId(), source) << "the new window becomes current";
    ASSERT_EQ(win().tabs.size(), 1u);
    EXPECT_EQ(win().tabs[0].id, ids[c.moved]);
    EXPECT_EQ(win().tabs[0].view, view) << "the same live web view";
    EXPECT_EQ(fake.view(view)->window, winId());
    EXPECT_EQ(fake.view(view)->loads.size(), loadsBefore) << "not reloaded";
    EXPECT_EQ(chromeOf(win()).url, std::string(kShellWindowPage));
    const Window* src = browser->window(source);
    ASSERT_EQ(src->tabs.size(), 2u);
    EXPECT_EQ(src->active, ids[c.activeAfter]) << "moved index " << c.moved;
    // The source learnt of the move at once.
    EXPECT_EQ(lastSnapshot(*src)["tabs"].size(), 2u);
  }
}

TEST_F(HostTest, MovingTheOnlyTabDoesNothing) {
  startShown();
  send({{"cmd", "tabToWindow"}});
  EXPECT_EQ(browser->windowCount(), 1u);
  EXPECT_EQ(win().tabs.size(), 1u);
}

TEST_F(HostTest, NewWindowsCascadeAndDraggedTabsFollowThePointer) {
  startShown({"a.example", "b.example"});
  const platform::WindowId first = winId();
  fake.window(first)->position = platform::Point{200, 100};
  fake.window(first)->client = {900, 700};
  send({{"cmd", "newWindow"}});
  ASSERT_EQ(browser->windowCount(), 2u);
  EXPECT_EQ(fake.window(winId())->spec.position->x, 236);
  EXPECT_EQ(fake.window(winId())->spec.size, (platform::Size{900, 700}));
  EXPECT_EQ(viewOf(win().active).url, std::string(kNewTabPage));

  fake.pointerPos = platform::Point{500, 400};
  browser->handle(ev::ShellIpc{first, json({{"cmd", "tabToWindow"}, {"drag", true}}).dump()});
  fake.runPending();
  ASSERT_EQ(browser->windowCount(), 3u);
  const auto& dragged = *fake.window(winId());
  EXPECT_EQ(dragged.spec.position->x, 350);
  EXPECT_EQ(dragged.spec.position->y, 380);
  EXPECT_EQ(dragged.calls.back(), "continueDrag");
}

TEST_F(HostTest, ClosingTheLastTabOfOneOfTwoWindowsClosesThatWindow) {
  startShown();
  const platform::WindowId first = winId();
  send({{"cmd", "newWindow"}});
  const platform::WindowId second = winId();
  ASSERT_NE(first, second);
  send({{"cmd", "closeTab"}});
  EXPECT_EQ(browser->windowCount(), 1u);
  EXPECT_EQ(winId(), first);
  EXPECT_EQ(fake.window(second), nullptr);
  EXPECT_EQ(fake.window(first)->presented, 1);
  // Closing the last tab of the only window leaves a new-tab page.
  send({{"cmd", "closeTab"}});
  EXPECT_EQ(browser->windowCount(), 1u);
  ASSERT_EQ(win().tabs.size(), 1u);
  EXPECT_EQ(viewOf(win().active).url, std::string(kNewTabPage));
  EXPECT_FALSE(exited);
}

TEST_F(HostTest, ClosingWindowsKeepsTheRightWindowCurrent) {
  startShown();
  const platform::WindowId a = winId();
  send({{"cmd", "newWindow"}});
  const platform::WindowId b = winId();
  send({{"cmd", "newWindow"}});
  const platform::WindowId c = winId();
  fake.window(a)->observer->onWindowFocused(a);
  fake.window(b)->observer->onWindowFocused(b);
  fake.window(c)->observer->onWindowFocused(c);

  // A background window closes: the current one stays current.
  fake.window(a)->observer->onWindowCloseRequested(a);
  EXPECT_EQ(winId(), c);
  EXPECT_EQ(browser->windowCount(), 2u);
  // The current one closes: the window focused before it becomes current.
  fake.window(c)->observer->onWindowCloseRequested(c);
  EXPECT_EQ(winId(), b);
  // The last one closes: the stores are saved and the loop ends, the window left standing.
  newTab("https://kept.example/");
  fake.window(b)->observer->onWindowCloseRequested(b);
  EXPECT_TRUE(exited);
  EXPECT_NE(fake.window(b), nullptr);
  EXPECT_EQ(stores::loadSession(dir.path()), (std::vector<std::string>{"https://kept.example/"}));
}

TEST_F(HostTest, ATitleInABackgroundWindowPushesThatWindowAndKeepsFocus) {
  startShown();
  const platform::WindowId a = winId();
  const TabId inA = win().active;
  send({{"cmd", "newWindow"}});
  const platform::WindowId b = winId();
  fake.window(b)->observer->onWindowFocused(b);
  const Window* wa = browser->window(a);
  const std::size_t pushesA = chromeScripts(*wa, "window.VXShell && VXShell.update(").size();
  const std::size_t pushesB = chromeScripts(win(), "window.VXShell && VXShell.update(").size();

  event(ev::Title{inA, "Background page"});
  EXPECT_EQ(winId(), b) << "the focused window is current again";
  wa = browser->window(a);
  EXPECT_EQ(chromeScripts(*wa, "window.VXShell && VXShell.update(").size(), pushesA + 1);
  EXPECT_EQ(chromeScripts(win(), "window.VXShell && VXShell.update(").size(), pushesB);
  EXPECT_EQ(lastSnapshot(*wa)["tabs"][0]["title"], "Background page");
  EXPECT_EQ(fake.window(a)->title, "Background page \u2014 Mirevo");
}

TEST_F(HostTest, VisibilityFollowsThePinPromptAndOverlays) {
  startShown({"a.example", "b.example"});
  const auto ids = tabIds();
  EXPECT_TRUE(viewOf(ids[0]).visible);
  EXPECT_FALSE(viewOf(ids[1]).visible);
  send({{"cmd", "overlay"}, {"open", true}});
  EXPECT_FALSE(viewOf(ids[0]).visible);
  send({{"cmd", "overlay"}, {"open", false}});
  EXPECT_TRUE(viewOf(ids[0]).visible);
  EXPECT_EQ(fake.focusedView, win().tab(ids[0])->view);
  send({{"cmd", "activate"}, {"id", ids[1]}});
  EXPECT_FALSE(viewOf(ids[0]).visible);
  EXPECT_TRUE(viewOf(ids[1]).visible);
}

TEST_F(HostTest, PageFullscreenIsLeftWhenAnotherTabIsActivated) {
  startShown({"a.example", "b.example"});
  const auto ids = tabIds();
  event(ev::Fullscreen{ids[1], true});
  EXPECT_FALSE(win().pageFullscreen) << "a background tab cannot go fullscreen";
  event(ev::Fullscreen{ids[0], true});
  EXPECT_TRUE(win().pageFullscreen);
  EXPECT_TRUE(fake.window(winId())->fullscreen);
  EXPECT_EQ(viewOf(ids[0]).bounds, (platform::Rect{0, 0, 1280, 820}));
  send({{"cmd", "activate"}, {"id", ids[1]}});
  EXPECT_FALSE(win().pageFullscreen);
  EXPECT_FALSE(fake.window(winId())->fullscreen);
  EXPECT_EQ(viewOf(ids[0]).scripts.back(), "document.fullscreenElement && document.exitFullscreen().catch(() => {})");
  EXPECT_EQ(viewOf(ids[1]).bounds, (platform::Rect{5, 92, 1270, 723}));
}

TEST_F(HostTest, ResizeLaysOutAndPushesAtOnce) {
  startShown();
  const std::size_t pushes = chromeScripts(win(), "window.VXShell && VXShell.update(").size();
  send({{"cmd", "drawer"}, {"open", true}});
  fake.resize(winId(), {1000, 600});
  EXPECT_EQ(viewOf(win().active).bounds, (platform::Rect{5, 92, 625, 503}));
  EXPECT_EQ(chromeOf(win()).bounds, (platform::Rect{0, 0, 1000, 600}));
  EXPECT_GE(chromeScripts(win(), "window.VXShell && VXShell.update(").size(), pushes + 2);
}

TEST_F(HostTest, ATabThatCannotBeCreatedChangesNothing) {
  startShown();
  fake.failNextViews = 1;
  send({{"cmd", "newTab"}});
  EXPECT_EQ(win().tabs.size(), 1u);
}

TEST_F(HostTest, ChromeMessagesFromOtherDocumentsAreDropped) {
  startShown();
  auto* observer = chromeOf(win()).observer;
  observer->onMessage(win().chrome, {R"({"cmd":"newTab"})", "https://evil.example/", true});
  fake.runPending();
  EXPECT_EQ(win().tabs.size(), 1u);
  observer->onMessage(win().chrome, {R"({"cmd":"newTab"})", "mirevo://localhost/ui/shell.html", true});
  fake.runPending();
  EXPECT_EQ(win().tabs.size(), 2u);
  EXPECT_EQ(observer->onNavigationStarting(win().chrome, {1, "https://evil.example/", false, true}),
            platform::NavigationVerdict::Cancel);
}

}  // namespace
}  // namespace mirevo::host::testing
