#include <gtest/gtest.h>

#include "core/address/resolve_input.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::address;
using mirevo::testing::engineParser;

TEST(ResolveInput, AddressesAndSearches) {
  struct Case { std::string_view input; std::string_view engine; std::string_view url; bool search; } cases[] = {
      {"  https://example.org/a b  ", "google", "https://example.org/a b", false},
      {"example.org", "google", "https://example.org", false},
      {"example.org/path?x=1", "google", "https://example.org/path?x=1", false},
      {"localhost:8080", "google", "http://localhost:8080", false},
      {"192.168.1.1", "google", "http://192.168.1.1", false},
      {"[::1]:3000", "google", "http://[::1]:3000", false},
      {"news", "google", "https://www.google.com/search?q=news&safe=active", true},
      {"what is 2+2", "google", "https://www.google.com/search?q=what+is+2%2B2&safe=active", true},
      {"example.org is down", "bing", "https://www.bing.com/search?q=example.org+is+down&adlt=strict", true},
      {"file:///home/a.html", "google", "file:///home/a.html", false},
      {"edge://settings", "google", "edge://settings", false},
      {"mirevo://localhost/pages/settings.html", "google", "mirevo://localhost/pages/settings.html", false},
      {"\xe3\x80\x80" "cats\xc2\xa0", "duckduckgo", "https://duckduckgo.com/?q=cats&kp=1", true},
      {"caf\xc3\xa9", "brave", "https://search.brave.com/search?q=caf%C3%A9&safesearch=strict", true},
      {"", "google", "https://www.google.com/search?q=&safe=active", true},
      {"a:b", "Google", "https://www.google.com/search?q=a%3Ab&safe=active", true},  // engine names are exact
      {"javascript:alert(1)", "google", "https://www.google.com/search?q=javascript%3Aalert%281%29&safe=active", true},
  };
  for (const auto& c : cases) {
    auto r = resolveInput(c.input, c.engine, engineParser());
    EXPECT_EQ(r.url, c.url) << c.input;
    EXPECT_EQ(r.isSearch, c.search) << c.input;
  }
}
