#pragma once
// The decision on every request a page makes, taken synchronously in the web process from
// the protection state the host publishes (the engine's request hook cannot wait).
#include <webkit2/webkit-web-extension.h>

#include <string_view>

#include "core/webproc/request_policy.h"

namespace mirevo::webext {

// The web process's copy of the host's protection state.
webproc::RequestPolicy& requestPolicy();

// Connects the request hook of a new page.
void watchRequests(WebKitWebPage* page);

// Tells the host something about a page (a block, a rewrite, a count).
void report(WebKitWebPage* page, std::string_view name, const nlohmann::json& body);

}  // namespace mirevo::webext
