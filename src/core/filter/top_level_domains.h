#pragma once
// The Internet's top-level domains ("com", "de", "zip", "xn--p1ai", ...), from the asset
// "data/top-level-domains.txt" that the build takes from the Public Suffix List. They tell
// a word that names a site ("pornhub.com") from one that does not ("index.html").
#include <string_view>

namespace mirevo::filter {

// True when `label` (ASCII, lower case; punycode for an international domain) is a
// delegated top-level domain.
bool isTopLevelDomain(std::string_view label);

}  // namespace mirevo::filter
