// Every request of a page on the real engine, reached by name through the logging test
// proxy: ad pictures, scripts, frames and fetches never leave the browser and are counted,
// an ad pop-up opens nothing, video sites get the restricted-mode header, every request gets
// the privacy signal, and a frame whose address carries a blocked site never loads.
#include <gtest/gtest.h>

#include "engine_browser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

constexpr const char* kSchool = "http://www.riverside-school.org";
// The test proxy speaks no TLS, so the upgrade of plain-HTTP sites to HTTPS is off.
const nlohmann::json kPlainHttp = {{"warnInsecure", false}};

bool sawPath(const std::string& prefix) { return !testProxy().requestsFor(prefix).empty(); }

}  // namespace

TEST(RequestHooksOnEngine, AdsOfAPageNeverLeaveTheBrowserAndAreCounted) {
  testProxy().clearLog();
  testProxy().add(std::string(kSchool) + "/logo.png", "GIF89a", "image/gif");
  testProxy().add(std::string(kSchool) + "/ads",
                  "<title>Ads</title>"
                  "<img src='http://ad.doubleclick.net/ddm/ad.gif'>"
                  "<img src='/logo.png'>"
                  "<script src='http://pagead2.googlesyndication.com/pagead/show_ads.js'></script>"
                  "<iframe src='http://securepubads.g.doubleclick.net/frame'></iframe>"
                  "<script>fetch('http://www.google-analytics.com/collect?v=1').catch(() => {});"
                  "fetch('http://cdn.example-cdn.net/adsbygoogle/slot.js').catch(() => {});</script>"
                  "<a id=popup target=_blank href='http://ad.doubleclick.net/click'>ad</a>");
  EngineBrowser e({std::string(kSchool) + "/ads"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Ads" && !e.tab(id)->loading; }));
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->ads >= 5; })) << e.tab(id)->ads;
  EXPECT_TRUE(sawPath(std::string(kSchool) + "/logo.png")) << "the page's own picture loads";
  for (const char* host : {"ad.doubleclick.net", "pagead2.googlesyndication.com", "securepubads.g.doubleclick.net",
                           "www.google-analytics.com", "cdn.example-cdn.net"}) {
    EXPECT_FALSE(testProxy().sawHost(host)) << host;
  }
  const auto before = e.browser->stats().record().value("adsBlocked", 0);
  EXPECT_GE(before, 5);

  // A pop-up to an ad host opens nothing and is counted.
  evaluate(e.tab(id)->view, "document.getElementById('popup').click(); 1");
  ASSERT_TRUE(spinUntil([&] { return e.browser->stats().record().value("adsBlocked", 0) > before; }));
  EXPECT_EQ(e.browser->current()->tabs.size(), 1u);
  EXPECT_FALSE(testProxy().sawHost("ad.doubleclick.net"));
}

TEST(RequestHooksOnEngine, VideoSitesGetRestrictedModeAndEveryRequestThePrivacySignal) {
  testProxy().clearLog();
  testProxy().add("http://www.youtube.com/watch", "<title>Video</title><img src='/thumb.png'>");
  testProxy().add("http://www.youtube.com/thumb.png", "GIF89a", "image/gif");
  EngineBrowser e({"http://www.youtube.com/watch?v=1"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Video" && !e.tab(id)->loading; }));
  ASSERT_TRUE(spinUntil([&] { return sawPath("http://www.youtube.com/thumb.png"); }));
  for (const auto& r : testProxy().requestsFor("http://www.youtube.com/")) {
    EXPECT_EQ(r.headers.count("youtube-restrict") ? r.headers.at("youtube-restrict") : "", "Moderate") << r.target;
    EXPECT_EQ(r.headers.count("sec-gpc") ? r.headers.at("sec-gpc") : "", "1") << r.target;
  }
}

TEST(RequestHooksOnEngine, AFrameWhoseAddressCarriesABlockedSiteNeverLoads) {
  testProxy().clearLog();
  testProxy().add("http://translate.example-tools.org/translate", "<title>translated</title>");
  testProxy().add("http://archive.example-tools.org/web/2020/www.bbc.co.uk/news", "<title>archived</title>");
  testProxy().add(std::string(kSchool) + "/carried",
                  "<title>Carried</title>"
                  "<iframe src='http://translate.example-tools.org/translate?u=https%3A%2F%2Fwww.pornhub.com%2F'></iframe>"
                  "<iframe src='http://archive.example-tools.org/web/2020/www.bbc.co.uk/news'></iframe>");
  EngineBrowser e({std::string(kSchool) + "/carried"}, kPlainHttp);
  const host::TabId id = e.browser->current()->tabs[0].id;
  ASSERT_TRUE(spinUntil([&] { return e.tab(id)->title == "Carried" && !e.tab(id)->loading; }));
  ASSERT_TRUE(spinUntil([&] { return sawPath("http://archive.example-tools.org/web/2020/www.bbc.co.uk/news"); }))
      << "a frame carrying an allowed site loads";
  spinFor(500);
  EXPECT_FALSE(testProxy().sawHost("translate.example-tools.org"));
  EXPECT_FALSE(testProxy().sawHost("www.pornhub.com"));
  EXPECT_EQ(enginePlatform().currentUrl(e.tab(id)->view), std::string(kSchool) + "/carried");
}
