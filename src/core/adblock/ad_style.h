#pragma once
// The cosmetic half of the ad blocker: a style sheet that hides the usual ad slots, which the
// page script attaches on pages where ads are blocked.
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::adblock {

// The selectors in their order, twelve to a rule ("sel1,sel2,...{display:none!important}"),
// the rules joined with a line feed and no trailing one; no selectors give "". Grouping keeps
// the damage of a selector the engine does not understand to its own rule of twelve.
std::string adStyleSheet(const std::vector<std::string>& selectors);

// The style sheet of the embedded "data/adblock.json" (empty when the file is faulty).
std::string shippedAdStyleSheet();

}  // namespace mirevo::adblock
