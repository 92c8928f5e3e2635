// What the once-a-second tick sends to the frame page: nothing at all while nothing changes,
// and one snapshot for a change of the counters, not one every other tick until they are saved.
#include "host_fixture.h"

namespace mirevo::host::testing {

namespace {
const std::string kUpdate = "window.VXShell && VXShell.update(";
}

TEST_F(HostTest, AQuietBrowserSendsItsFrameNothingOnTicks) {
  startShown({"https://a.example/"});
  tick(3);
  const std::size_t before = chromeOf(win()).scripts.size();
  tick(40);
  EXPECT_EQ(chromeOf(win()).scripts.size(), before) << chromeOf(win()).scripts.back();
}

TEST_F(HostTest, ACounterChangeReachesTheFrameOnceOnTheNextEvenTick) {
  startShown({"https://a.example/"});
  tick(3);
  const std::size_t before = chromeScripts(win(), kUpdate).size();
  event(ev::Stat{"linksCleaned"});
  tick(2);
  ASSERT_EQ(chromeScripts(win(), kUpdate).size(), before + 1);
  EXPECT_EQ(lastSnapshot(win())["stats"]["linksCleaned"], 1);
  // Still unsaved for a while, but nothing new to draw.
  tick(20);
  EXPECT_EQ(chromeScripts(win(), kUpdate).size(), before + 1);
  // A further change is news again.
  event(ev::Stat{"linksCleaned"});
  tick(2);
  ASSERT_EQ(chromeScripts(win(), kUpdate).size(), before + 2);
  EXPECT_EQ(lastSnapshot(win())["stats"]["linksCleaned"], 2);
}

}  // namespace mirevo::host::testing
