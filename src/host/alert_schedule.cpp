#include "host/alert_schedule.h"

#include <algorithm>

#include "core/alerts/prayer_alert.h"
#include "core/fs/files.h"
#include "core/settings/settings_reads.h"

namespace mirevo::host {

namespace {

constexpr const char* kUsageFile = "usage.json";

std::vector<alerts::SiteLimit> limitsOf(const nlohmann::json& settings) {
  return alerts::parseSiteLimits(settings::readTextList(settings, "siteLimits"));
}

// The note that the user's own sound was replaced by the chime.
alerts::Alert soundNote() {
  return {"caution", "Sound",
          "Your call-to-prayer file **could not be played**, so the chime played instead. You can choose another "
          "file in Settings.",
          "sound-file", "", 0};
}

}  // namespace

// A browser that may not write its data folder keeps no chime file anywhere, so it plays
// no alert sound at all.
AlertSchedule::AlertSchedule(platform::Platform& platform, Wiring wiring)
    : wiring_(std::move(wiring)),
      sound_(platform, wiring_.readOnly ? std::filesystem::path() : wiring_.dataDir, wiring_.clock,
             [this] { soundFileFailed(); }) {
  if (auto text = fs::readFile(wiring_.dataDir / kUsageFile)) schedule_.loadUsage(*text);
}

void AlertSchedule::prayerAlert(const nlohmann::json& args, const nlohmann::json& settings) {
  auto notice = alerts::prayerNotice(args, settings);
  if (!notice) return;
  wiring_.raise(notice->alert);
  if (!notice->sound) return;
  if (sound_.play(notice->sound->kind, notice->sound->file).missing) soundFileFailed();
}

void AlertSchedule::soundFileFailed() { wiring_.raise(soundNote()); }

void AlertSchedule::countUsage(std::string_view site, double elapsed, const nlohmann::json& settings) {
  sound_.tick();
  if (site.empty() || !(elapsed > 0)) return;
  schedule_.addUsage(site, elapsed, limitsOf(settings));
}

void AlertSchedule::saveUsage() {
  if (wiring_.readOnly || !schedule_.usageChanged()) return;
  // A failed write is tried again with the next save.
  if (fs::safeWrite(wiring_.dataDir / kUsageFile, schedule_.usageText())) schedule_.usageSaved();
}

AlertSchedule::Decision AlertSchedule::evaluate(platform::WindowId w, std::string_view site,
                                                const nlohmann::json& settings) {
  Decision d;
  d.current = schedule_.decide(wiring_.clock(), site, limitsOf(settings));
  auto it = breaks_.find(w);
  const bool had = it != breaks_.end();
  if (d.current) {
    d.changed = !had || !(it->second == *d.current);
    breaks_[w] = *d.current;
  } else {
    d.changed = had;
    if (had) breaks_.erase(it);
  }
  return d;
}

std::optional<alerts::Break> AlertSchedule::current(platform::WindowId w) const {
  auto it = breaks_.find(w);
  if (it == breaks_.end()) return std::nullopt;
  return it->second;
}

bool AlertSchedule::skip(platform::WindowId w) {
  auto it = breaks_.find(w);
  if (it == breaks_.end()) return false;
  schedule_.skipUntil(it->second.end);
  return true;
}

void AlertSchedule::keepOnly(const std::vector<platform::WindowId>& open) {
  std::erase_if(breaks_, [&](const auto& entry) { return std::find(open.begin(), open.end(), entry.first) == open.end(); });
}

nlohmann::json AlertSchedule::usageJson() const {
  nlohmann::json usage = nlohmann::json::object();
  for (const auto& [site, seconds] : schedule_.usage()) usage[site] = seconds;
  return usage;
}

}  // namespace mirevo::host
