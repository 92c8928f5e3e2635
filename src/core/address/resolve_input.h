#pragma once
// Address-bar input: the text the user typed becomes the address the tab loads, either the
// text itself as an address or a strict safe search on the user's search engine.
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace mirevo::address {

struct ResolvedInput {
  std::string url;
  bool isSearch = false;
};

// Resolves `input` with the search engine named by the `searchEngine` setting ("google",
// "bing", "duckduckgo", "brave"; any other name is Google). Addresses that already name
// "http://", "https://", "file:", "edge:" or the browser's own scheme are returned trimmed and
// otherwise as typed; text with a space is a search; otherwise "https://" + text is parsed
// with the engine's parser: an IP address or "localhost" gives "http://" + text, a host with
// a dot "https://" + text, anything else a search. Pure; never fails.
ResolvedInput resolveInput(std::string_view input, std::string_view searchEngine, const url::Parser& parser);

// The strict search address for `query` on `searchEngine`.
std::string searchAddress(std::string_view query, std::string_view searchEngine);

}  // namespace mirevo::address
