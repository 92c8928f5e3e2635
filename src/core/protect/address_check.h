#pragma once
// `mirevo --check ADDRESS...`: what the protection would do with each address, and why, as
// one line of JSON per address. The program wires the flag; this is the whole logic.
#include <string>
#include <string_view>
#include <vector>

#include "core/filter/filter_state.h"
#include "core/protect/link_cleaning.h"
#include "core/settings/settings_reads.h"
#include "core/url/url.h"

namespace mirevo::protect {

// One line for `input`: {"input", "decision" ("allow", "block", "load" or "question"),
// "category" (the block category, "fake" for a question, else null), "url" (the address the
// tab would load next: the blocked page, the rewritten address, or null when allowed),
// "reason" (a short sentence)}. Input that is not a URL the engine would load is resolved as
// address-bar input first, and the reason says so. `state` carries the settings to use.
std::string checkAddressLine(std::string_view input, const filter::FilterState& state, std::string_view searchEngine,
                             const TrackingParams& tracking, const url::Parser& parser);

// The lines for every argument, with the embedded rule lists and tracking tags and the
// settings of `record`.
std::vector<std::string> checkAddresses(const std::vector<std::string>& inputs, const settings::Record& record,
                                        const url::Parser& parser);

}  // namespace mirevo::protect
