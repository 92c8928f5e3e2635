// The navigation filter on the real engine: a refused address never reaches the network and
// its tab ends on the blocked page; a refused frame never moves its tab; a search is
// rewritten to its strict form before it is sent.
#include <gtest/gtest.h>

#include "core/origin/internal_origin.h"
#include "core/url/form.h"
#include "engine_browser.h"
#include "test_server.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

std::string currentUrl(const EngineBrowser& e, host::TabId id) { return enginePlatform().currentUrl(e.tab(id)->view); }

}  // namespace

TEST(ProtectionOnEngine, ABlockedHostIsNeverRequestedAndItsTabShowsTheBlockedPage) {
  TestServer server;
  server.add("/secret", "<title>Should never load</title>");
  // "localhost" and "127.0.0.1" reach the same server; only the first is refused.
  EngineBrowser e({server.otherOriginUrl("/secret")}, {{"customBlock", {"localhost"}}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return origin::isInternal(currentUrl(e, id)); }));
  EXPECT_EQ(currentUrl(e, id), "mirevo://localhost/pages/blocked.html?u=" +
                                   url::formEncode(server.otherOriginUrl("/secret")) + "&c=custom");
  spinFor(300);
  EXPECT_FALSE(server.wasRequested("/secret"));
  EXPECT_EQ(e.browser->stats().record()["blocked:custom"], 1);

  // A link that leads there from an allowed page is refused the same way.
  server.add("/start", "<title>Start</title><a id=go href='" + server.otherOriginUrl("/secret?via=link") + "'>go</a>");
  e.browser->command("navigate", {{"input", server.url("/start")}});
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Start"; }));
  evaluate(e.tab(id)->view, "document.getElementById('go').click(); 1");
  ASSERT_TRUE(spinUntil([&] { return origin::isInternal(currentUrl(e, id)); }));
  EXPECT_FALSE(server.wasRequested("/secret"));
}

TEST(ProtectionOnEngine, ARefusedFrameNeverMovesItsTab) {
  TestServer server;
  server.add("/frame", "<title>Frame</title>framed");
  server.add("/host", "<title>Host page</title><iframe src='" + server.otherOriginUrl("/frame") + "'></iframe>");
  EngineBrowser e({server.url("/host")}, {{"customBlock", {"localhost"}}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Host page" && !e.tab(id)->loading; }));
  spinFor(500);
  EXPECT_EQ(currentUrl(e, id), server.url("/host"));
  EXPECT_FALSE(server.wasRequested("/frame"));
  EXPECT_EQ(e.browser->stats().record().value("blocked", 0), 0);
}

TEST(ProtectionOnEngine, ASearchIsRewrittenToItsStrictFormBeforeItIsSent) {
  EngineBrowser e({"https://www.google.com/search?q=kittens"});
  const host::TabId id = e.browser->current()->tabs[0].id;
  // No network is needed: the strict address is what the tab goes on to load.
  EXPECT_TRUE(spinUntil([&] { return currentUrl(e, id) == "https://www.google.com/search?q=kittens&safe=active"; }));
}
