// Blocked sites over plain HTTP, the way real sites are reached: by name, through the network
// (here the logging test proxy), where the engine sends no fetch-destination header. Every
// way into a blocked site must end on the blocked page (or nothing, for a frame or a pop-up)
// without a request, a lookup or a tunnel for the blocked host.
#include <gtest/gtest.h>

#include "core/origin/internal_origin.h"
#include "engine_browser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// The test proxy speaks no TLS, so the upgrade of plain-HTTP sites to HTTPS is off: the pages
// here are reached over plain HTTP, where the engine sends no fetch-destination header.
const nlohmann::json kPlainHttp = {{"warnInsecure", false}};

constexpr const char* kSchool = "http://www.riverside-school.org";
constexpr const char* kAdult = "pornhub.com";
constexpr const char* kGambling = "www.bet365.com";

std::string currentUrl(const EngineBrowser& e, host::TabId id) { return enginePlatform().currentUrl(e.tab(id)->view); }

bool onBlockedPage(const EngineBrowser& e, host::TabId id) {
  return currentUrl(e, id).rfind(std::string(origin::kInternalPrefix) + "pages/blocked.html", 0) == 0;
}

struct Way {
  const char* name;
  const char* page;  // the school page's body; the test clicks #go when there is one
};

const Way kWays[] = {
    {"link", "<title>School</title><a id=go href='http://www.bet365.com/'>go</a>"},
    {"script", "<title>School</title><script>setTimeout(() => location = 'http://www.bet365.com/', 50)</script>"},
    {"form", "<title>School</title><form action='http://www.bet365.com/bet' method=post><input name=a value=1>"
             "<button id=go>go</button></form>"},
    {"meta", "<title>School</title><meta http-equiv=refresh content='0; url=http://www.bet365.com/'>"},
    {"redirect", "<title>School</title><a id=go href='/go-out'>go</a>"},
};

}  // namespace

TEST(PlainHttpOnEngine, TypedBlockedAddressEndsOnTheBlockedPageUnrequested) {
  testProxy().clearLog();
  EngineBrowser e({"about:blank"});
  const host::TabId id = e.browser->current()->tabs[0].id;
  e.browser->command("navigate", {{"input", "http://pornhub.com/"}});
  ASSERT_TRUE(spinUntil([&] { return onBlockedPage(e, id); })) << currentUrl(e, id);
  spinFor(300);
  EXPECT_FALSE(testProxy().sawHost(kAdult));
}

TEST(PlainHttpOnEngine, EveryWayFromAPageToABlockedSiteIsRefused) {
  testProxy().addRedirect(std::string(kSchool) + "/go-out", "http://www.bet365.com/");
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    testProxy().clearLog();
    testProxy().add(std::string(kSchool) + "/" + way.name, way.page);
    EngineBrowser e({std::string(kSchool) + "/" + way.name}, kPlainHttp);
    const host::TabId id = e.browser->current()->tabs[0].id;
    ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "School" || onBlockedPage(e, id); }));
    evaluate(e.tab(id)->view, "document.getElementById('go') && document.getElementById('go').click(); 1");
    EXPECT_TRUE(spinUntil([&] { return onBlockedPage(e, id); })) << currentUrl(e, id);
    spinFor(300);
    EXPECT_FALSE(testProxy().sawHost(kGambling));
  }
}

TEST(PlainHttpOnEngine, BlockedFramesLoadNothingAndLeaveTheirTabAlone) {
  testProxy().clearLog();
  testProxy().add(std::string(kSchool) + "/frames",
                  "<title>Frames</title><iframe src='http://pornhub.com/'></iframe>"
                  "<iframe src='http://www.bet365.com/x'></iframe><iframe srcdoc=\"<a id=go target=_top "
                  "href='http://pornhub.com/'>go</a>\"></iframe>");
  EngineBrowser e({std::string(kSchool) + "/frames"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Frames" && !e.tab(id)->loading; }));
  spinFor(500);
  EXPECT_EQ(currentUrl(e, id), std::string(kSchool) + "/frames");
  EXPECT_FALSE(testProxy().sawHost(kAdult));
  EXPECT_FALSE(testProxy().sawHost(kGambling));
}

TEST(PlainHttpOnEngine, NoConnectionForABlockedStartAddressOrARefusedPopUp) {
  testProxy().clearLog();
  testProxy().add(std::string(kSchool) + "/popup",
                  "<title>Popup</title><a id=go target=_blank href='https://www.bet365.com/'>go</a>");
  EngineBrowser e({"pornhub.com", std::string(kSchool) + "/popup"}, kPlainHttp);
  const auto* w = e.browser->current();
  const host::TabId first = w->tabs[0].id, second = w->tabs[1].id;
  ASSERT_TRUE(spinUntil([&] { return onBlockedPage(e, first) && e.tab(second)->title == "Popup"; }));
  evaluate(e.tab(second)->view, "document.getElementById('go').click(); 1");
  spinFor(800);
  EXPECT_EQ(e.browser->current()->tabs.size(), 2u);
  EXPECT_FALSE(testProxy().sawHost(kAdult));
  EXPECT_FALSE(testProxy().sawHost(kGambling));
}

TEST(PlainHttpOnEngine, ConnectionHintsOfAPageNeverReachABlockedHost) {
  testProxy().clearLog();
  testProxy().add(std::string(kSchool) + "/hints",
                  "<link rel=preconnect href='https://pornhub.com'><link rel=preconnect href='http://www.bet365.com'>"
                  "<link rel=dns-prefetch href='//pornhub.com'><title>Hints</title>");
  EngineBrowser e({std::string(kSchool) + "/hints"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Hints" && !e.tab(id)->loading; }));
  spinFor(800);
  EXPECT_FALSE(testProxy().sawHost(kAdult));
  EXPECT_FALSE(testProxy().sawHost(kGambling));
}
