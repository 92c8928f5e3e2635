#include "host/layout.h"

#include <algorithm>
#include <cmath>

namespace mirevo::host {

platform::Rect tabBounds(const LayoutInput& in) {
  const double w = in.client.w, h = in.client.h;
  if (in.fullscreen) return {0, 0, w, h};
  const double right = in.drawerOpen ? kDrawerW + 2 * kInset : kInset;
  const double top0 = in.bookmarksBar ? kTitleH + kToolH + kBookmarksH : kTitleH + kToolH;
  const double suggest = std::clamp(in.suggestHeight, 0.0, kSuggestMax);
  const double infobar = std::clamp(in.infobarHeight, 0.0, kInfobarMax);
  const double top = top0 + suggest + infobar;
  const double width = std::max(kMinTabSide, w - kInset - right);
  const double stage = std::max(kMinTabSide, h - top - kInset);
  double height = stage;
  if (in.docked) {
    double dock = in.dockHeight;
    const double limit = stage - kDockStageReserve;
    if (!std::isnan(limit)) dock = std::min(dock, limit);
    height = std::max(kMinTabSide, stage - std::max(dock, kDockMin) - kDockBar);
  }
  return {kInset, top, width, height};
}

}  // namespace mirevo::host
