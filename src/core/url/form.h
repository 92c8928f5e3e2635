#pragma once
// application/x-www-form-urlencoded, as the URL Standard defines it. Used for search
// addresses, the blocked-page address and query strings the browser reads itself.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirevo::url {

// Serialises one name or value: ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte of the UTF-8 text becomes "%XX" (upper-case hexadecimal).
std::string formEncode(std::string_view text);

// Decodes one name or value: "+" becomes a space and valid "%XX" sequences become their
// byte; anything else (a lone "%", "%G1") stays as written.
std::string formDecode(std::string_view text);

// Splits a query (without its leading "?") into decoded name/value pairs, in order,
// skipping empty sequences; a sequence without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> parseForm(std::string_view query);

}  // namespace mirevo::url
