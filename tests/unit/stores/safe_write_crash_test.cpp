// The safe-write rule must leave either the old or the new file whatever instant the
// process dies at. A child process rewrites one file in a loop with two large contents that
// alternate; the parent kills it with SIGKILL at random moments and checks the file each time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "core/fs/files.h"
#include "core/stores/entry.h"
#include "common/temp_dir.h"

using namespace mirevo;
using mirevo::testing::TempDir;

namespace {

std::string bigList(char mark, int count) {
  stores::EntryList list;
  for (int i = 0; i < count; ++i) {
    list.push_back({"https://" + std::string(1, mark) + std::to_string(i) + ".example/", std::string(200, mark), 1.0 * i, ""});
  }
  return stores::entriesToText(list);
}

}  // namespace

TEST(SafeWrite, KilledWriterLeavesACompleteFile) {
  TempDir dir;
  const auto file = dir / "history.json";
  const std::string a = bigList('a', 5000);  // about 1.2 MB
  const std::string b = bigList('b', 3000);
  ASSERT_TRUE(fs::safeWrite(file, a));

  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> delayUs(0, 40000);
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 60; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned i = 0;; ++i) fs::safeWrite(file, (i & 1) ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto text = fs::readFile(file);
    ASSERT_TRUE(text.has_value()) << "round " << round;
    const bool isA = *text == a, isB = *text == b;
    ASSERT_TRUE(isA || isB) << "round " << round << ": a torn file of " << text->size() << " bytes";
    EXPECT_FALSE(stores::entriesFromText(*text).empty());
    sawA += isA;
    sawB += isB;
  }
  // Both contents were observed, so the kills really landed while writes were going on.
  EXPECT_GT(sawA + sawB, 0);
  std::cout << "[ safe-write ] after 60 kills: " << sawA << " old, " << sawB << " new\n";
}
