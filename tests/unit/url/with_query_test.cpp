#include <gtest/gtest.h>

#include "core/url/with_query.h"
#include "platform/urlparse/jsc_url_parser.h"

using mirevo::platform::threadUrlParser;
using mirevo::url::Url;
using mirevo::url::withQuery;

TEST(WithQuery, ReplacesOnlyTheQuery) {
  struct Case { std::string_view url; std::optional<std::string_view> query; std::string_view out; } cases[] = {
      {"https://h.test/p?a=1#f", "b=2", "https://h.test/p?b=2#f"},
      {"https://h.test/p?a=1#f", std::nullopt, "https://h.test/p#f"},
      {"https://h.test/p?a=1#", "b", "https://h.test/p?b#"},            // an empty fragment stays
      {"https://h.test/p?#", "b", "https://h.test/p?b#"},               // an empty query is replaced
      {"https://h.test/p#%41?x", "b", "https://h.test/p?b#%41?x"},
      {"https://u:p%40@h.test:8443/%2e%2Fx?%41", "b", "https://u:p%40@h.test:8443/%2e%2Fx?b"},
      {"file:///tmp/a?x", "y", "file:///tmp/a?y"},                       // an empty host
      {"web+demo:/.//not-a-host/?x", "y", "web+demo:/.//not-a-host/?y"},  // no host, path "//not-a-host/"
      {"data:text/plain,a?b#c", std::nullopt, "data:text/plain,a#c"},
  };
  for (const auto& c : cases) {
    const auto parsed = threadUrlParser().parse(c.url);
    ASSERT_TRUE(parsed) << c.url;
    EXPECT_EQ(withQuery(*parsed, c.query), std::optional<std::string>(c.out)) << c.url;
  }
}

TEST(WithQuery, PartsThatAreNotTheAddressGiveNothing) {
  // A parser that decoded the query or the fragment but kept the address as given: the
  // parts no longer add up, and no rewrite may be cut out of the address with them.
  Url shorter{"https://www.google.com/search?q=foo%2Ebar", "https:", "", "", "www.google.com", "", "/search",
              "?q=foo.bar", ""};
  Url fragment{"https://www.google.com/search?q=a#%41%41%41", "https:", "", "", "www.google.com", "", "/search",
               "?q=a", "#AAA"};
  Url longer{"https://h.test/?a", "https:", "", "", "h.test", "", "/", "?a%20b%20c%20d%20e%20f%20g%20h", "#x%20y"};
  Url hostless{"https://h.test/?a", "https:", "", "", "", "", "/", "?a", ""};
  for (const Url& u : {shorter, fragment, longer, hostless}) {
    EXPECT_EQ(withQuery(u, "safe=active"), std::nullopt) << u.href;
    EXPECT_EQ(withQuery(u, std::nullopt), std::nullopt) << u.href;
  }
}
