#pragma once
// Which commands weaken protection and must wait for the parent's PIN while the lock is
// engaged. Pure decisions on the settings record and a command's arguments.
#include <nlohmann/json.hpp>

#include <string_view>

namespace mirevo::host {

// True when applying `patch` to `current` would weaken protection: a protective switch
// leaving true, a lower filter level or sensitivity, the family DNS check turned off,
// extensions turned on, a filter pause set, a shorter prayer pause, a prayer location
// dropped, a schedule, time limit or blocked site removed, or a trusted, ad-allowed or
// approved site added. A patch that is not an object weakens nothing.
bool patchWeakensProtection(const nlohmann::json& current, const nlohmann::json& patch);

// True when the command `name` with `args` must wait for the PIN (while locked).
// `devtoolsDocked`: the active tab has docked developer tools, so `devtools` closes them.
bool commandNeedsPin(std::string_view name, const nlohmann::json& args, const nlohmann::json& settings,
                     bool devtoolsDocked);

}  // namespace mirevo::host
