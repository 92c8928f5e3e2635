#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/adblock/ad_check.h"
#include "core/adblock/address_text.h"
#include "unit/adblock/request_kinds.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo;
using namespace mirevo::adblock;
using mirevo::testing::engineParser;

namespace {

// The shipped patterns with hosts of our own, so each rule of the check can be seen alone.
const AdRules& fixtureRules() {
  static const AdRules rules = [] {
    auto file = nlohmann::json::parse(shippedAdRuleText());
    file["hosts"] = {"adhost.test", "static.example.co.uk", "tracker.example"};
    file["allow"] = {"widgets.adhost.test"};
    return buildAdRules(file.dump(), {"Extra.TEST"});
  }();
  return rules;
}

const AdRules& shippedRules() {
  static const AdRules rules = buildAdRules(shippedAdRuleText(), filter::loadShippedRuleLists()->ads.entries());
  return rules;
}

url::Url parse(std::string_view text) {
  auto parsed = engineParser().parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : url::Url{};
}

filter::FilterSettings adSettings(bool blockAds, std::vector<std::string> allowSites = {}) {
  return filter::filterSettingsFrom({{"blockAds", blockAds}, {"adAllowSites", allowSites}});
}

constexpr auto kNone = AdVerdict::kNone, kHost = AdVerdict::kAdHost, kPattern = AdVerdict::kAdPattern;
using namespace mirevo::adblock::test_kinds;

}  // namespace

TEST(AdCheck, RulesInTheirOrder) {
  struct Case { std::string_view url, page; RequestKind kind; AdVerdict want; } cases[] = {
      // A site's own subdomains and paths are first party, even when listed.
      {"https://static.example.co.uk/app.js", "news.example.co.uk", kScript, kNone},
      {"https://static.example.co.uk/app.js", "news.other.test", kScript, kHost},
      {"https://www.example.com/ads.js", "www.example.com", kScript, kNone},
      {"https://cdn.adhost.test/x.png", "adhost.test", kImage, kNone},
      // The exception wins over listed hosts and patterns.
      {"https://cdn.widgets.adhost.test/ads.js", "site.test", kScript, kNone},
      {"https://adhost.test/ads.js", "site.test", kScript, kHost},
      {"https://a.b.adhost.test/x.png", "site.test", kImage, kHost},
      {"https://cdn.extra.test/x.js", "site.test", kScript, kHost},  // extra hosts, lower-cased
      {"https://notadhost.test/x.png", "site.test", kImage, kNone},
      // Style sheets, fonts and other kinds are blocked by host, never by pattern.
      {"https://cdn.site2.test/adserver/font.woff2", "site.test", kOther, kNone},
      {"https://adhost.test/style.css", "site.test", kOther, kHost},
      {"https://cdn.site2.test/adserver/x.js", "site.test", kScript, kPattern},
      {"https://cdn.site2.test/adserver/x", "site.test", kData, kPattern},
      // Patterns see the path and query, never the host or fragment.
      {"https://cdn.example.net/x.js?from=/adserver", "site.test", kScript, kPattern},
      {"https://adserver.example.net/x.js", "site.test", kScript, kNone},
      {"https://cdn.example.net/x.js#/adserver", "site.test", kScript, kNone},
      {"https://cdn.example.net/AdServer/x.js", "site.test", kScript, kPattern},
      {"https://cdn.example.net/ads?", "site.test", kData, kPattern},  // an empty query is still a "?"
      {"https://cdn.example.net/ads", "site.test", kData, kNone},
      // Frames: checked like other requests, but never while the page has no host.
      {"https://adhost.test/frame.html", "example.org", kDoc, kHost},
      {"https://cdn.example.net/adframe.html", "example.org", kDoc, kPattern},
      {"https://adhost.test/frame.html", "", kDoc, kNone},
      {"https://adhost.test/x.png", "", kImage, kHost},
      // An IPv4 address is its own site: the last two numbers do not make a site.
      {"http://192.168.1.10/ads.js", "10.0.1.10", kScript, kPattern},
      {"http://192.168.1.10/ads.js", "192.168.1.10", kScript, kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(adCheckUrl(fixtureRules(), parse(c.url), c.page, c.kind), c.want) << c.url << " on " << c.page;
    // The text form of the same check agrees.
    const url::Url u = parse(c.url);
    EXPECT_EQ(adCheck(fixtureRules(), u.hostname, pathAndQueryOf(u), c.page, c.kind), c.want) << c.url;
  }
}

TEST(AdCheck, OddAddressesGetTheVerdictOfTheirPlainForm) {
  const std::string pad(20'000, 'a');  // far beyond any buffer the check keeps on its stack
  struct Case { std::string odd, plain; } cases[] = {
      {"https://cdn.example.net/x.js?q=" + pad + "&from=/adserver", "https://cdn.example.net/x.js?from=/adserver"},
      {"https://cdn.example.net/adserver/x.js?q=" + pad, "https://cdn.example.net/adserver/x.js"},
      {"https://cdn.example.net/ok.js?q=" + pad, "https://cdn.example.net/ok.js"},
      {"https://adhost.test/ok.js?q=" + pad, "https://adhost.test/ok.js"},
      {"https://cdn.example.net/%61dserver/x.js", "https://cdn.example.net/adserver/x.js"},
      {"https://cdn.example.net/ads%2Ejs", "https://cdn.example.net/ads.js"},
      {"https://cdn.example.net/%41DS%2eJS", "https://cdn.example.net/ads.js"},
      {"https://cdn.example.net/x%5F300x250%2Epng", "https://cdn.example.net/x_300x250.png"},
      {"https://cdn.example.net/COLLECT?V=2", "https://cdn.example.net/collect?v=2"},
      {"HTTPS://AdHost.TEST./x.png", "https://adhost.test/x.png"},
      {"https://www.adhost.test./x.png", "https://adhost.test/x.png"},
      {"https://%61dhost.test/x.png", "https://adhost.test/x.png"},
      {"https://WWW.Widgets.AdHost.Test/ads.js", "https://widgets.adhost.test/ads.js"},
  };
  for (const auto& c : cases) {
    const url::Url odd = parse(c.odd), plain = parse(c.plain);
    for (RequestKind kind : {kScript, kOther}) {
      EXPECT_EQ(adCheckUrl(fixtureRules(), odd, "site.test", kind), adCheckUrl(fixtureRules(), plain, "site.test", kind))
          << c.plain;
    }
  }
  EXPECT_EQ(adCheckUrl(fixtureRules(), parse(cases[0].odd), "site.test", kScript), kPattern);
  EXPECT_EQ(adCheckUrl(fixtureRules(), parse(cases[4].odd), "site.test", kScript), kPattern);
  EXPECT_EQ(adCheckUrl(fixtureRules(), parse(cases[9].odd), "site.test", kOther), kHost);
  // Escapes of characters that are not plain letters keep their meaning: "%2F" is no "/".
  EXPECT_EQ(adCheckUrl(fixtureRules(), parse("https://cdn.example.net/x%2Fadserver"), "site.test", kScript), kNone);
  // A page host in any spelling is the same page.
  EXPECT_EQ(adCheckUrl(fixtureRules(), parse("https://cdn.adhost.test/x.png"), "WWW.AdHost.Test.", kImage), kNone);
}

TEST(AdCheck, ShippedRulesCatchRealAdsAndSpareOrdinaryRequests) {
  struct Case { std::string_view url; RequestKind kind; AdVerdict want; } cases[] = {
      {"https://securepubads.g.doubleclick.net/tag/js/gpt.js", kScript, kHost},
      {"https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js?client=ca-pub-1", kScript, kHost},
      {"https://www.googletagmanager.com/gtag/js?id=G-XYZ", kScript, kHost},
      {"https://connect.facebook.net/en_US/fbevents.js", kScript, kPattern},
      {"https://www.facebook.com/tr?id=123&ev=PageView", kImage, kPattern},
      {"https://static.hotjar.com/c/hotjar-123.js?sv=6", kScript, kHost},
      {"https://cdn.taboola.com/libtrc/site/loader.js", kScript, kHost},
      {"https://www.example-shop.test/wp-content/plugins/x/ads.js", kScript, kPattern},
      {"https://fonts.gstatic.com/s/roboto/v30/font.woff2", kOther, kNone},
      {"https://ajax.googleapis.com/ajax/libs/jquery/3.7.1/jquery.min.js", kScript, kNone},
      {"https://cdn.jsdelivr.net/npm/prebid.js@8/dist/not-for-prod/prebid.js", kScript, kNone},  // exception host
      {"https://i.ytimg.com/vi/abc/hqdefault.jpg", kImage, kNone},
      {"https://cdn.news-site.test/img/hero.jpg", kImage, kNone},
      {"https://api.news-site.test/v1/articles?page=2", kData, kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(adCheckUrl(shippedRules(), parse(c.url), "news.example.com", c.kind), c.want) << c.url;
  }
}

TEST(AdCheck, AdsApplyOnlyWhereTheUserWantsThem) {
  const auto allowExample = adSettings(true, {"Example.com"});
  EXPECT_FALSE(adsApply(adSettings(false), "news.test"));
  EXPECT_TRUE(adsApply(adSettings(true), "news.test"));
  EXPECT_TRUE(adsApply(adSettings(true), ""));
  EXPECT_FALSE(adsApply(allowExample, "example.com"));
  EXPECT_FALSE(adsApply(allowExample, "news.example.com"));
  EXPECT_FALSE(adsApply(allowExample, "WWW.Example.COM."));
  EXPECT_TRUE(adsApply(allowExample, "badexample.com"));
  EXPECT_TRUE(adsApply(allowExample, ""));

  // The hook's whole decision: nothing is checked (so nothing counted) where ads are allowed.
  const url::Url script = parse("https://adhost.test/x.js");
  EXPECT_EQ(decideAdRequest(fixtureRules(), adSettings(true), script, "news.example.com", kScript), kHost);
  EXPECT_EQ(decideAdRequest(fixtureRules(), allowExample, script, "news.example.com", kScript), kNone);
  EXPECT_EQ(decideAdRequest(fixtureRules(), adSettings(false), script, "news.example.com", kScript), kNone);
  EXPECT_EQ(decideAdRequest(fixtureRules(), adSettings(true), parse("data:text/plain,ads.js"), "x.test", kScript),
            kNone);
  EXPECT_EQ(verdictName(kHost), "ad-host");
  EXPECT_EQ(verdictName(kPattern), "ad-pattern");
  EXPECT_EQ(verdictName(kNone), "");
}

TEST(AdCheck, PopupAds) {
  const auto on = adSettings(true);
  struct Case { std::string_view opener, target; bool ad; } cases[] = {
      {"news.test", "adhost.test", true},
      {"news.test", "WWW.AdHost.test", true},
      {"news.test", "sub.adhost.test.", true},
      {"adhost.test", "adhost.test", true},               // no first-party exception for pop-ups
      {"news.test", "widgets.adhost.test", false},        // exception host
      {"news.test", "cdn.example.net", false},            // patterns are not used
      {"news.test", "notadhost.test", false},
      {"news.test", "", false},
      {"", "adhost.test", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isPopupAd(fixtureRules(), on, c.opener, c.target), c.ad) << c.target;
  EXPECT_FALSE(isPopupAd(fixtureRules(), adSettings(false), "news.test", "adhost.test"));
  EXPECT_FALSE(isPopupAd(fixtureRules(), adSettings(true, {"news.test"}), "www.news.test", "adhost.test"));
  EXPECT_TRUE(isPopupAd(shippedRules(), on, "news.test", "www.popads.net"));
}
