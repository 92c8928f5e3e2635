#pragma once
// The fast reading of an address that is already in the form the URL Standard serialises
// URLs to (as the engine hands over the address of every request). Such an address is its
// own parse: each part is a piece of the text, with nothing to decode, lower-case or
// resolve. Reading it takes one pass and no allocation beyond the parts.
#include <optional>
#include <string_view>

#include "core/url/url.h"

namespace mirevo::url {

// The parts of `text` when it is a URL with a host exactly as the URL Standard serialises
// one, so that the Standard's parser would return `text` unchanged with the same parts.
// Nothing for every other text, and also for serialised forms this reading does not vouch
// for (file URLs, IPv6 hosts, hosts in punycode or ending in a number, anything beyond
// printable ASCII): the caller then asks the Standard's parser. It never answers
// differently from that parser, only less often.
std::optional<Url> readSerialisedUrl(std::string_view text);

}  // namespace mirevo::url
