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

// `url.href` with its query replaced by `query` (without "?"), or removed altogether when
// `query` is nothing. Scheme, host, path and fragment stay exactly as the parser wrote them,
// an empty fragment ("#" alone) included. `query` must hold only characters that the query
// of a URL keeps as they are (form-encoded text does).
std::string withQuery(const Url& url, std::optional<std::string_view> query);

}  // namespace mirevo::url
