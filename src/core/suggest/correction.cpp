/*
 * Scans the known-site table for the row nearest to a typed host by osaDistance, after cheap
 * checks on characters and length.
 */
#include "core/suggest/correction.h"

#include <algorithm>

#include "core/suggest/edit_distance.h"

namespace mirevo::suggest {
namespace {

constexpr std::size_t kMinBytes = 5;

bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::size_t lengthGap(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

}  // namespace

const KnownSite* correctionFor(std::string_view typed) {
  if (typed.size() < kMinBytes || !std::all_of(typed.begin(), typed.end(), isHostChar)) return nullptr;
  const std::size_t allowed = typed.size() < 9 ? 1 : 2;
  const bool dotted = typed.find('.') != std::string_view::npos;
  const KnownSite* best = nullptr;
  std::size_t bestDistance = 0;
  for (const auto& row : knownSites()) {
    const std::string_view target = dotted ? row.host : row.host.substr(0, row.host.find('.'));
    // The distance is never less than the difference in length, so a wider gap rules the row out
    // before any table is computed.
    if (target.size() < kMinBytes || lengthGap(target.size(), typed.size()) > allowed) continue;
    const std::size_t d = osaDistance(typed, target);
    if (d == 0) return nullptr;
    // The strict comparison keeps the earlier table row on a tie.
    if (d <= allowed && (!best || d < bestDistance)) {
      best = &row;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace mirevo::suggest
