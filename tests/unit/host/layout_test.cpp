#include "host/layout.h"

#include <gtest/gtest.h>

namespace mirevo::host {
namespace {

struct BoundsCase {
  const char* name;
  LayoutInput in;
  platform::Rect want;
};

TEST(TabBounds, FollowsTheChromeSurfaces) {
  auto in = [](double w, double h) {
    LayoutInput i;
    i.client = {w, h};
    return i;
  };
  LayoutInput drawer = in(1000, 800);
  drawer.drawerOpen = true;
  LayoutInput tiny = in(300, 120);
  LayoutInput suggest = in(1280, 820);
  suggest.bookmarksBar = true;
  suggest.suggestHeight = 500;  // counts as 360
  LayoutInput infobar = in(1280, 820);
  infobar.infobarHeight = 200;  // counts as 140
  infobar.suggestHeight = -20;  // counts as 0
  LayoutInput full = in(1280, 820);
  full.fullscreen = true;
  full.drawerOpen = true;
  full.suggestHeight = 100;
  LayoutInput dock = in(1280, 820);
  dock.docked = true;
  dock.dockHeight = 300;
  LayoutInput dockSmallStage = in(1280, 400);  // stage 303: the dock is cut to 113, then raised to 140
  dockSmallStage.docked = true;
  dockSmallStage.dockHeight = 300;

  const BoundsCase cases[] = {
      {"plain", in(1280, 820), {5, 92, 1270, 723}},
      {"drawer open on 1000 wide", drawer, {5, 92, 625, 703}},
      {"120 high never below 50", tiny, {5, 92, 290, 50}},
      {"bookmarks bar and a 500 list", suggest, {5, 488, 1270, 327}},
      {"infobar capped, negative list ignored", infobar, {5, 232, 1270, 583}},
      {"fullscreen covers everything", full, {0, 0, 1280, 820}},
      {"docked developer tools", dock, {5, 92, 1270, 393}},
      {"dock on a small stage", dockSmallStage, {5, 92, 1270, 133}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tabBounds(c.in), c.want) << c.name;
  }
}

}  // namespace
}  // namespace mirevo::host
