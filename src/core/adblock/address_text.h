#pragma once
// The one normal form in which ad patterns and request addresses are compared, so that an
// address cannot slip past a pattern by its spelling: ASCII letters are lower-cased, and an
// escape of an unreserved character ("%61" for "a", "%2E" for ".") is decoded, since a server
// must treat both spellings as the same address. Other escapes stay as written ("%2F" is not
// a "/" to a server, nor "%3F" a "?").
#include <cstddef>
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace mirevo::adblock {

// Writes the normal form of `text` to `out`, which has room for text.size() bytes (the form
// is never longer); returns its length.
std::size_t writeComparable(char* out, std::string_view text);

// Appends the normal form of `text` to `out`.
void appendComparable(std::string& out, std::string_view text);
std::string comparableText(std::string_view text);

// The query of a URL with its "?": "?" alone for an empty query, "" when there is none.
std::string_view queryTextOf(const url::Url& url);

// The path-and-query text of a URL: its path, then "?" and the query when the URL has one
// (an empty query too); no scheme, host or fragment.
std::string pathAndQueryOf(const url::Url& url);

}  // namespace mirevo::adblock
