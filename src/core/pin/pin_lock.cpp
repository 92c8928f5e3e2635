#include "core/pin/pin_lock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/fs/files.h"
#include "core/pin/pin_hash.h"
#include "core/stores/json_text.h"

namespace mirevo::pin {
namespace {

std::optional<std::uint32_t> readFails(const nlohmann::json& v) {
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  }
  return std::nullopt;  // negative, fractional or too large
}

}  // namespace

std::optional<LockRecord> lockRecordFromText(std::string_view text) {
  auto parsed = stores::parseJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& o = *parsed;
  auto salt = o.find("salt"), hash = o.find("hash"), fails = o.find("fails"), wait = o.find("wait_until");
  if (salt == o.end() || hash == o.end() || fails == o.end() || wait == o.end()) return std::nullopt;
  if (!salt->is_string() || !hash->is_string() || !(wait->is_number() || wait->is_null())) return std::nullopt;
  auto n = readFails(*fails);
  if (!n) return std::nullopt;
  return LockRecord{salt->get<std::string>(), hash->get<std::string>(), *n, wait->is_number() ? wait->get<double>() : 0.0};
}

std::string lockRecordToText(const LockRecord& record) {
  nlohmann::ordered_json o;
  o["salt"] = record.salt;
  o["hash"] = record.hash;
  o["fails"] = record.fails;
  o["wait_until"] = record.waitUntil;  // a non-finite time is written as null
  return stores::dumpPretty(o);
}

std::string waitMessage(double remainingMs) {
  const auto s = static_cast<long long>(std::ceil(std::clamp(remainingMs, 0.0, kLongestWaitMs) / 1000));
  if (s < 120) return "Too many wrong tries. Wait " + std::to_string(s) + "s.";
  return "Too many wrong tries. Wait " + std::to_string((s + 59) / 60) + " min.";
}

double waitAfterFails(std::uint32_t fails) {
  if (fails < 5 || fails % 5 != 0) return 0;
  const std::uint32_t k = std::min<std::uint32_t>((fails - 5) / 5, 11);
  return std::min(kFirstWaitMs * static_cast<double>(1u << k), kLongestWaitMs);
}

nlohmann::json SetPinReply::toJson() const {
  if (ok) return {{"ok", true}};
  return {{"ok", false}, {"error", error}};
}

PinLock::PinLock(std::filesystem::path dataDir) : file_(std::move(dataDir) / kLockFile) { active_ = lockFileExists(); }

bool PinLock::lockFileExists() const {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file_, ec));
}

bool PinLock::write(const LockRecord& record) { return fs::safeWrite(file_, lockRecordToText(record)); }

CheckResult PinLock::check(std::string_view pin, double now) {
  auto text = fs::readFile(file_);
  auto record = text ? lockRecordFromText(*text) : std::nullopt;
  if (!record) return {false, std::string(kWrongPin)};

  if (now < record->waitUntil) {
    // No wait the browser sets is longer than a day; a longer one comes from a clock that
    // was wrong when it was set, and would otherwise shut the parent out for that long.
    if (record->waitUntil - now > kLongestWaitMs) {
      record->waitUntil = now + kLongestWaitMs;
      write(*record);
    }
    return {false, waitMessage(record->waitUntil - now)};
  }

  if (sameHash(pinHash(record->salt, pin), record->hash)) {
    if (record->fails != 0 || record->waitUntil != 0) {
      record->fails = 0;
      record->waitUntil = 0;
      write(*record);
    }
    return {true, {}};
  }

  if (record->fails < std::numeric_limits<std::uint32_t>::max()) ++record->fails;
  const double wait = waitAfterFails(record->fails);
  if (wait > 0) record->waitUntil = now + wait;
  write(*record);
  if (wait > 0) return {false, waitMessage(wait)};
  return {false, std::string(kWrongPin)};
}

SetPinStatus PinLock::setPin(std::string_view pin) {
  if (!isValidPin(pin)) return SetPinStatus::Invalid;
  LockRecord record;
  record.salt = newSalt();
  record.hash = pinHash(record.salt, pin);
  if (record.salt.empty() || record.hash.empty()) return SetPinStatus::NotSaved;
  return write(record) ? SetPinStatus::Saved : SetPinStatus::NotSaved;
}

bool PinLock::removePin() {
  std::error_code ec;
  std::filesystem::remove(file_, ec);
  return !lockFileExists();
}

CheckResult PinLock::unlock(std::string_view pin, double now) {
  CheckResult result = check(pin, now);
  if (result.ok) unlockedUntil_ = now + kUnlockWindowMs;
  return result;
}

SetPinReply PinLock::handleSetPin(std::string_view current, std::string_view pin, double now) {
  if (active_ && !check(current, now).ok) return {false, std::string(kCurrentPinWrong)};
  if (pin.empty()) {
    if (!removePin()) return {false, std::string(kPinNotRemoved)};
    active_ = false;
    unlockedUntil_ = 0;
    return {true, {}};
  }
  switch (setPin(pin)) {
    case SetPinStatus::Saved:
      active_ = true;
      unlockedUntil_ = now + kUnlockWindowMs;
      return {true, {}};
    case SetPinStatus::Invalid:
      return {false, std::string(kPinMustBeDigits)};
    case SetPinStatus::NotSaved:
      break;
  }
  return {false, std::string(kPinNotSaved)};
}

}  // namespace mirevo::pin
