#pragma once
// Addresses carried inside addresses. Archives, caches, readers, paywall removers,
// redirectors and translators take the address of the site they serve in their path or
// query ("/web/2020/https://site.example/", "?u=https%3A%2F%2Fsite.example", "/site.example"),
// with or without the scheme, percent-encoded once or more. Such a service shows the other
// site, so the filter checks the hosts found there as well.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/url.h"

namespace mirevo::filter {

struct CarriedHost {
  std::string host;  // ASCII, lower case, punycode labels, no port
  // Written as an address ("http://", "https://", "//" at the start of a query value, or
  // "www."), rather than a bare name that only reads like a host.
  bool addressed = false;
};

// Bounds that keep a hostile address cheap: a 2 MB address costs what its first bytes cost.
// Real services never read further: web servers refuse request lines of more than 8 to
// 64 KB.
struct CarriedLimits {
  std::size_t maxTextBytes = 32 * 1024;  // read of the path, and of the query
  int maxDecodes = 3;                    // rounds of percent-decoding after the text as written
  std::size_t maxHosts = 64;             // distinct hosts found
};

// The distinct hosts that the path and query of `url` carry, in the order found: every
// "http:"/"https:" address (any slashes or backslashes after the colon, user name and port
// dropped), and every word that is a host name with at least two labels whose last label is
// a top-level domain ("pornhub.com", "www.example.org", but not "index.html" or an e-mail
// address). Each further round of percent-decoding is read too, while it changes the text.
std::vector<CarriedHost> carriedHosts(const url::Url& url, const CarriedLimits& limits = {});

// The same for one text (a path, a query or a value).
std::vector<CarriedHost> carriedHostsIn(std::string_view text, const CarriedLimits& limits = {});

}  // namespace mirevo::filter
