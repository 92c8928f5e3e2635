#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/url/serialised_url.h"
#include "platform/urlparse/jsc_url_parser.h"

using mirevo::platform::canonicalUrlParser;
using mirevo::platform::threadUrlParser;
using mirevo::url::readSerialisedUrl;
using mirevo::url::Url;

namespace {

std::string describe(const std::optional<Url>& u) {
  if (!u) return "(no URL)";
  return u->href + " | " + u->protocol + " | " + u->username + " | " + u->password + " | " + u->hostname + " | " +
         u->port + " | " + u->pathname + " | " + u->search + " | " + u->hash;
}

nlohmann::json readJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str(), nullptr, false);
}

// The URL Standard's test data (web-platform-tests url/resources/urltestdata.json), unchanged,
// as Debian's package of the Rust url crate (librust-url-dev) ships it.
std::filesystem::path standardTestData() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/cargo/registry", ec)) {
    const auto file = entry.path() / "tests" / "urltestdata.json";
    if (entry.path().filename().string().rfind("url-", 0) == 0 && std::filesystem::exists(file)) return file;
  }
  return {};
}

// Every text of a test file: each input, and what the Standard's parser makes of it.
void expectParsersAgree(const nlohmann::json& cases, bool checkExpected) {
  ASSERT_TRUE(cases.is_array());
  for (const auto& c : cases) {
    if (!c.is_object()) continue;
    const std::string input = c.value("input", "");
    const std::string base = c.contains("base") && c["base"].is_string() ? c["base"].get<std::string>() : "";
    const auto standard = threadUrlParser().parse(input, base);
    if (checkExpected) {
      ASSERT_EQ(bool(standard), !c.value("failure", false)) << input;
      if (standard) {
        const Url expected{c["href"], c["protocol"], c["username"], c["password"], c["hostname"],
                           c["port"], c["pathname"], c["search"],   c["hash"]};
        EXPECT_EQ(*standard, expected) << input << "\n" << describe(standard);
      }
    }
    // The fast parser must never read a text differently from the Standard's.
    EXPECT_EQ(canonicalUrlParser().parse(input), threadUrlParser().parse(input)) << input;
    if (!standard) continue;
    const auto fast = readSerialisedUrl(standard->href);
    if (fast) {
      EXPECT_EQ(*fast, *standard) << input << "\nfast:     " << describe(fast) << "\nstandard: " << describe(standard);
    }
    EXPECT_EQ(canonicalUrlParser().parse(standard->href), threadUrlParser().parse(standard->href)) << standard->href;
  }
}

}  // namespace

TEST(SerialisedUrl, ReadsWhatItCanVouchForAndNothingElse) {
  struct Case { std::string_view text; bool read; } cases[] = {
      {"https://www.google.com/search?q=foo%2Ebar", true},
      {"https://www.google.com/search?q=a#%41%41%41", true},
      {"https://u%41:p%3A@h.test:8443/a%2fb?x=%zz#%", true},
      {"http://127.0.0.1:8080/", true},
      {"https://example.com./", true},
      {"mirevo://localhost/pages/newtab.html", true},
      {"sc://%41b/%7e", true},
      {"foo://h.test/?a'b", true},
      {"https://h.test/?a'b", false},          // the Standard escapes ' in special queries
      {"HTTPS://www.example.com/", false},     // not lower case
      {"https://WWW.example.com/", false},
      {"http://h.test:80/", false},            // default port
      {"http://h.test:080/", false},
      {"http://h.test:/", false},
      {"http://h.test", false},                // the Standard adds the "/"
      {"https://a.test/%2e/b", false},         // dot segments are resolved
      {"https://a.test/a/.%2E", false},
      {"https://a.test/a/./b", false},
      {"https://0x7f.1/", false},              // a host ending in a number is an IPv4 address
      {"https://1.2.3.4./", false},
      {"https://1.2.3.04/", false},
      {"https://xn--bcher-kva.example/", false},  // punycode needs the IDNA checks
      {"http://[::1]/", false},
      {"file:///tmp/a", false},
      {"about:blank", false},
      {"https://@h.test/", false},             // empty credentials are dropped
      {"https://u:@h.test/", false},
      {"https://h.test/a b", false},
      {"https://h.test/\xc3\xa4", false},
      {"https://h.test/a\\b", false},
      {"https://h.test/?q\t", false},
  };
  for (const auto& c : cases) {
    const auto fast = readSerialisedUrl(c.text);
    EXPECT_EQ(bool(fast), c.read) << c.text;
    // Whatever it reads, it reads as the Standard does.
    if (fast) {
      EXPECT_EQ(*fast, *threadUrlParser().parse(c.text)) << c.text;
    }
  }
}

TEST(SerialisedUrl, ParsersAgreeOnOurEscapedForms) {
  expectParsersAgree(readJson(std::filesystem::path(MIREVO_TEST_DATA_DIR) / "url" / "urltestdata-escapes.json"),
                     true);
}

TEST(SerialisedUrl, ParsersAgreeOnTheStandardsTestData) {
  const auto file = standardTestData();
  ASSERT_FALSE(file.empty()) << "the URL Standard's urltestdata.json is missing: install Debian's librust-url-dev";
  const auto cases = readJson(file);
  ASSERT_GT(cases.size(), 500u);
  expectParsersAgree(cases, false);
}
