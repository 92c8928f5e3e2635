#pragma once
// Replacing the query of a parsed URL, as the URL Standard's `search` setter would for a
// query that needs no further escaping.
#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace mirevo::url {

// The query of `url` exactly as serialised, without its "?" ("" when there is none).
std::string_view queryOf(const Url& url);

// The address of `url` with its query replaced by `query` (without "?"), or removed
// altogether when `query` is nothing. It is built from the URL's parts: scheme, credentials,
// host, port and path as the parser gave them, the new query, then the fragment (an empty
// fragment, "#" alone, included). `query` must hold only characters that the query of a URL
// keeps as they are (form-encoded text does).
//
// Nothing when the parts do not add up to `url.href`: the parts then come from a reading
// of another text than the address, and a rewrite built from them would load an address
// that nobody asked for.
std::optional<std::string> withQuery(const Url& url, std::optional<std::string_view> query);

}  // namespace mirevo::url
