#pragma once
// Where the tab web views of a window lie over the chrome page. The chrome's style sheet
// uses the same numbers, so the page stage and the views line up exactly.
#include "platform/platform.h"

namespace mirevo::host {

inline constexpr double kTitleH = 42;   // title bar and tab strip
inline constexpr double kToolH = 50;    // toolbar with the address bar
inline constexpr double kInset = 5;     // gap around the stage
inline constexpr double kStatusH = 5;   // bottom strip
inline constexpr double kDrawerW = 360;
inline constexpr double kBookmarksH = 36;
inline constexpr double kMinTabSide = 50;
inline constexpr double kDockMin = 140;
inline constexpr double kDockMax = 4000;
inline constexpr double kDockBar = 30;
inline constexpr double kDockStageReserve = 190;
inline constexpr double kInfobarMax = 140;
inline constexpr double kSuggestMax = 360;

struct LayoutInput {
  platform::Size client;  // logical pixels
  bool fullscreen = false;  // window or page fullscreen
  bool drawerOpen = false;
  bool bookmarksBar = false;
  double suggestHeight = 0;
  double infobarHeight = 0;
  bool docked = false;  // the active tab has docked developer tools
  double dockHeight = 0;
};

// The bounds every tab web view of the window gets.
platform::Rect tabBounds(const LayoutInput& in);

}  // namespace mirevo::host
