#include <gtest/gtest.h>

#include "core/protect/https_upgrade.h"
#include "unit/filter/filter_fixture.h"

using namespace mirevo::protect;
using mirevo::testing::engineParser;
using mirevo::testing::makeState;

TEST(HttpsUpgrade, PublicHostTable) {
  struct Case { std::string_view host; bool isPublic; } cases[] = {
      {"example.com", true},   {"EXAMPLE.com.", true},  {"", false},           {"localhost", false},
      {"a.localhost", false},  {"printer.local", false}, {"nas.lan", false},    {"router.home", false},
      {"corp.internal", false}, {"intranet", false},    {"192.168.1.1", false}, {"10.1.2.3", false},
      {"127.0.0.1", false},    {"172.16.0.1", false},   {"172.32.0.1", true},   {"169.254.1.1", false},
      {"0.0.0.0", false},      {"8.8.8.8", true},       {"[::1]", false},       {"[::]", false},
      {"[fd00::1]", false},    {"[fe80::1]", false},    {"[2001:db8::1]", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isPublicHost(c.host), c.isPublic) << c.host;
}

TEST(HttpsUpgrade, UpgradeAllowedSitesAndFailureWindow) {
  const auto& p = engineParser();
  auto up = httpsUpgrade(*p.parse("http://example.com/a?b"), nullptr);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->httpsUrl, "https://example.com/a?b");
  EXPECT_EQ(up->pending, (PendingUpgrade{"example.com", "http://example.com/a?b"}));
  for (auto local : {"http://192.168.1.1/", "http://printer.local/", "http://intranet/", "https://example.com/"}) {
    EXPECT_FALSE(httpsUpgrade(*p.parse(local), nullptr)) << local;
  }

  HttpsUpgrades upgrades;
  auto state = makeState(R"({"adult": ["adult.test"]})");
  EXPECT_FALSE(upgrades.allowPlain(state, *p.parse("http://adult.test/")));  // a blocked site stays blocked
  EXPECT_TRUE(upgrades.allowPlain(state, *p.parse("http://www.old.example.co.uk/")));
  EXPECT_FALSE(httpsUpgrade(*p.parse("http://shop.example.co.uk/x"), &upgrades));  // the whole site
  EXPECT_TRUE(httpsUpgrade(*p.parse("http://example.com/"), &upgrades));
  HttpsUpgrades copy;  // another process's copy of the choices
  copy.setPlainSites(upgrades.plainSites());
  EXPECT_EQ(copy.plainSites(), std::vector<std::string>{"example.co.uk"});
  EXPECT_FALSE(httpsUpgrade(*p.parse("http://example.co.uk/"), &copy));

  upgrades.record(up->pending, 1'000);
  EXPECT_EQ(upgrades.failedUpgrade("example.com", 11'000), "http://example.com/a?b");
  EXPECT_EQ(upgrades.failedUpgrade("example.com", 31'000), std::nullopt);
  EXPECT_EQ(upgrades.failedUpgrade("other.com", 2'000), std::nullopt);
  upgrades.record({"www.plain.test", "http://www.plain.test/"}, 40'000);
  EXPECT_EQ(upgrades.failedUpgrade("plain.test", 41'000), "http://www.plain.test/");  // compared normalised
}
