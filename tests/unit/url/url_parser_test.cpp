#include <gtest/gtest.h>

#include "platform/urlparse/jsc_url_parser.h"

using mirevo::platform::canonicalUrlParser;
using mirevo::platform::threadUrlParser;

TEST(UrlParser, HostIsTheOneTheEngineWouldLoad) {
  struct Case { const char* input; const char* href; const char* hostname; } cases[] = {
      {"HTTP://WWW.Example.COM.:80/a/../b?q#f", "http://www.example.com./b?q#f", "www.example.com."},
      {"http:\\\\evil.com\\x", "http://evil.com/x", "evil.com"},
      {"http://ex\tam\nple.com/", "http://example.com/", "example.com"},
      {"https://user:pw@good.test@evil.test/", "https://user:pw%40good.test@evil.test/", "evil.test"},
      {"http://%65xample.com/", "http://example.com/", "example.com"},
      {"http://\xef\xbc\xa5\xef\xbc\xb8\xef\xbc\xa1\xef\xbc\xad\xef\xbc\xb0\xef\xbc\xac\xef\xbc\xa5\xef\xbc\x8e"
       "\xef\xbd\x83\xef\xbd\x8f\xef\xbd\x8d/", "http://example.com/", "example.com"},
      {"http://b\xc3\xbc" "cher.example/", "http://xn--bcher-kva.example/", "xn--bcher-kva.example"},
      {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1"},
      {"https://example.com:443/", "https://example.com/", "example.com"},
      {"http://[::1]:8080/", "http://[::1]:8080/", "[::1]"},
  };
  for (const auto& c : cases) {
    auto u = threadUrlParser().parse(c.input);
    ASSERT_TRUE(u) << c.input;
    EXPECT_EQ(u->href, c.href) << c.input;
    EXPECT_EQ(u->hostname, c.hostname) << c.input;
  }
}

TEST(UrlParser, RejectsWhatIsNotAUrl) {
  for (const char* input : {"not a url", "http://exa mple.com/", "http://a.com:99999/", "", "http://[::1/",
                            "\xff\xfe"}) {
    EXPECT_FALSE(threadUrlParser().parse(input)) << input;
  }
  EXPECT_EQ(threadUrlParser().parse("../c?d", "https://a.test/x/y")->href, "https://a.test/c?d");
}

TEST(UrlParser, CanonicalParserAgreesWithTheStandardOnEngineAddresses) {
  for (const char* input : {"https://www.example.com/path/x?y=1#z", "http://127.0.0.1:8080/", "https://a.test/",
                            "http://[::1]:8080/p", "https://u:p@h.test/?", "https://h.test/a%20b?q=%E2%9C%93#",
                            "socks5://127.0.0.1:1080", "https://xn--bcher-kva.example/|x^", "file:///tmp/a",
                            "mirevo://localhost/pages/newtab.html", "about:blank", "data:text/html,hi"}) {
    auto standard = threadUrlParser().parse(input);
    auto fast = canonicalUrlParser().parse(standard ? standard->href : input);
    ASSERT_EQ(bool(standard), bool(fast)) << input;
    if (!standard) continue;
    EXPECT_EQ(fast->hostname, standard->hostname) << input;
    EXPECT_EQ(fast->port, standard->port) << input;
    EXPECT_EQ(fast->protocol, standard->protocol) << input;
    EXPECT_EQ(fast->pathname, standard->pathname) << input;
    EXPECT_EQ(fast->search, standard->search) << input;
    EXPECT_EQ(fast->hash, standard->hash) << input;
    EXPECT_EQ(fast->username, standard->username) << input;
  }
}
