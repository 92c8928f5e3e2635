// The family DNS check on the real engine, with a resolver on 127.0.0.1: a host it filters
// is never contacted and its tab ends on the blocked page, a frame of it stays empty, and
// a resolver that does not answer lets the page through once its time is up.
#include <gtest/gtest.h>

#include "common/doh_server.h"
#include "core/origin/internal_origin.h"
#include "core/url/form.h"
#include "engine_browser.h"
#include "test_server.h"

using namespace mirevo;
using namespace mirevo::test;
using mirevo::testing::DohServer;

namespace {

std::string currentUrl(const EngineBrowser& e, host::TabId id) { return enginePlatform().currentUrl(e.tab(id)->view); }

}  // namespace

TEST(FamilyDnsOnEngine, AHostTheResolverFiltersIsNeverRequested) {
  DohServer doh;
  doh.resolve("localhost", "0.0.0.0");
  TestServer server;
  server.add("/secret", "<title>Should never load</title>");
  // "localhost" and "127.0.0.1" reach the same server; only the first is a name to ask about.
  EngineBrowser e({server.otherOriginUrl("/secret")}, {{"familyDnsCloudflareUrl", doh.endpoint()}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return origin::isInternal(currentUrl(e, id)); }));
  EXPECT_EQ(currentUrl(e, id), "mirevo://localhost/pages/blocked.html?u=" +
                                   url::formEncode(server.otherOriginUrl("/secret")) + "&c=dns");
  spinFor(300);
  EXPECT_FALSE(server.wasRequested("/secret"));
  ASSERT_EQ(doh.requestCount(), 1u);
  EXPECT_EQ(doh.requests()[0].name, "localhost");
  EXPECT_EQ(e.browser->stats().record()["blocked:dns"], 1);

  // Known now: a frame of that host on an allowed page stays empty and moves nothing.
  server.add("/frame", "<title>Frame</title>framed");
  server.add("/host", "<title>Host page</title><iframe src='" + server.otherOriginUrl("/frame") + "'></iframe>");
  e.browser->command("navigate", {{"input", server.url("/host")}});
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Host page" && !e.tab(id)->loading; }));
  spinFor(500);
  EXPECT_EQ(currentUrl(e, id), server.url("/host"));
  EXPECT_FALSE(server.wasRequested("/frame"));
  EXPECT_EQ(doh.requestCount(), 1u);
}

TEST(FamilyDnsOnEngine, AnAllowedHostLoadsAndASilentResolverLetsThePageThrough) {
  DohServer doh;
  TestServer server;
  server.add("/page", "<title>Allowed</title>fine");
  EngineBrowser e({server.otherOriginUrl("/page")}, {{"familyDnsCloudflareUrl", doh.endpoint()}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Allowed"; }));
  EXPECT_EQ(doh.requestCount(), 1u);

  DohServer silent;
  silent.setMode(DohServer::Mode::Silent);
  EngineBrowser quiet({server.otherOriginUrl("/page?late")}, {{"familyDnsCloudflareUrl", silent.endpoint()}});
  const host::TabId qid = quiet.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return quiet.tab(qid)->title == "Allowed"; }));
  EXPECT_EQ(silent.requestCount(), 1u);
  EXPECT_TRUE(server.wasRequested("/page?late"));
}
