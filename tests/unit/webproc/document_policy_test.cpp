#include <gtest/gtest.h>

#include "core/assets/asset_tree.h"
#include "core/settings/settings_store.h"
#include "core/webproc/document_policy.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;
using webproc::Destination;
using webproc::DocumentPolicy;

namespace mirevo::webproc {
void PrintTo(Destination d, std::ostream* os) { *os << "Destination(" << static_cast<int>(d) << ")"; }
}  // namespace mirevo::webproc

namespace {

DocumentPolicy readyDocumentPolicy(nlohmann::json patch = nlohmann::json::object()) {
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

Destination dest(const char* secFetchDest, bool pageDocument = false) {
  return webproc::destinationOf(secFetchDest, pageDocument);
}

TEST(DocumentPolicy, DestinationFromTheHeaderOrFromThePagesOwnAddress) {
  EXPECT_EQ(dest("document"), Destination::kTop);
  EXPECT_EQ(dest("iframe"), Destination::kFrame);
  EXPECT_EQ(dest("frame"), Destination::kFrame);
  EXPECT_EQ(dest("image"), Destination::kOther);
  EXPECT_EQ(dest("image", true), Destination::kOther) << "the header wins";
  // Plain-HTTP requests carry no header: the protection never waits for one.
  EXPECT_EQ(dest("", true), Destination::kTop);
  EXPECT_EQ(dest(""), Destination::kUnknown);
}

TEST(DocumentPolicy, HoldsTopDocumentsUntilTheHostStateArrives) {
  DocumentPolicy p;
  EXPECT_FALSE(p.ready());
  EXPECT_TRUE(p.decide("https://example.com/", dest("document"), parser()).cancel);
  EXPECT_TRUE(p.decide("http://example.com/", dest(""), parser()).cancel);
  EXPECT_FALSE(p.decide("https://example.com/f", dest("iframe"), parser()).cancel);
  EXPECT_FALSE(p.decide("mirevo://localhost/pages/newtab.html", dest("document"), parser()).cancel);
  p.apply(webproc::kStateSettings, "not json");
  EXPECT_FALSE(p.ready());
  // The host's state is shallow; a deeply nested text is refused before it is walked.
  p.apply(webproc::kStateSettings, std::string(200000, '[') + std::string(200000, ']'));
  p.apply(webproc::kStatePlainSites, "[" + std::string(100, '[') + std::string(100, ']') + "]");
  EXPECT_FALSE(p.ready());
}

TEST(DocumentPolicy, TopDocumentsAndFramesTable) {
  const auto p = readyDocumentPolicy({{"customBlock", {"blocked.test"}}});
  struct Case {
    const char* url;
    Destination dest;
    bool cancel;
    const char* report;  // nullptr = none
  } cases[] = {
      {"https://www.pornhub.com/", Destination::kTop, true, "nav.blocked"},
      {"https://sub.blocked.test/x", Destination::kTop, true, "nav.blocked"},
      {"https://sub.blocked.test/x", Destination::kFrame, true, nullptr},  // a frame never moves its tab
      {"https://sub.blocked.test/x.png", Destination::kOther, false, nullptr},  // the ad blocker's business
      {"https://en.wikipedia.org/wiki/Cat", Destination::kTop, false, nullptr},
      {"https://www.google.com/search?q=cats", Destination::kTop, true, "nav.load"},
      {"https://www.google.com/search?q=cats", Destination::kFrame, false, nullptr},
      {"https://paypa1.com/login", Destination::kTop, true, "nav.fakeSite"},
      {"mirevo://localhost/pages/blocked.html?u=x&c=adult", Destination::kTop, false, nullptr},
      // Plain HTTP: a blocked host is refused whatever the request turns out to be, quietly
      // unless it is the page's own top document.
      {"http://www.pornhub.com/", Destination::kTop, true, "nav.blocked"},
      {"http://www.pornhub.com/", Destination::kUnknown, true, nullptr},
      {"http://sub.blocked.test/a.js", Destination::kUnknown, true, nullptr},
      {"http://en.wikipedia.org/wiki/Cat", Destination::kUnknown, false, nullptr},
      {"http://www.google.com/search?q=cats", Destination::kUnknown, false, nullptr},
  };
  for (const auto& c : cases) {
    const auto v = p.decide(c.url, c.dest, parser());
    EXPECT_EQ(v.cancel, c.cancel) << c.url << " " << static_cast<int>(c.dest);
    EXPECT_EQ(v.report ? v.report->name : "", c.report ? c.report : "") << c.url << " " << static_cast<int>(c.dest);
  }
  const auto blocked = p.decide("https://www.pornhub.com/", Destination::kTop, parser());
  EXPECT_EQ(blocked.report->body, (nlohmann::json{{"url", "https://www.pornhub.com/"}, {"category", "adult"}}));
  const auto rewrite = p.decide("https://www.google.com/search?q=cats", Destination::kTop, parser());
  EXPECT_EQ(rewrite.report->body["url"], "https://www.google.com/search?q=cats&safe=active");
}

TEST(DocumentPolicy, PlainHttpUpgradeAndTheSitesTheUserAllowed) {
  auto p = readyDocumentPolicy();
  const auto upgrade = p.decide("http://example.com/a", Destination::kTop, parser());
  ASSERT_TRUE(upgrade.report);
  EXPECT_EQ(upgrade.report->name, "nav.load");
  EXPECT_EQ(upgrade.report->body["url"], "https://example.com/a");
  EXPECT_EQ(upgrade.report->body["upgradeHost"], "example.com");
  EXPECT_EQ(upgrade.report->body["httpUrl"], "http://example.com/a");
  p.apply(webproc::kStatePlainSites, R"(["example.com"])");
  const auto plain = p.decide("http://www.example.com/a", Destination::kTop, parser());
  EXPECT_FALSE(plain.cancel);
  EXPECT_FALSE(plain.report);
}

TEST(DocumentPolicy, HostsTheFamilyResolverRefusedAreRefusedHere) {
  auto p = readyDocumentPolicy();
  p.apply(webproc::kStateDnsBlocked, R"(["adult.example"])");
  const auto top = p.decide("https://www.adult.example/page", webproc::Destination::kTop, parser());
  EXPECT_TRUE(top.cancel);
  ASSERT_TRUE(top.report);
  EXPECT_EQ(top.report->name, "nav.blocked");
  EXPECT_EQ(top.report->body["category"], "dns");
  EXPECT_EQ(top.report->body["url"], "https://www.adult.example/page");
  const auto frame = p.decide("https://adult.example/f", webproc::Destination::kFrame, parser());
  EXPECT_TRUE(frame.cancel);
  EXPECT_FALSE(frame.report);
  // Only the host itself: a subdomain has a verdict of its own.
  EXPECT_FALSE(p.decide("https://cdn.adult.example/", webproc::Destination::kTop, parser()).cancel);
  // The set is replaced as a whole.
  p.apply(webproc::kStateDnsBlocked, "[]");
  EXPECT_FALSE(p.decide("https://adult.example/", webproc::Destination::kTop, parser()).cancel);
}
