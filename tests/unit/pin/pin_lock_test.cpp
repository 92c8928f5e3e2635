#include <gtest/gtest.h>

#include <string>

#include "core/pin/pin_hash.h"
#include "core/pin/pin_lock.h"
#include "common/fixed_now.h"
#include "common/temp_dir.h"

using namespace mirevo::pin;
using mirevo::testing::TempDir;
using nlohmann::json;

namespace {
using mirevo::testing::kNow;
constexpr double kSecond = 1000;
constexpr double kMinute = 60000;

LockRecord lockOnDisk(const TempDir& dir) {
  auto record = lockRecordFromText(dir.read("lock.json"));
  EXPECT_TRUE(record.has_value());
  return record.value_or(LockRecord{});
}
}  // namespace

TEST(PinHash, MatchesTheStoredFormat) {
  // Vectors computed independently: SHA-256 of "salt:pin", then 49999 rounds over the digest.
  EXPECT_EQ(pinHash(std::string(64, '0'), "1234"), "1427533d1ce94efaf75a1cd17c2b4ccc4c9182aea92457da9e36cab3d918026a");
  std::string ab;
  for (int i = 0; i < 32; ++i) ab += "ab";
  EXPECT_EQ(pinHash(ab, "12345678"), "9abc76d1d66074b3b6266ac363bbb8f467c74d5f000d02da3a28ba5c4993c273");
  const std::string salt = newSalt();
  EXPECT_EQ(salt.size(), 64u);
  EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(salt, newSalt());
}

TEST(PinLock, OnlyFourToEightAsciiDigitsAreAccepted) {
  struct Row {
    std::string pin;
    bool ok;
  } rows[] = {{"123", false}, {"123456789", false}, {"12a4", false}, {"12 4", false}, {" 1234", false},
              {"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", false},  // Arabic-Indic digits
              {"1234", true}, {"12345678", true}};
  for (const auto& r : rows) {
    TempDir dir;
    PinLock lock(dir.path());
    auto reply = lock.handleSetPin("", r.pin, kNow);
    EXPECT_EQ(reply.ok, r.ok) << r.pin;
    const json want = r.ok ? json{{"ok", true}} : json{{"ok", false}, {"error", "PIN must be 4 to 8 digits"}};
    EXPECT_EQ(reply.toJson(), want);
    EXPECT_EQ(dir.exists("lock.json"), r.ok);
    EXPECT_EQ(lock.active(), r.ok);
  }
}

TEST(PinLock, FileHoldsOnlySaltAndHashInOrder) {
  TempDir dir;
  PinLock lock(dir.path());
  ASSERT_EQ(lock.setPin("9081726"), SetPinStatus::Saved);
  const std::string text = dir.read("lock.json");
  EXPECT_EQ(text.find("9081726"), std::string::npos) << "the PIN never reaches the disk";
  EXPECT_EQ(text.substr(0, 12), "{\n  \"salt\": ");
  EXPECT_LT(text.find("\"hash\""), text.find("\"fails\""));
  EXPECT_LT(text.find("\"fails\": 0"), text.find("\"wait_until\""));
  const LockRecord record = lockOnDisk(dir);
  EXPECT_EQ(record.hash, pinHash(record.salt, "9081726"));
  EXPECT_TRUE(lock.check("9081726", kNow).ok);
}

TEST(PinLock, WrongTriesEarnGrowingWaits) {
  TempDir dir;
  PinLock lock(dir.path());
  ASSERT_EQ(lock.setPin("2468"), SetPinStatus::Saved);
  double t = kNow;
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lock.check("0000", t).message, "Wrong PIN") << i;
  EXPECT_EQ(lock.check("0000", t).message, "Too many wrong tries. Wait 60s.");
  EXPECT_EQ(lock.check("2468", t + 30 * kSecond).message, "Too many wrong tries. Wait 30s.")
      << "even the right PIN waits";
  EXPECT_EQ(lockOnDisk(dir).fails, 5u) << "a try during the wait does not count";

  t += kMinute;
  for (int i = 6; i <= 9; ++i) EXPECT_EQ(lock.check("0000", t).message, "Wrong PIN") << i;
  EXPECT_EQ(lock.check("0000", t).message, "Too many wrong tries. Wait 2 min.");
  EXPECT_EQ(lock.check("0000", t + 1).message, "Too many wrong tries. Wait 2 min.");

  t += 2 * kMinute;
  auto right = lock.check("2468", t);
  EXPECT_TRUE(right.ok);
  EXPECT_EQ(right.message, "");
  EXPECT_EQ(lockOnDisk(dir).fails, 0u);
  EXPECT_EQ(lockOnDisk(dir).waitUntil, 0);
  EXPECT_EQ(lock.check("0000", t).message, "Wrong PIN") << "a right PIN resets the schedule";
}

TEST(PinLock, WaitScheduleAndMessages) {
  struct Fails {
    std::uint32_t n;
    double wait;
  } fails[] = {{4, 0}, {5, kMinute}, {6, 0}, {10, 2 * kMinute}, {15, 4 * kMinute},
               {55, 1024 * kMinute}, {60, kLongestWaitMs}, {4294967294u, 0}, {4294967295u, kLongestWaitMs}};
  for (const auto& f : fails) EXPECT_EQ(waitAfterFails(f.n), f.wait) << f.n;

  struct Message {
    double remaining;
    const char* text;
  } messages[] = {{60000, "Wait 60s."}, {1, "Wait 1s."}, {119000, "Wait 119s."}, {119001, "Wait 2 min."},
                  {121000, "Wait 3 min."}, {kLongestWaitMs, "Wait 1440 min."}};
  for (const auto& m : messages) {
    EXPECT_EQ(waitMessage(m.remaining), std::string("Too many wrong tries. ") + m.text) << m.remaining;
  }
}

TEST(PinLock, DamagedOrSkewedFileNeverShutsTheParentOutForever) {
  TempDir dir;
  dir.write("lock.json", "{\"salt\":");
  PinLock damaged(dir.path());
  EXPECT_TRUE(damaged.active()) << "the file exists, so the lock holds";
  EXPECT_EQ(damaged.check("1234", kNow).message, "Wrong PIN");
  EXPECT_EQ(dir.read("lock.json"), "{\"salt\":");

  // A wait set while the clock ran ten days ahead is pulled in to the longest real wait.
  PinLock lock(dir.path());
  ASSERT_EQ(lock.setPin("1357"), SetPinStatus::Saved);
  LockRecord skewed = lockOnDisk(dir);
  skewed.fails = 5;
  skewed.waitUntil = kNow + 10 * kLongestWaitMs;
  dir.write("lock.json", lockRecordToText(skewed));
  EXPECT_EQ(lock.check("1357", kNow).message, "Too many wrong tries. Wait 1440 min.");
  EXPECT_EQ(lockOnDisk(dir).waitUntil, kNow + kLongestWaitMs);
  EXPECT_TRUE(lock.check("1357", kNow + kLongestWaitMs).ok);

  // A time written as null (never finite) does not make the file unreadable.
  std::string text = lockRecordToText(lockOnDisk(dir));
  text.replace(text.find("0.0"), 3, "null");
  dir.write("lock.json", text);
  EXPECT_TRUE(lock.check("1357", kNow).ok);
}

TEST(PinLock, SetChangeRemoveAndTheUnlockWindow) {
  TempDir dir;
  PinLock lock(dir.path());
  EXPECT_EQ(lock.lockStatus(), (json{{"set", false}}));
  EXPECT_TRUE(lock.devtoolsAllowed(kNow));

  ASSERT_TRUE(lock.handleSetPin("", "1234", kNow).ok);
  EXPECT_EQ(lock.lockStatus(), (json{{"set", true}}));
  EXPECT_FALSE(lock.lockedNow(kNow + 10 * kMinute - 1)) << "the parent who chose the PIN starts unlocked";
  EXPECT_TRUE(lock.lockedNow(kNow + 10 * kMinute));
  EXPECT_FALSE(lock.devtoolsAllowed(kNow + 10 * kMinute));

  // A restart forgets the window.
  PinLock restarted(dir.path());
  EXPECT_TRUE(restarted.lockedNow(kNow));
  EXPECT_FALSE(restarted.unlock("9999", kNow).ok);
  EXPECT_TRUE(restarted.lockedNow(kNow));
  EXPECT_TRUE(restarted.unlock("1234", kNow).ok);
  EXPECT_EQ(restarted.unlockedUntil(), kNow + kUnlockWindowMs);

  auto refused = restarted.handleSetPin("9999", "", kNow);
  EXPECT_EQ(refused.toJson(), (json{{"ok", false}, {"error", "Current PIN is wrong"}}));
  EXPECT_TRUE(restarted.active());
  EXPECT_EQ(lockOnDisk(dir).fails, 1u) << "a wrong current PIN counts toward the wait";

  ASSERT_TRUE(restarted.handleSetPin("1234", "5678", kNow).ok);
  EXPECT_FALSE(restarted.check("1234", kNow).ok);
  EXPECT_TRUE(restarted.check("5678", kNow).ok);

  ASSERT_TRUE(restarted.handleSetPin("5678", "", kNow).ok);
  EXPECT_FALSE(dir.exists("lock.json"));
  EXPECT_FALSE(restarted.active());
  EXPECT_EQ(restarted.unlockedUntil(), 0);
  EXPECT_TRUE(restarted.devtoolsAllowed(kNow));
}

TEST(PinLock, AFailedWriteIsNotReportedAsSuccess) {
  TempDir dir;
  dir.write("blocker", "");
  PinLock lock(dir / "blocker");
  auto reply = lock.handleSetPin("", "1234", kNow);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, std::string(kPinNotSaved));
  EXPECT_FALSE(lock.active());
}
