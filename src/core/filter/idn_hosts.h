#pragma once
// International host names in the two forms the filter meets them: the ASCII form the URL
// parser gives ("xn--..." labels) and the Unicode form a person reads. Both conversions
// follow UTS #46 as the URL Standard applies it (ICU's implementation).
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::filter {

// True when `host` may hold letters outside ASCII: a label in punycode ("xn--") or a byte
// that is not ASCII. A cheap test, so that plain hosts never reach the conversions below.
bool mayBeInternational(std::string_view host);

// The ASCII form of `host` (lower case, "xn--" labels), or nothing when it is no valid
// host name (disallowed characters, bad punycode, ill-formed UTF-8).
std::optional<std::string> hostToAscii(std::string_view host);

// The Unicode form of `host` (UTF-8), or nothing when it is no valid host name.
std::optional<std::string> hostToUnicode(std::string_view host);

}  // namespace mirevo::filter
