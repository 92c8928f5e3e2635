#pragma once
// The statistics record: named non-negative integer counters plus `today`, an object with
// the current day key `day` and the same counters counted since that day began. Stored
// compact as `stats.json`; the host saves it every 30 ticks while changed() and at exit.
// Main thread only.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::settings {

inline constexpr std::string_view kStatsFile = "stats.json";

class StatsStore {
 public:
  // Reads `stats.json` from `dataDir`: the four zero counters `scanned`, `hidden`,
  // `blocked`, `adsBlocked`, overlaid with every member of the file when it is a JSON object
  // (all keys kept, whatever their type). A missing or malformed file gives the four zeros
  // and is replaced at the next save. Writes nothing.
  static StatsStore load(const std::filesystem::path& dataDir);

  // Same, from the file's text (nothing = no file).
  StatsStore(std::filesystem::path dataDir, const std::optional<std::string>& fileText);

  const nlohmann::json& record() const { return record_; }

  // True while the record differs from the file.
  bool changed() const { return changed_; }

  // The chrome's local date key ("YYYY-MM-DD", cut to 10 characters), received with its
  // break schedule. While none was received in this run (or an empty one), days are counted
  // in UTC.
  void setChromeDay(std::string_view day);

  // The chrome's day key when known, else "utc-" + whole days since 1970-01-01 UTC at `now`.
  std::string currentDayKey(double now) const;

  // Adds `amount` to `name` and to the same counter in `today`, first starting `today` afresh
  // when it is missing or belongs to another day. A counter that holds no non-negative
  // integer (a damaged file) restarts from 0; sums stop at the largest 64-bit value. The
  // names "today" and "day" are refused, as they would overwrite the per-day record.
  void count(std::string_view name, std::uint64_t amount, double now);

  // Writes `stats.json` by the safe-write rule. On success the changed flag is cleared;
  // returns false (flag kept) when the file could not be written.
  bool save();

  // The `resetStats` command: zeroes the nine protection counters, removes `today` and every
  // "blocked:" counter, keeps any other counter, then saves. Returns the save's result.
  bool reset();

 private:
  std::filesystem::path file_;
  nlohmann::json record_;
  std::string chromeDay_;
  bool changed_ = false;
};

}  // namespace mirevo::settings
