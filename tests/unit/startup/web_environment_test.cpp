#include <gtest/gtest.h>

#include "core/env/web_environment.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;

TEST(SecureDns, DecisionTable) {
  int probes = 0;
  std::string asked;
  auto answering = [&](const std::string& url, long timeout) {
    ++probes;
    asked = url;
    EXPECT_EQ(timeout, 800);
    return true;
  };
  auto silent = [&](const std::string&, long) { ++probes; return false; };

  auto strict = env::decideSecureDns({{"secureDns", "strict"}, {"familyDns", "adguard"}}, answering);
  EXPECT_EQ(strict.state, "on");
  EXPECT_EQ(strict.mode, "strict");
  EXPECT_EQ(strict.resolver, "https://family.adguard-dns.com/dns-query");
  EXPECT_EQ(probes, 0);

  auto off = env::decideSecureDns({{"secureDns", "off"}, {"familyDns", "cloudflare"}}, answering);
  EXPECT_EQ(off.state, "off");
  EXPECT_EQ(off.resolver, "");
  EXPECT_EQ(probes, 0);

  auto reachable = env::decideSecureDns({{"secureDns", "auto"}, {"familyDns", "off"}}, answering);
  EXPECT_EQ(reachable.state, "on");
  EXPECT_EQ(asked, "https://cloudflare-dns.com/dns-query?name=example.com&type=A");

  auto unreachable = env::decideSecureDns({{"secureDns", 7}, {"familyDns", "cloudflare"}}, silent);
  EXPECT_EQ(unreachable.state, "fallback");
  EXPECT_EQ(unreachable.mode, "auto");
  EXPECT_EQ(unreachable.resolver, "");
  EXPECT_EQ(probes, 2);
}

TEST(Proxy, OnlyPlainProxyAddressesAreUsable) {
  const auto& parser = platform::threadUrlParser();
  struct Case { const char* setting; const char* proxy; } cases[] = {
      {"socks5://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
      {"  http://Proxy.Example:3128/  ", "http://proxy.example:3128"},
      {"https://proxy.example", "https://proxy.example"},
      {"socks4://10.0.0.1", "socks4://10.0.0.1"},
      {"socks5://user@127.0.0.1:1080", nullptr},
      {"http://u:p@proxy.example:8080", nullptr},
      {"socks5://127.0.0.1:1080/path", nullptr},
      {"http://proxy.example:8080/?x=1", nullptr},
      {"http://proxy.example:8080/?", nullptr},
      {"ftp://proxy.example:21", nullptr},
      {"proxy.example:8080", nullptr},
      {"http://proxy.example:8080,http://b", nullptr},
      {"http://pro xy.example", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto got = env::usableProxy(c.setting, parser);
    if (c.proxy) {
      ASSERT_TRUE(got) << c.setting;
      EXPECT_EQ(*got, c.proxy) << c.setting;
    } else {
      EXPECT_FALSE(got) << c.setting << " gave " << got.value_or("");
    }
  }
}
