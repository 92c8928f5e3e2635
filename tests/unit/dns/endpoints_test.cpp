// Which resolver is asked, and the exact address of a question.
#include <gtest/gtest.h>

#include <string>

#include "core/dns/endpoints.h"
#include "core/settings/settings_defaults.h"

namespace mirevo::dns {
namespace {

TEST(DnsEndpoints, OnlyHttpsOrLoopbackHttpIsUsable) {
  const struct {
    const char* endpoint;
    bool usable;
  } cases[] = {
      {"https://family.cloudflare-dns.com/dns-query", true},
      {"https://family.adguard-dns.com/resolve", true},
      {"http://127.0.0.1:8053/dns-query", true},
      {"http://localhost:8053/resolve", true},
      {"http://[::1]:8053/dns-query", true},
      {"http://family.cloudflare-dns.com/dns-query", false},  // the name would travel in the clear
      {"http://127.0.0.1.example.com/dns-query", false},
      {"ftp://127.0.0.1/dns-query", false},
      {"family.cloudflare-dns.com/dns-query", false},
      {"https://", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(usableEndpoint(c.endpoint), c.usable) << c.endpoint;
}

TEST(DnsEndpoints, TheProviderChoosesItsEndpoint) {
  auto with = [](nlohmann::json changes) {
    settings::Record r = settings::defaults();
    for (const auto& [k, v] : changes.items()) r[k] = v;
    return endpointFor(r);
  };
  EXPECT_EQ(with({}), "https://family.cloudflare-dns.com/dns-query");
  EXPECT_EQ(with({{"familyDns", "adguard"}}), "https://family.adguard-dns.com/resolve");
  for (const char* off : {"off", "Cloudflare", "adguard ", ""}) EXPECT_EQ(with({{"familyDns", off}}), "") << off;
  EXPECT_EQ(with({{"familyDns", 1}}), "");
  EXPECT_EQ(with({{"familyDnsCloudflareUrl", "http://127.0.0.1:9/dns-query"}}), "http://127.0.0.1:9/dns-query");
  EXPECT_EQ(with({{"familyDns", "adguard"}, {"familyDnsAdguardUrl", "https://doh.example/resolve"}}),
            "https://doh.example/resolve");
  // A setting that cannot be used keeps the provider's own endpoint: the check stays on.
  EXPECT_EQ(with({{"familyDnsCloudflareUrl", "http://filter.example/dns-query"}}),
            "https://family.cloudflare-dns.com/dns-query");
  EXPECT_EQ(with({{"familyDnsCloudflareUrl", 42}}), "https://family.cloudflare-dns.com/dns-query");
}

TEST(DnsEndpoints, QuestionAddressCarriesNameThenType) {
  EXPECT_EQ(queryUrl("https://family.cloudflare-dns.com/dns-query", "example.com"),
            "https://family.cloudflare-dns.com/dns-query?name=example.com&type=A");
  EXPECT_EQ(queryUrl("https://doh.example/resolve?ct=application/dns-json#top", "xn--bcher-kva.example"),
            "https://doh.example/resolve?ct=application/dns-json&name=xn--bcher-kva.example&type=A");
  // A name can never add or change a parameter of the question.
  const auto odd = queryUrl("http://127.0.0.1:1/dns-query", "a b&type=AAAA#x");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->find("&type=AAAA"), std::string::npos) << *odd;
  EXPECT_EQ(odd->find('#'), std::string::npos) << *odd;
  EXPECT_EQ(odd->substr(odd->size() - 7), "&type=A") << *odd;
  EXPECT_FALSE(queryUrl("http://doh.example/dns-query", "example.com"));
  EXPECT_FALSE(queryUrl("", "example.com"));
}

}  // namespace
}  // namespace mirevo::dns
