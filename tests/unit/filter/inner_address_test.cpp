#include <gtest/gtest.h>

#include "core/filter/inner_address.h"
#include "core/filter/rule_check.h"
#include "core/url/form.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::filter;
using mirevo::testing::engineParser;
using mirevo::testing::makeState;
using mirevo::testing::shippedState;

namespace {
std::string hostsOf(const std::vector<CarriedHost>& found) {
  std::string out;
  for (const auto& h : found) out += (out.empty() ? "" : " ") + h.host + (h.addressed ? "" : "?");
  return out;
}
}  // namespace

// Which hosts a text carries; "?" marks a bare name (checked against the lists only).
TEST(CarriedHosts, AddressesAndBareNamesInAnyEncoding) {
  struct Case { std::string_view text; std::string_view hosts; } cases[] = {
      {"/web/20200101000000/https://www.Example.COM/x", "www.example.com"},
      {"/web/2020/https:/example.com/", "example.com"},                       // a collapsed slash
      {"u=https:\\\\example.com", "example.com"},                             // backslashes
      {"u=HTTPS%3A%2F%2Fexample.com%2Fa", "example.com"},                     // encoded once
      {"u=https%253A%252F%252Fexample.com", "example.com"},                   // encoded twice
      {"u=https://user:pw@bbc.co.uk@example.com:8443/p", "example.com"},      // the last "@" ends the user name
      {"u=http://ex%61mple.com/", "example.com"},                             // an escape inside the host
      {"u=https://[::1]:80/", "[::1]"},
      {"/example.com/page", "example.com?"},
      {"q=cache:example.com", "example.com?"},
      {"u=www.example.com", "www.example.com"},                               // "www." says it is an address
      {"u=//example.com/x", "example.com"},                                   // protocol-relative
      {"u=%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84", "xn--e1afmkfd.xn--p1ai?"},  // пример.рф
      {"/docs/index.html/readme.txt/v1.2.3", ""},                             // file names and numbers
      {"email=someone@example.com", ""},                                      // an e-mail address names no site
      {"/tags/xxx.md", "xxx.md?"},                                            // reads like a host (".md" is a domain)
      {"text=see http: and https:", ""},
      {"u=https://a.example.com/?next=https%3A%2F%2Fb.example.org", "a.example.com b.example.org"},
      {"u=%zz%%4/https://example.com", "example.com"},                          // bad escapes stay as written
  };
  for (const auto& c : cases) EXPECT_EQ(hostsOf(carriedHostsIn(c.text)), c.hosts) << c.text;
}

TEST(CarriedHosts, HostileAddressesAreBoundedAndNeverFail) {
  // 2 MB of distinct names: only the first ones are read.
  std::string many = "/";
  for (int i = 0; many.size() < 2'000'000; ++i) many += "s" + std::to_string(i) + ".example.com/";
  const auto found = carriedHostsIn(many);
  ASSERT_EQ(found.size(), CarriedLimits{}.maxHosts);
  EXPECT_EQ(found.front().host, "s0.example.com");

  // An address far beyond what any server reads is not looked for.
  EXPECT_EQ(hostsOf(carriedHostsIn("/" + std::string(2'000'000, 'a') + "/https://example.com/")), "");

  // Nesting deeper than the decoding rounds: the outer levels are found as addresses, the
  // innermost name still as a bare name.
  std::string nested = "https://example.com/";
  for (int i = 0; i < 8; ++i) nested = "https://a" + std::to_string(i) + ".example/?u=" + mirevo::url::formEncode(nested);
  EXPECT_EQ(hostsOf(carriedHostsIn(nested)), "a7.example a6.example a5.example a4.example example.com?");

  // Bytes that are no UTF-8 and broken escapes: the well-formed part still counts.
  EXPECT_EQ(hostsOf(carriedHostsIn("/\xff\xfe%C3%28%ZZ%E2%82/https://ex\xc3\xa4mple.\xff.com/https://example.org/")),
            "example.org");

  // The whole check on a 2 MB address gives a verdict.
  mirevo::url::Url huge{.href = "https://archive.example" + many + "https://www.pornhub.com/",
                        .protocol = "https:", .hostname = "archive.example", .pathname = many + "https://www.pornhub.com/"};
  EXPECT_EQ(ruleCheckUrl(shippedState(), huge), std::nullopt);
}

// Blocked and must-pass addresses side by side, on the shipped lists.
TEST(CarriedHosts, RuleCheckReadsTheAddressesAnAddressCarries) {
  const auto state = shippedState();
  using Cat = std::optional<std::string_view>;
  struct Case { std::string_view url; Cat category; std::string_view carried; } cases[] = {
      // Archives, caches, readers, paywall removers, redirectors and translators of blocked sites.
      {"https://web.archive.org/web/20200101000000/https://www.pornhub.com/", kAdult, "pornhub.com"},
      {"https://web.archive.org/web/2020/http:/xvideos.com/x", kAdult, "xvideos.com"},
      {"https://archive.ph/newest/https://pornhub.com", kAdult, "pornhub.com"},
      {"https://archive.ph/pornhub.com", kAdult, "pornhub.com"},
      {"https://12ft.io/proxy?q=https%3A%2F%2Fwww.bet365.com%2Fsport", kGambling, "bet365.com"},
      {"https://r.jina.ai/https://tinder.com", kDating, "tinder.com"},
      {"https://translate.google.com/translate?sl=auto&tl=en&u=https://pornhub.com/view", kAdult, "pornhub.com"},
      {"https://www.google.com/url?q=https%253A%252F%252Fonlyfans.com&sa=D", kAdult, "onlyfans.com"},
      {"https://l.facebook.com/l.php?u=pornhub.com", kAdult, "pornhub.com"},
      {"https://example.org/?u=https://bbc.co.uk@PORNHUB.COM:443/x", kAdult, "pornhub.com"},
      {"https://example.org/go?to=https://www.myporntube.example/", kKeyword, "myporntube.example"},
      {"https://example.org/go?to=https://nordvpn.com", kBypass, "nordvpn.com"},
      // A carrier inside a carrier, each encoded once more.
      {"https://translate.google.com/translate?u=https%3A%2F%2Fweb.archive.org%2Fweb%2F2020%2Fhttps%253A%252F%252F"
       "xhamster.com",
       kAdult, "xhamster.com"},
      // Must pass: return links, sharing links, redirectors and archives of allowed sites, and
      // words that only read like hosts.
      {"https://web.archive.org/web/2020/https://www.bbc.co.uk/news", std::nullopt, ""},
      {"https://www.google.com/url?q=https://en.wikipedia.org/wiki/Cat&sa=D", std::nullopt, ""},
      {"https://accounts.google.com/ServiceLogin?continue=https%3A%2F%2Fmail.google.com%2Fmail%2F", std::nullopt, ""},
      {"https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fwww.bbc.com%2Fnews", std::nullopt, ""},
      {"https://github.com/someone/notes/blob/main/docs/xxx.md", std::nullopt, ""},    // a file, not a site
      {"https://example.org/manuals/escort.zip", std::nullopt, ""},
      {"https://example.org/contact?email=info@pornhub.com", std::nullopt, ""},
      {"https://en.wikipedia.org/wiki/Pornography", std::nullopt, ""},
      {"https://www.bbc.co.uk/news/tinder.com-data-breach", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto parsed = engineParser().parse(c.url);
    ASSERT_TRUE(parsed) << c.url;
    const auto hit = ruleHitUrl(state, *parsed);
    EXPECT_EQ(hit ? Cat(hit->category) : std::nullopt, c.category) << c.url;
    EXPECT_EQ(hit ? hit->carried : "", c.carried) << c.url;
    EXPECT_EQ(ruleCheckUrl(state, *parsed), c.category) << c.url;
  }
}

TEST(CarriedHosts, SettingsDecideAsForTheHostItself) {
  constexpr const char* kRules = R"({"adult": ["a-site.com"], "gambling": ["b-site.com"], "hostKeywords": ["porn"]})";
  struct Case { nlohmann::json settings; std::string_view url; std::optional<std::string_view> category; } cases[] = {
      {{}, "https://archive.example/b-site.com", kGambling},
      {{{"filterLevel", "low"}}, "https://archive.example/b-site.com", std::nullopt},
      {{{"blockAdult", false}}, "https://archive.example/https://a-site.com/", std::nullopt},
      {{{"blockAdult", false}, {"customBlock", {"a-site.com"}}}, "https://archive.example/a-site.com", kCustom},
      // Approved-sites-only: an address to an unapproved site is refused, a bare name that may
      // be a file name is not, and a return link to the approved site itself passes.
      {{{"allowOnly", true}, {"allowOnlySites", {"archive.example"}}}, "https://archive.example/?u=https://other.example/",
       kNotAllowed},
      {{{"allowOnly", true}, {"allowOnlySites", {"archive.example"}}}, "https://archive.example/notes/readme.md",
       std::nullopt},
      {{{"allowOnly", true}, {"allowOnlySites", {"archive.example"}}},
       "https://archive.example/login?next=https://www.archive.example/home", std::nullopt},
      // A bare name is read against the lists only, not the keywords.
      {{}, "https://archive.example/files/porn.zip", std::nullopt},
      {{}, "https://archive.example/?u=http://porn.zip/", kKeyword},
  };
  for (const auto& c : cases) {
    auto parsed = engineParser().parse(c.url);
    ASSERT_TRUE(parsed) << c.url;
    EXPECT_EQ(ruleCheckUrl(makeState(kRules, c.settings), *parsed), c.category) << c.url << " " << c.settings.dump();
  }
  // Only web addresses carry other sites; a data: address shows its own content.
  auto data = engineParser().parse("data:text/html,<a href=https://a-site.com/>x</a>");
  ASSERT_TRUE(data);
  EXPECT_EQ(ruleCheckUrl(makeState(kRules), *data), std::nullopt);
}
