#pragma once
// Address-bar text to the address a tab loads.
//
// TEMPORARY: this is a stand-in until the address-input resolver of src/core/address lands;
// the host then calls that one and this file goes away. It follows the same rules: text that
// already names a scheme the browser opens is kept, a host name with a dot (or an IP address,
// or localhost) becomes an address, anything else is a strict safe search on the user's
// search engine.
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace mirevo::host {

std::string resolveAddressInput(std::string_view input, std::string_view searchEngine, const url::Parser& parser);

}  // namespace mirevo::host
