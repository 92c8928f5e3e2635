#include <gtest/gtest.h>

#include "core/assets/asset_tree.h"
#include "core/settings/settings_store.h"
#include "core/webproc/document_policy.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;
using webproc::DocumentPolicy;

namespace {

DocumentPolicy readyPolicy(nlohmann::json patch = nlohmann::json::object()) {
  DocumentPolicy p;
  p.apply(webproc::kStateRules, nlohmann::json{{"base", assets::text("data/blocklists.json")},
                                               {"extra", assets::text("data/blocklists-extra.json")}}
                                    .dump());
  auto record = settings::recordFromText(std::nullopt);
  record.update(patch);
  p.apply(webproc::kStateSettings, record.dump());
  return p;
}

const url::Parser& parser() { return platform::canonicalUrlParser(); }

}  // namespace

TEST(DocumentPolicy, HoldsTopDocumentsUntilTheHostStateArrives) {
  DocumentPolicy p;
  EXPECT_FALSE(p.ready());
  EXPECT_TRUE(p.decide("https://example.com/", "document", parser()).cancel);
  EXPECT_FALSE(p.decide("https://example.com/f", "iframe", parser()).cancel);
  EXPECT_FALSE(p.decide("mirevo://localhost/pages/newtab.html", "document", parser()).cancel);
  p.apply(webproc::kStateSettings, "not json");
  EXPECT_FALSE(p.ready());
}

TEST(DocumentPolicy, TopDocumentsAndFramesTable) {
  const auto p = readyPolicy({{"customBlock", {"blocked.test"}}});
  struct Case {
    const char* url;
    const char* dest;
    bool cancel;
    const char* report;  // nullptr = none
  } cases[] = {
      {"https://www.pornhub.com/", "document", true, "nav.blocked"},
      {"https://sub.blocked.test/x", "document", true, "nav.blocked"},
      {"https://sub.blocked.test/x", "iframe", true, nullptr},  // a frame never moves its tab
      {"https://sub.blocked.test/x", "frame", true, nullptr},
      {"https://sub.blocked.test/x.png", "image", false, nullptr},  // the ad blocker's business
      {"https://en.wikipedia.org/wiki/Cat", "document", false, nullptr},
      {"https://www.google.com/search?q=cats", "document", true, "nav.load"},
      {"https://www.google.com/search?q=cats", "iframe", false, nullptr},
      {"https://paypa1.com/login", "document", true, "nav.fakeSite"},
      {"mirevo://localhost/pages/blocked.html?u=x&c=adult", "document", false, nullptr},
  };
  for (const auto& c : cases) {
    const auto v = p.decide(c.url, c.dest, parser());
    EXPECT_EQ(v.cancel, c.cancel) << c.url << " " << c.dest;
    EXPECT_EQ(v.report ? v.report->name : "", c.report ? c.report : "") << c.url << " " << c.dest;
  }
  const auto blocked = p.decide("https://www.pornhub.com/", "document", parser());
  EXPECT_EQ(blocked.report->body, (nlohmann::json{{"url", "https://www.pornhub.com/"}, {"category", "adult"}}));
  const auto rewrite = p.decide("https://www.google.com/search?q=cats", "document", parser());
  EXPECT_EQ(rewrite.report->body["url"], "https://www.google.com/search?q=cats&safe=active");
}

TEST(DocumentPolicy, PlainHttpUpgradeAndTheSitesTheUserAllowed) {
  auto p = readyPolicy();
  const auto upgrade = p.decide("http://example.com/a", "document", parser());
  ASSERT_TRUE(upgrade.report);
  EXPECT_EQ(upgrade.report->name, "nav.load");
  EXPECT_EQ(upgrade.report->body["url"], "https://example.com/a");
  EXPECT_EQ(upgrade.report->body["upgradeHost"], "example.com");
  EXPECT_EQ(upgrade.report->body["httpUrl"], "http://example.com/a");
  p.apply(webproc::kStatePlainSites, R"(["example.com"])");
  const auto plain = p.decide("http://www.example.com/a", "document", parser());
  EXPECT_FALSE(plain.cancel);
  EXPECT_FALSE(plain.report);
}

TEST(DocumentPolicy, HostsTheFamilyResolverRefusedAreRefusedHere) {
  auto p = readyPolicy();
  p.apply(webproc::kStateDnsBlocked, R"(["adult.example"])");
  const auto top = p.decide("https://www.adult.example/page", "document", parser());
  EXPECT_TRUE(top.cancel);
  ASSERT_TRUE(top.report);
  EXPECT_EQ(top.report->name, "nav.blocked");
  EXPECT_EQ(top.report->body["category"], "dns");
  EXPECT_EQ(top.report->body["url"], "https://www.adult.example/page");
  const auto frame = p.decide("https://adult.example/f", "iframe", parser());
  EXPECT_TRUE(frame.cancel);
  EXPECT_FALSE(frame.report);
  // Only the host itself: a subdomain has a verdict of its own.
  EXPECT_FALSE(p.decide("https://cdn.adult.example/", "document", parser()).cancel);
  // The set is replaced as a whole.
  p.apply(webproc::kStateDnsBlocked, "[]");
  EXPECT_FALSE(p.decide("https://adult.example/", "document", parser()).cancel);
}
