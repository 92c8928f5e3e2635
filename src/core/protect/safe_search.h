#pragma once
// Strict safe search: a search on one of five engines is reloaded with the engine's strict
// parameter, and requests to the video site carry its restricted-mode header.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/url/url.h"

namespace mirevo::protect {

// The address of the same search with the engine's strict parameter (and without any other
// value of it), or nothing when `url` is no search of a listed engine or is already strict.
// Query pairs are decoded and encoded again, so "%20" may come back as "+".
std::optional<std::string> safeSearchRewrite(const url::Url& url);

// The header the video site reads to restrict its content, for a request to `host` (as the
// URL parser gives it) when safe search is on; nothing for other hosts.
std::optional<std::pair<std::string_view, std::string_view>> restrictedModeHeader(std::string_view host);

}  // namespace mirevo::protect
