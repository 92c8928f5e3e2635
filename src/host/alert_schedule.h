#pragma once
// Prayer and fasting alerts, breaks and daily site limits: the host's half of the alert
// schedule. The chrome knows the prayer times and says when an alert is due (`prayerAlert`)
// and which break windows exist (`setBreaks`); here the notifications are raised with their
// sound, the time spent on limited sites is counted and kept in `usage.json`, and the break
// in force is decided for each browser window, which the browser then applies (every tab
// hidden and muted while a break lasts).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/alert.h"
#include "core/alerts/break_schedule.h"
#include "host/alert_sound.h"
#include "platform/platform.h"

namespace mirevo::host {

class AlertSchedule {
 public:
  struct Wiring {
    std::filesystem::path dataDir;
    bool readOnly = false;                          // never write `usage.json` or `chime.wav` there
    std::function<double()> clock;                  // milliseconds since 1970-01-01 UTC
    std::function<void(alerts::Alert)> raise;       // a desktop notification
  };

  // Reads back today's usage from `usage.json`.
  AlertSchedule(platform::Platform& platform, Wiring wiring);

  // `prayerAlert` from the chrome: the card and its sound.
  void prayerAlert(const nlohmann::json& args, const nlohmann::json& settings);
  // `setBreaks` from the chrome. A new day restarts every usage count.
  void receive(const nlohmann::json& args) { schedule_.receive(args); }

  // One second of the tick: `elapsed` seconds of use of `site` ("" when the current window's
  // active tab shows no web page, or a break is in force there) count toward its limits;
  // a sound that has played six minutes ends.
  void countUsage(std::string_view site, double elapsed, const nlohmann::json& settings);
  // Writes `usage.json` when the usage changed (every 30 ticks and on exit).
  void saveUsage();

  // What changed in a window's break after evaluate().
  struct Decision {
    bool changed = false;                   // the break began, ended or became another one
    std::optional<alerts::Break> current;   // the break in force now
  };
  // Decides the break of window `w`, whose active tab shows `site` ("" for no web page).
  Decision evaluate(platform::WindowId w, std::string_view site, const nlohmann::json& settings);
  // The break in force in `w`, as last evaluated.
  std::optional<alerts::Break> current(platform::WindowId w) const;
  // `skipBreak` (after the PIN): the break in force in `w` and every break that ends no later
  // are passed over from now on. False when no break was in force there.
  bool skip(platform::WindowId w);
  // Forgets windows that are gone.
  void keepOnly(const std::vector<platform::WindowId>& open);

  // `testAdhan` and `stopAdhan` of the settings page.
  AlertSound::Outcome testSound(std::string_view kind, const std::string& file) { return sound_.play(kind, file); }
  void stopSound() { sound_.stop(); }

  // `getUsage`: seconds used today per limited site.
  nlohmann::json usageJson() const;
  double usageOf(const std::string& site) const { return schedule_.usageOf(site); }
  const alerts::BreakSchedule& schedule() const { return schedule_; }

 private:
  void soundFileFailed();

  Wiring wiring_;
  alerts::BreakSchedule schedule_;
  std::map<platform::WindowId, alerts::Break> breaks_;  // windows with a break in force
  AlertSound sound_;
};

}  // namespace mirevo::host
