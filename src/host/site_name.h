#pragma once
// Host names as the browser compares them: the site name of an address and the domain match
// used by the site lists of the settings (allow list, muted sites, ad-allowed sites).
#include <string>
#include <string_view>
#include <vector>

#include "core/url/url.h"

namespace mirevo::host {

// Trimmed, trailing dots removed, ASCII letters lower-cased and one leading "www." removed.
std::string normaliseHost(std::string_view host);

// The host of `address` as the engine parses it ("" when it has none or does not parse).
std::string hostOf(const url::Parser& parser, std::string_view address);

// The normalised host of `address` (the "site name"); "" when the address has no host.
std::string siteName(const url::Parser& parser, std::string_view address);

// `host` equals an entry or ends with "." followed by one.
bool matchesDomainList(std::string_view host, const std::vector<std::string>& entries);

// The origin of a document address: scheme "://" host, and ":" port when one is given.
// Empty when the address does not parse or has no host.
std::string originOf(const url::Parser& parser, std::string_view address);

}  // namespace mirevo::host
