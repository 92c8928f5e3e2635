#pragma once
// The parent PIN lock. `lock.json` in the data folder holds the salt, the PIN hash, the
// count of wrong tries and the time before which no try is accepted; its existence means a
// PIN is set. The unlock window lives in memory only, so a restart locks again.
// Main thread only: the check hashes synchronously (see the benchmark for its cost).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::pin {

inline constexpr std::string_view kLockFile = "lock.json";
inline constexpr double kUnlockWindowMs = 600000;     // ten minutes
inline constexpr double kFirstWaitMs = 60000;         // after the 5th wrong try
inline constexpr double kLongestWaitMs = 86400000;    // 24 hours
inline constexpr std::string_view kWrongPin = "Wrong PIN";
inline constexpr std::string_view kCurrentPinWrong = "Current PIN is wrong";
inline constexpr std::string_view kPinMustBeDigits = "PIN must be 4 to 8 digits";
inline constexpr std::string_view kPinNotSaved = "The PIN could not be saved. Check that the data folder can be written.";
inline constexpr std::string_view kPinNotRemoved = "The PIN could not be removed. Check that the data folder can be written.";

struct LockRecord {
  std::string salt;
  std::string hash;
  std::uint32_t fails = 0;
  double waitUntil = 0;  // ms since 1970; 0 = no wait
};

// Parses `lock.json`: an object with string `salt` and `hash`, `fails` an integer from 0 to
// 2^32-1 and `wait_until` a number (null, how a non-finite time is written, reads as 0).
// Returns nothing for anything else.
std::optional<LockRecord> lockRecordFromText(std::string_view text);

// The file text: pretty, two-space indent, members salt, hash, fails, wait_until.
std::string lockRecordToText(const LockRecord& record);

// "Too many wrong tries. Wait 45s." below two minutes (seconds rounded up), else
// "Too many wrong tries. Wait 3 min." (minutes rounded up).
std::string waitMessage(double remainingMs);

// The wait set after the n-th wrong try in a row: 0 unless n is a multiple of 5 from 5 on;
// then one minute doubled for every further 5 tries, at most 24 hours.
double waitAfterFails(std::uint32_t fails);

struct CheckResult {
  bool ok = false;
  std::string message;  // empty when ok; otherwise "Wrong PIN" or the wait message
};

struct SetPinReply {
  bool ok = false;
  std::string error;  // empty when ok
  // The reply of the page call `setPin`: {ok} or {ok: false, error}.
  nlohmann::json toJson() const;
};

enum class SetPinStatus { Saved, Invalid, NotSaved };

class PinLock {
 public:
  // The lock is active exactly when `lock.json` exists in `dataDir`; the unlock window
  // starts closed.
  explicit PinLock(std::filesystem::path dataDir);

  bool lockFileExists() const;

  // Checks `pin` at `now` (ms since 1970). Fails with "Wrong PIN" when the lock file is
  // missing or unreadable (a damaged file keeps the lock, and no PIN opens it); with the wait
  // message, without counting a try, while a wait runs; otherwise compares the hash in
  // constant time. A right PIN clears the counters; a wrong one counts and sets the growing
  // wait at every 5th try. Counter writes that fail are ignored. Does not open the window.
  CheckResult check(std::string_view pin, double now);

  // Writes a new `lock.json` for `pin` (fresh salt, counters zero). Invalid when `pin` is
  // not 4 to 8 ASCII digits; NotSaved when the file could not be written. Does not change
  // the lock state (see handleSetPin).
  SetPinStatus setPin(std::string_view pin);

  // Deletes `lock.json`. Returns true when no lock file is left. Does not change the state.
  bool removePin();

  // Lock state.
  bool active() const { return active_; }
  double unlockedUntil() const { return unlockedUntil_; }
  bool lockedNow(double now) const { return active_ && now >= unlockedUntil_; }
  // Developer tools are allowed exactly while not locked now.
  bool devtoolsAllowed(double now) const { return !lockedNow(now); }

  // The chrome command `unlock`: check, and on success open the unlock window for ten
  // minutes. The host then replays the held command and re-applies the tools permission.
  CheckResult unlock(std::string_view pin, double now);

  // The page call `setPin`. With a PIN set, `current` is checked first (a failure, also
  // during a wait, answers "Current PIN is wrong" and counts as a wrong try). An empty `pin`
  // removes the PIN and closes the window; otherwise the new PIN is set and the window opens
  // for ten minutes. The host re-applies the developer-tools permission afterwards.
  SetPinReply handleSetPin(std::string_view current, std::string_view pin, double now);

  // The reply of the page call `lockStatus`: {set: lock active}.
  nlohmann::json lockStatus() const { return {{"set", active_}}; }

 private:
  bool write(const LockRecord& record);

  std::filesystem::path file_;
  bool active_ = false;
  double unlockedUntil_ = 0;
};

}  // namespace mirevo::pin
