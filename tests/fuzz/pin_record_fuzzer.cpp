// lock.json as it may be found on disk: the PIN lock must hold whatever the file says.
#include "core/pin/pin_lock.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const auto record = pin::lockRecordFromText(text);
  if (record) {
    const auto again = pin::lockRecordFromText(pin::lockRecordToText(*record));
    FUZZ_CHECK(again && again->salt == record->salt && again->hash == record->hash && again->fails == record->fails &&
                   (again->waitUntil == record->waitUntil || (again->waitUntil == 0 && record->waitUntil != record->waitUntil)),
               "%s", pin::lockRecordToText(*record).c_str());
  }

  // A lock file, whatever it holds, keeps the browser locked; no PIN opens a damaged one.
  const auto& folder = fuzz::scratchFolder();
  fuzz::writeBytes(folder / pin::kLockFile, text);
  pin::PinLock lock(folder);
  FUZZ_CHECK(lock.active() && lock.lockedNow(1.7e12), "a lock file must lock");
  // A PIN is tried only where no hash is computed (the hash is slow on purpose): on a damaged
  // file, and while a wait runs.
  if (!record || record->waitUntil > 1.7e12) {
    const pin::CheckResult r = lock.unlock("1234", 1.7e12);
    FUZZ_CHECK(!r.ok && !r.message.empty(), "a damaged or waiting lock opened");
    if (!record) FUZZ_CHECK(r.message == pin::kWrongPin, "%s", r.message.c_str());
    FUZZ_CHECK(lock.lockedNow(1.7e12), "still locked");
  }
  return 0;
}
