#include "core/settings/stats.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/fs/files.h"
#include "core/stores/json_text.h"
#include "core/text/utf8.h"

namespace mirevo::settings {
namespace {

constexpr double kDayMs = 86400000.0;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t counterValue(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) return v.get<std::int64_t>() > 0 ? static_cast<std::uint64_t>(v.get<std::int64_t>()) : 0;
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!(d > 0)) return 0;
    return d >= 18446744073709551615.0 ? kMax : static_cast<std::uint64_t>(d);
  }
  return 0;
}

void addTo(nlohmann::json& object, const std::string& name, std::uint64_t amount) {
  auto it = object.find(name);
  const std::uint64_t old = it == object.end() ? 0 : counterValue(*it);
  object[name] = amount > kMax - old ? kMax : old + amount;
}

}  // namespace

StatsStore StatsStore::load(const std::filesystem::path& dataDir) {
  return StatsStore(dataDir, fs::readFile(dataDir / kStatsFile));
}

StatsStore::StatsStore(std::filesystem::path dataDir, const std::optional<std::string>& fileText)
    : file_(std::move(dataDir) / kStatsFile) {
  record_ = {{"scanned", 0u}, {"hidden", 0u}, {"blocked", 0u}, {"adsBlocked", 0u}};
  if (!fileText) return;
  auto file = stores::parseJson(*fileText);
  if (!file || !file->is_object()) return;
  for (auto it = file->begin(); it != file->end(); ++it) record_[it.key()] = std::move(it.value());
}

void StatsStore::setChromeDay(std::string_view day) { chromeDay_ = text::firstCodePoints(day, 10); }

std::string StatsStore::currentDayKey(double now) const {
  if (!chromeDay_.empty()) return chromeDay_;
  double days = std::floor(now / kDayMs);
  // A clock that cannot be read as a date still yields a stable key.
  if (!std::isfinite(days) || std::fabs(days) > 1e15) days = 0;
  return "utc-" + std::to_string(static_cast<long long>(days));
}

void StatsStore::count(std::string_view name, std::uint64_t amount, double now) {
  // These names hold the per-day object and its key; a counter of that name would wipe them.
  if (name == "today" || name == "day") return;
  const std::string key(name);
  addTo(record_, key, amount);
  const std::string day = currentDayKey(now);
  auto today = record_.find("today");
  if (today == record_.end() || !today->is_object() || !today->contains("day") || (*today)["day"] != day) {
    record_["today"] = {{"day", day}};
  }
  addTo(record_["today"], key, amount);
  changed_ = true;
}

bool StatsStore::save() {
  if (!fs::safeWrite(file_, stores::dumpCompact(record_))) return false;
  changed_ = false;
  return true;
}

bool StatsStore::reset() {
  for (const char* name : {"scanned", "hidden", "blocked", "adsBlocked", "linksCleaned", "httpsUpgraded",
                           "fakeStopped", "permsBlocked", "downloadsStopped"}) {
    record_[name] = 0u;
  }
  record_.erase("today");
  std::vector<std::string> blocked;
  for (auto it = record_.begin(); it != record_.end(); ++it) {
    if (it.key().rfind("blocked:", 0) == 0) blocked.push_back(it.key());
  }
  for (const auto& k : blocked) record_.erase(k);
  changed_ = true;
  return save();
}

}  // namespace mirevo::settings
