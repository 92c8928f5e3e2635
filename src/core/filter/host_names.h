#pragma once
// Host names as the protection decisions compare them. Every list entry and every host is
// compared in one normal form, so that case, trailing dots and a leading "www." never let
// an address slip past a rule.
#include <string>
#include <string_view>

namespace mirevo::filter {

// Trims Unicode white space, removes every trailing ".", lower-cases ASCII letters and then
// removes one leading "www." when the text is at least 4 characters long. "www." alone
// becomes "". The result may be empty.
std::string normaliseHost(std::string_view host);

// The same normal form written into `buffer` when a copy is needed; the returned view points
// into `host` or `buffer`. Lets hot paths avoid an allocation for hosts that are already
// lower case (every host the URL parser gives).
std::string_view normaliseHostInto(std::string_view host, std::string& buffer);

// True when `host` equals `entry` or ends with "." followed by `entry`. Both are expected in
// lower case. An empty entry matches no non-empty host.
bool domainMatch(std::string_view host, std::string_view entry);

// The registrable site of a host: the host itself with at most two labels; the last three
// labels when the last label is a two-letter country code under a generic second level
// ("co", "com", "org", ...); otherwise the last two labels.
std::string_view registrableSite(std::string_view host);

// True for a dotted-quad IPv4 address or a bracketed or bare IPv6 address.
bool isIpAddress(std::string_view host);

}  // namespace mirevo::filter
