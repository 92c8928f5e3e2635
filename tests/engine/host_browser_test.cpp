// The host's browser on the real engine: page titles reach their tabs (and the trace log),
// and a tab moved into a new window keeps its live page.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>

#include "core/fs/files.h"
#include "engine_harness.h"
#include "host/browser.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "engine_browser.h"
#include "test_server.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

TEST(HostOnEngine, PageTitlesReachTheirTabsAndTheTrace) {
  TestServer server;
  server.add("/one", "<!doctype html><title>First page</title><p>one");
  server.add("/two", "<!doctype html><title>Second page</title><p>two");
  ::setenv("VX_TRACE", "1", 1);
  EngineBrowser e({server.url("/one"), server.url("/two")});
  const auto* w = e.browser->current();
  ASSERT_EQ(w->tabs.size(), 2u);
  const host::TabId first = w->tabs[0].id, second = w->tabs[1].id;
  EXPECT_TRUE(spinUntil([&] {
    return e.tab(first)->title == "First page" && e.tab(second)->title == "Second page" && !e.tab(first)->loading &&
           !e.tab(second)->loading;
  }));
  ::unsetenv("VX_TRACE");
  EXPECT_EQ(e.tab(first)->url, server.url("/one"));
  EXPECT_EQ(e.tab(first)->host, "127.0.0.1");
  // The window is named after the active tab.
  const std::string trace = fs::readFile(e.data.path() / "trace.log").value_or("");
  EXPECT_NE(trace.find("[vx] Title tab:" + std::to_string(first) + " title:First page\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("[vx] PageLoad tab:" + std::to_string(second) + " started:false url:" + server.url("/two")),
            std::string::npos);
  // Visits of web pages reach the history.
  EXPECT_EQ(e.browser->history().entries().size(), 2u);
}

TEST(HostOnEngine, ASecondLaunchOpensItsAddressesOnTheNextTick) {
  TestServer server;
  server.add("/handed", "<!doctype html><title>Handed over</title><p>from a second launch");
  EngineBrowser e({server.url("/handed")});
  const auto first = e.browser->current()->tabs[0].id;
  // What a second launch leaves in the inbox: one address per line.
  ASSERT_TRUE(fs::safeWrite(e.data.path() / "inbox" / "1-2.txt", server.url("/handed") + "?again\n"));
  e.browser->handle(host::ev::Tick{});
  ASSERT_EQ(e.browser->current()->tabs.size(), 2u);
  const auto second = e.browser->current()->tabs[1].id;
  EXPECT_EQ(e.browser->current()->active, second);
  EXPECT_TRUE(spinUntil([&] { return e.tab(first)->title == "Handed over" && e.tab(second)->title == "Handed over"; }));
  EXPECT_FALSE(std::filesystem::exists(e.data.path() / "inbox" / "1-2.txt"));
}

TEST(HostOnEngine, AMovedTabKeepsItsLivePage) {
  TestServer server;
  server.add("/stay", "<!doctype html><title>Stay</title><p>stay");
  server.add("/move", "<!doctype html><title>Move</title><p>move");
  EngineBrowser e({server.url("/stay"), server.url("/move")});
  const platform::WindowId source = e.browser->current()->id;
  const host::TabId moving = e.browser->current()->tabs[1].id;
  const host::TabId staying = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] {
    return e.tab(moving)->title == "Move" && !e.tab(moving)->loading && e.tab(staying)->title == "Stay";
  }));
  const platform::ViewId view = e.tab(moving)->view;
  // Something only this document knows.
  EXPECT_EQ(evaluate(view, "window.__mark = 'same document'; 1"), "1");
  const auto moveRequests = [&] {
    const auto all = server.requests();
    return std::count(all.begin(), all.end(), std::string("/move"));
  };
  const auto requestsBefore = moveRequests();

  e.browser->command("tabToWindow", {{"id", moving}});
  ASSERT_EQ(e.browser->windowCount(), 2u);
  const auto* target = e.browser->current();
  EXPECT_NE(target->id, source);
  ASSERT_EQ(target->tabs.size(), 1u);
  EXPECT_EQ(target->tabs[0].view, view);
  spinFor(500);
  EXPECT_EQ(evaluate(view, "window.__mark"), "\"same document\"");
  EXPECT_EQ(moveRequests(), requestsBefore) << "the page was not loaded again";
  EXPECT_EQ(e.browser->window(source)->tabs.size(), 1u);
  // The moved view lies on the stage of its new window.
  const platform::Size client = enginePlatform().clientSize(target->id);
  EXPECT_EQ(evaluate(view, "window.innerWidth"), std::to_string(int(client.w) - 10));
  EXPECT_EQ(evaluate(view, "window.innerHeight"), std::to_string(int(client.h) - 97));
  // Opening the drawer narrows the stage by the drawer's width.
  e.browser->command("drawer", {{"open", true}});
  EXPECT_TRUE(spinUntil([&] { return evaluate(view, "window.innerWidth") == std::to_string(int(client.w) - 375); }, 5000));
}

}  // namespace
