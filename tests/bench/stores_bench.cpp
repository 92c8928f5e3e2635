// Costs of the data stores on their busy paths: counters are raised for every blocked
// request, history is searched as the user types, and the PIN check is slow on purpose
// (50000 digests) but must stay well under a second on the main thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/pin/pin_hash.h"
#include "core/pin/pin_lock.h"
#include "core/settings/settings_defaults.h"
#include "core/settings/settings_store.h"
#include "core/settings/stats.h"
#include "core/stores/history.h"
#include "core/stores/json_text.h"
#include "common/temp_dir.h"

namespace {

using namespace mirevo;
constexpr double kNow = 1'700'000'000'000.0;

// One scratch folder for the whole run, removed when the program ends.
const std::filesystem::path& benchDir() {
  static testing::TempDir dir;
  return dir.path();
}

void BM_PinHash(benchmark::State& state) {
  const std::string salt = pin::newSalt();
  for (auto _ : state) benchmark::DoNotOptimize(pin::pinHash(salt, "12345678"));
}
BENCHMARK(BM_PinHash)->Unit(benchmark::kMillisecond);

// A right PIN on a clean lock file: read, parse, hash, compare; nothing is written.
void BM_PinCheck(benchmark::State& state) {
  pin::PinLock lock(benchDir() / "pin");
  lock.setPin("2468");
  for (auto _ : state) benchmark::DoNotOptimize(lock.check("2468", kNow));
}
BENCHMARK(BM_PinCheck)->Unit(benchmark::kMillisecond);

void BM_StatsCount(benchmark::State& state) {
  settings::StatsStore stats(benchDir() / "stats", std::nullopt);
  for (auto _ : state) stats.count("adsBlocked", 1, kNow);
}
BENCHMARK(BM_StatsCount);

void BM_HistoryFind(benchmark::State& state) {
  stores::HistoryStore history(benchDir() / "history");
  for (int i = 0; i < 5000; ++i) {
    history.recordVisit("https://www.site" + std::to_string(i % 700) + ".example/articles/" + std::to_string(i),
                        "A page title about topic " + std::to_string(i) + " \xe2\x80\x94 Caf\xc3\xa9 News", kNow + i);
  }
  const std::string query = state.range(0) == 0 ? "topic 4999" : "caf\xc3\xa9";
  for (auto _ : state) benchmark::DoNotOptimize(history.find(query));
}
BENCHMARK(BM_HistoryFind)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HistoryRecordVisitAtCapacity(benchmark::State& state) {
  stores::HistoryStore history(benchDir() / "history-full");
  for (int i = 0; i < 5000; ++i) history.recordVisit("https://s/" + std::to_string(i), "t", kNow + i);
  double t = kNow + 1e7;
  for (auto _ : state) history.recordVisit("https://s/new", "t", t += 2e6);
}
BENCHMARK(BM_HistoryRecordVisitAtCapacity);

// The merge's equality check over the whole record (no key changes, so nothing is written).
void BM_SettingsMergeNoChange(benchmark::State& state) {
  settings::SettingsStore store(benchDir() / "settings", settings::defaults());
  const nlohmann::json patch = settings::defaults();
  for (auto _ : state) benchmark::DoNotOptimize(store.merge(patch));
}
BENCHMARK(BM_SettingsMergeNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace
