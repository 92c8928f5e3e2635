#include <gtest/gtest.h>

#include "core/protect/address_check.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::protect;
using mirevo::testing::engineParser;
using mirevo::testing::protectiveSettings;
using nlohmann::json;

TEST(AddressCheck, OneJsonLinePerAddress) {
  json settings = protectiveSettings();
  settings["customBlock"] = {"blocked.example"};
  const std::vector<std::string> inputs = {
      "https://www.xvideos.com/x",  "blocked.example",        "https://www.google.com/search?q=cats",
      "http://example.com/",        "https://paypa1.com/",    "https://example.com/?utm_source=x&id=1",
      "https://example.com/",       "about:blank",            "what is 2+2",
      "\xff",
  };
  const auto lines = checkAddresses(inputs, settings, engineParser());
  ASSERT_EQ(lines.size(), inputs.size());
  std::vector<json> out;
  for (const auto& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos);
    out.push_back(json::parse(line));
  }
  struct Expect { std::string_view decision; json category; json url; } expected[] = {
      {"block", "adult", "mirevo://localhost/pages/blocked.html?u=https%3A%2F%2Fwww.xvideos.com%2Fx&c=adult"},
      {"block", "custom", "mirevo://localhost/pages/blocked.html?u=https%3A%2F%2Fblocked.example%2F&c=custom"},
      {"load", nullptr, "https://www.google.com/search?q=cats&safe=active"},
      {"load", nullptr, "https://example.com/"},
      {"question", "fake", "mirevo://localhost/pages/blocked.html?u=https%3A%2F%2Fpaypa1.com%2F&c=fake&r=paypal.com"},
      {"load", nullptr, "https://example.com/?id=1"},
      {"allow", nullptr, nullptr},
      {"allow", nullptr, nullptr},
      {"allow", nullptr, nullptr},  // the resolved search is already strict
      {"allow", nullptr, nullptr},
  };
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(out[i]["decision"], expected[i].decision);
    EXPECT_EQ(out[i]["category"], expected[i].category);
    EXPECT_EQ(out[i]["url"], expected[i].url);
    EXPECT_TRUE(out[i]["reason"].is_string() && !out[i]["reason"].get<std::string>().empty());
  }
  EXPECT_EQ(out[0]["input"], "https://www.xvideos.com/x");
  EXPECT_EQ(lines[6], R"({"input":"https://example.com/","decision":"allow","category":null,"url":null,)"
                      R"("reason":"Allowed: no rule matches example.com."})");
  EXPECT_EQ(out[1]["reason"], "Not a URL; as address-bar input it is the address https://blocked.example/. "
                              "blocked.example is blocked (on your block list).");
  EXPECT_NE(out[8]["reason"].get<std::string>().find("a search: https://www.google.com/search?q=what+is+2%2B2&safe=active"),
            std::string::npos);
  EXPECT_EQ(out[9]["input"], "\xef\xbf\xbd");  // a byte that is no UTF-8 is shown replaced
}

// The explanation names what decided when it was not the address's own host as written.
TEST(AddressCheck, ExplainsCarriedAddressesLookalikesAndDisguisedWords) {
  struct Case { std::string_view input; std::string_view category; std::string_view reason; } cases[] = {
      {"https://web.archive.org/web/2020/https://www.pornhub.com/", "adult",
       "web.archive.org carries pornhub.com, which is blocked (adult content)."},
      {"https://translate.google.com/translate?u=https%3A%2F%2Fwww.bet365.com", "gambling",
       "translate.google.com carries bet365.com, which is blocked (gambling)."},
      {"https://xn--prnhub-wqf.com/", "adult",
       "xn--prnhub-wqf.com (p\u043ernhub.com) looks like pornhub.com, which is blocked (adult content)."},
      {"https://archive.ph/https://xn--tnder-n2e.com/", "dating",
       "archive.ph carries t\u0456nder.com, which looks like tinder.com, which is blocked (a dating site)."},
      {"https://www.google.com/search?q=p0rn", "search",
       "The search is blocked: it holds a harmful search term in disguise (\"p0rn\" reads as \"porn\")."},
  };
  std::vector<std::string> inputs;
  for (const auto& c : cases) inputs.emplace_back(c.input);
  const auto lines = checkAddresses(inputs, protectiveSettings(), engineParser());
  ASSERT_EQ(lines.size(), inputs.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json line = json::parse(lines[i]);
    EXPECT_EQ(line["decision"], "block") << lines[i];
    EXPECT_EQ(line["category"], cases[i].category) << lines[i];
    EXPECT_EQ(line["reason"], cases[i].reason) << lines[i];
  }
}
