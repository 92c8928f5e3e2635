#include <gtest/gtest.h>

#include "core/filter/host_names.h"
#include "core/filter/host_set.h"

using namespace mirevo::filter;

TEST(HostNames, NormaliseTable) {
  struct Case { std::string_view in, out; } cases[] = {
      {"WWW.Example.COM.", "example.com"},
      {"www.", ""},
      {"a.b..", "a.b"},
      {"\xc2\xa0 www.x.org\xe3\x80\x80", "x.org"},  // NBSP and ideographic space are trimmed
      {"www", "www"},
      {"wwwx.com", "wwwx.com"},
      {"www.www.x.org", "www.x.org"},  // only one "www." goes
      {"\xc3\x89" "COLE.fr", "\xc3\x89" "cole.fr"},  // only ASCII letters are lowered
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseHost(c.in), c.out) << c.in;
}

TEST(HostNames, DomainMatchCoversSubdomainsNotSuffixes) {
  EXPECT_TRUE(domainMatch("example.com", "example.com"));
  EXPECT_TRUE(domainMatch("a.b.example.com", "example.com"));
  EXPECT_FALSE(domainMatch("badexample.com", "example.com"));
  EXPECT_FALSE(domainMatch("example.com", ""));
  EXPECT_FALSE(domainMatch("com", "example.com"));
}

TEST(HostNames, RegistrableSiteTable) {
  struct Case { std::string_view host, site; } cases[] = {
      {"news.example.co.uk", "example.co.uk"}, {"a.b.example.com", "example.com"},
      {"a.example.de", "example.de"},          {"example.co.uk", "example.co.uk"},
      {"x.example.com.bd", "example.com.bd"},  {"a.b.example.abc", "example.abc"},
      {"localhost", "localhost"},              {"example.com", "example.com"},
  };
  for (const auto& c : cases) EXPECT_EQ(registrableSite(c.host), c.site) << c.host;
}

TEST(HostSet, ParentWalkFindsEveryLevelAndSurvivesGrowth) {
  HostSet set;
  for (int i = 0; i < 5000; ++i) set.add("site" + std::to_string(i) + ".test");
  set.add("example.com");
  EXPECT_TRUE(set.coversHost("a.b.example.com"));
  EXPECT_TRUE(set.coversHost("site4999.test"));
  EXPECT_TRUE(set.coversHost("deep.site17.test"));
  EXPECT_FALSE(set.coversHost("badexample.com"));
  EXPECT_FALSE(set.coversHost("com"));
  set.add("example.com");  // duplicates collapse
  EXPECT_EQ(set.size(), 5001u);
  EXPECT_EQ(set.entries().front(), "site0.test");
  EXPECT_EQ(set.entries().back(), "example.com");
}

TEST(HostTable, TopLevelBitsCountOnlyForParents) {
  HostTable table;
  table.add("xxx", 16);
  table.add("site.xxx", 1);
  EXPECT_EQ(table.walk("xxx", 16), 0u);
  EXPECT_EQ(table.walk("a.xxx", 16), 16u);
  EXPECT_EQ(table.walk("www.site.xxx", 16), 17u);
}
