// The program's own services beside the engine: the raise request of a second launch, which
// must leave the JavaScript runtime's thread-stopping signals alone.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "engine_harness.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "platform/webkitgtk/toolkit.h"

using namespace mirevo;

namespace {

TEST(RaiseRequest, EachRequestFileRaisesOnceAndIsTakenAway) {
  mirevo::testing::TempDir dir;
  const auto request = dir.path() / ".raise-request";
  std::ofstream(request) << "stale";
  int raised = 0;
  platform::onRaiseRequest(request, [&] { ++raised; });
  EXPECT_FALSE(std::filesystem::exists(request)) << "a request left from an earlier run is dropped";

  for (int round = 1; round <= 2; ++round) {
    std::ofstream(request) << round;
    ASSERT_TRUE(test::spinUntil([&] { return raised == round; }, 10000)) << "round " << round;
    EXPECT_FALSE(std::filesystem::exists(request));
  }
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(raised, 2) << "the several file events of one request raise once";
}

// The URL parser runs JavaScript on a worker thread, and the runtime's garbage collector stops
// that thread with SIGUSR1 (SIGUSR2 serves its other traps). Taking either signal over froze
// the whole program after some thousands of addresses, so the raise watch must leave both
// exactly as the runtime set them.
TEST(RaiseRequest, LeavesTheJavaScriptRuntimesSignalsAlone) {
  mirevo::testing::TempDir dir;
  ASSERT_TRUE(platform::threadUrlParser().parse("https://a.example/"));  // the runtime is up
  auto handlerOf = [](int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return reinterpret_cast<void*>(now.sa_sigaction);
  };
  void* const usr1 = handlerOf(SIGUSR1);
  void* const usr2 = handlerOf(SIGUSR2);
  EXPECT_NE(usr1, reinterpret_cast<void*>(SIG_DFL)) << "the runtime installs its thread-stopping handler";
  platform::onRaiseRequest(dir.path() / ".raise-request", [] {});
  EXPECT_EQ(handlerOf(SIGUSR1), usr1);
  EXPECT_EQ(handlerOf(SIGUSR2), usr2);
  EXPECT_TRUE(platform::threadUrlParser().parse("https://b.example/"));
}

}  // namespace
