#include <gtest/gtest.h>

#include "core/adblock/ad_rules.h"
#include "core/assets/asset_tree.h"
#include "core/settings/settings_store.h"
#include "core/webproc/request_policy.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;
using webproc::RequestPolicy;

namespace {

RequestPolicy readyPolicy(nlohmann::json patch = nlohmann::json::object()) {
  RequestPolicy p;
  p.apply(webproc::kStateRules, nlohmann::json{{"base", assets::text("data/blocklists.json")},
                                               {"extra", assets::text("data/blocklists-extra.json")}}
                                    .dump());
  auto record = settings::recordFromText(std::nullopt);
  record.update(patch);
  p.apply(webproc::kStateSettings, record.dump());
  p.apply(webproc::kStateAdRules, nlohmann::json(adblock::shippedAdRuleText()).dump());
  return p;
}

adblock::RequestFacts facts(const char* url, const char* dest, const char* accept, const char* page,
                            const char* method = "GET") {
  adblock::RequestFacts f;
  f.url = url;
  f.secFetchDest = dest;
  f.accept = accept;
  f.pageUrl = page;
  f.method = method;
  return f;
}

constexpr const char* kHtml = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kImage = "image/webp,image/png,image/svg+xml,image/*;q=0.8,*/*;q=0.5";

bool hasReport(const webproc::RequestVerdict& v, std::string_view name) {
  for (const auto& r : v.reports) {
    if (r.name == name) return true;
  }
  return false;
}

}  // namespace

TEST(RequestPolicy, RequestsOfAPageTable) {
  const auto p = readyPolicy();
  protect::LinkMemo memo;
  struct Case {
    adblock::RequestFacts f;
    bool cancel;
    const char* report;  // nullptr = none
  } cases[] = {
      // Ads of a page, with and without the fetch-destination header, and in frames.
      {facts("https://ad.doubleclick.net/x.gif", "image", kImage, "https://news.example/"), true, "ads.blocked"},
      {facts("http://ad.doubleclick.net/x.gif", "", kImage, "http://news.example/"), true, "ads.blocked"},
      {facts("http://ad.doubleclick.net/frame", "", kHtml, "http://news.example/"), true, "ads.blocked"},
      {facts("http://cdn.example-cdn.net/adsbygoogle/x.js", "", "*/*", "http://news.example/"), true, "ads.blocked"},
      // First-party pictures and ordinary ones load.
      {facts("http://img.news.example/adsbygoogle/x.png", "", kImage, "http://news.example/"), false, nullptr},
      {facts("http://cdn.example-cdn.net/cat.png", "", kImage, "http://news.example/"), false, nullptr},
      // Top documents get the navigation check; a plain-HTTP one is known by the page's address.
      {facts("http://www.pornhub.com/", "", kHtml, "http://www.pornhub.com/"), true, "nav.blocked"},
      {facts("https://en.wikipedia.org/wiki/Cat", "", kHtml, "https://en.wikipedia.org/wiki/Cat"), false, nullptr},
      // A plain-HTTP page is sent to HTTPS first (the user did not allow it over HTTP).
      {facts("http://en.wikipedia.org/wiki/Cat", "", kHtml, "http://en.wikipedia.org/wiki/Cat"), true, "nav.load"},
      // A frame of a blocked site is refused quietly.
      {facts("http://www.pornhub.com/embed", "", kHtml, "http://news.example/"), true, nullptr},
      // The browser's own pages are never touched.
      {facts("mirevo://localhost/pages/newtab.html", "document", kHtml, ""), false, nullptr},
  };
  for (const auto& c : cases) {
    const auto v = p.decide(c.f, platform::canonicalUrlParser(), memo, 0);
    EXPECT_EQ(v.cancel, c.cancel) << c.f.url;
    EXPECT_EQ(c.report ? hasReport(v, c.report) : v.reports.empty(), true) << c.f.url;
  }
}

TEST(RequestPolicy, AdsAllowedOnASiteTheUserChoseOrWithAdBlockingOff) {
  protect::LinkMemo memo;
  const auto ad = facts("http://ad.doubleclick.net/x.gif", "", kImage, "http://www.news.example/");
  EXPECT_FALSE(readyPolicy({{"adAllowSites", {"news.example"}}}).decide(ad, platform::canonicalUrlParser(), memo, 0).cancel);
  EXPECT_FALSE(readyPolicy({{"blockAds", false}}).decide(ad, platform::canonicalUrlParser(), memo, 0).cancel);
}

TEST(RequestPolicy, HeadersOnEveryRequestBlockedOrNot) {
  protect::LinkMemo memo;
  const auto video = facts("https://www.youtube.com/watch?v=1", "document", kHtml, "https://www.youtube.com/watch?v=1");
  auto v = readyPolicy().decide(video, platform::canonicalUrlParser(), memo, 0);
  EXPECT_EQ(v.headers, (std::vector<std::pair<std::string, std::string>>{{"YouTube-Restrict", "Moderate"},
                                                                         {"Sec-GPC", "1"}}));
  v = readyPolicy({{"safeSearch", false}, {"trackerProtection", "balanced"}})
          .decide(video, platform::canonicalUrlParser(), memo, 0);
  EXPECT_TRUE(v.headers.empty());
}

TEST(RequestPolicy, AFramesTrackingTagsAreTakenOffOncePerTenSeconds) {
  const auto p = readyPolicy({{"cleanLinks", true}});
  protect::LinkMemo memo;
  const auto frame = facts("https://video.example/embed?id=3&utm_source=x&fbclid=y", "iframe", kHtml,
                           "https://news.example/");
  auto v = p.decide(frame, platform::canonicalUrlParser(), memo, 1000);
  ASSERT_TRUE(v.newUrl);
  EXPECT_EQ(*v.newUrl, "https://video.example/embed?id=3");
  EXPECT_TRUE(hasReport(v, "stat"));
  EXPECT_FALSE(p.decide(frame, platform::canonicalUrlParser(), memo, 2000).newUrl);
  EXPECT_FALSE(p.decide(facts("https://video.example/embed?id=3&utm_source=x", "iframe", kHtml, "https://news.example/",
                              "POST"),
                        platform::canonicalUrlParser(), memo, 20000)
                   .newUrl)
      << "only GET requests are redirected";
}

TEST(RequestPolicy, FamilyDnsRefusalsSendTheTabToTheBlockedPageAndEmptyFrames) {
  auto p = readyPolicy();
  p.apply(webproc::kStateDnsBlocked, R"(["unsafe.example"])");
  protect::LinkMemo memo;
  const auto top = p.decide(facts("https://www.unsafe.example/", "", kHtml, "https://www.unsafe.example/"),
                            platform::canonicalUrlParser(), memo, 0);
  ASSERT_TRUE(top.cancel);
  ASSERT_EQ(top.reports.size(), 1u);
  EXPECT_EQ(top.reports[0].body["category"], "dns");
  const auto frame = p.decide(facts("https://unsafe.example/x", "iframe", kHtml, "https://news.example/"),
                              platform::canonicalUrlParser(), memo, 0);
  EXPECT_TRUE(frame.cancel);
  EXPECT_TRUE(frame.reports.empty());
  EXPECT_FALSE(p.decide(facts("https://safe.example/", "document", kHtml, "https://safe.example/"),
                        platform::canonicalUrlParser(), memo, 0)
                   .cancel);
}
