#pragma once
// Unicode-aware text helpers for titles, folder names and history searches. Bytes that are
// not valid UTF-8 are kept as they are and never count as white space.
#include <string>
#include <string_view>

#include "core/text/utf8.h"

namespace mirevo::stores {

// True for the code points of Unicode's White_Space property.
using text::isUnicodeSpace;

// Splits at Unicode white space, drops empty pieces and joins the rest with single spaces.
std::string collapseSpaces(std::string_view s);

// Removes Unicode white space from both ends.
std::string_view trimUnicode(std::string_view s);

// Simple (one code point to one code point) Unicode lower-casing. Falls back to ASCII
// lower-casing when the system has no UTF-8 character tables.
std::string lowerCase(std::string_view s);

// Same, into `out` (cleared first), so that a loop can reuse one buffer.
void lowerCaseInto(std::string_view s, std::string& out);

}  // namespace mirevo::stores
