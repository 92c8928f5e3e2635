#pragma once
#include <string>
#include <string_view>

namespace mirevo::text {

// True when `s` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view s);

// ASCII white space as the browser's own texts understand it: space, tab, CR, LF, FF, VT.
bool isAsciiSpace(char c);
std::string_view trim(std::string_view s);
std::string asciiLower(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

// Unicode white space (the White_Space property).
bool isUnicodeSpace(char32_t c);

// Appends the UTF-8 form of the code point `c` (which must be a scalar value).
void appendUtf8(std::string& out, char32_t c);

// Cuts `s` to at most `n` Unicode code points without splitting a UTF-8 sequence.
std::string firstCodePoints(std::string_view s, std::size_t n);

}  // namespace mirevo::text
