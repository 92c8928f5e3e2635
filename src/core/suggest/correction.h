#pragma once
// "Did you mean": the well-known site a mistyped host was meant to be ("gogle.com" is
// Google, "youtub" is YouTube).
#include <string_view>

#include "core/suggest/site_table.h"

namespace mirevo::suggest {

// The well-known row closest to `typedHost` within the allowed distance (1 below 9 bytes,
// else 2), or nullptr. Only plain ASCII hosts of at least 5 bytes are corrected; a host
// typed with a dot is compared with whole table hosts, one without a dot with the first
// label of each. An exact match means nothing was mistyped: no correction then.
const KnownSite* correctionFor(std::string_view typedHost);

}  // namespace mirevo::suggest
