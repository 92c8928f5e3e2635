// The once-a-second housekeeping of the Tick event.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/fs/files.h"
#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/startup/launch.h"
#include "core/text/utf8.h"
#include "core/address/resolve_input.h"
#include "host/browser.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {
constexpr std::size_t kInboxFilesPerTick = 20;
constexpr std::size_t kInboxLinesPerFile = 20;
constexpr std::uint64_t kStartupOverlayTicks = 8;
constexpr double kMaxTickSeconds = 5;
constexpr double kHiddenQuietMs = 3000;
}  // namespace

void Browser::on(const ev::Tick&) {
  const double t = now();
  ++ticks_;

  // The PIN lock engages by itself when the unlock window runs out.
  setLocked(pin_->lockedNow(t));

  // Developer tools the user closed with their own button leave the dock.
  for (const Window* cw : windows()) dock_->tick(*const_cast<Window*>(cw));
  questions_->pushDownloads(true);

  if (mayWrite()) readInbox();

  // Pages show even if the chrome never ends its start-up splash.
  if (ticks_ >= kStartupOverlayTicks) {
    for (const Window* cw : windows()) {
      Window& w = *const_cast<Window*>(cw);
      if (!w.startupOverlay) continue;
      w.startupOverlay = false;
      w.overlay = false;
      applyVisibility(w);
    }
  }

  // Screen time: a clock jump or a stalled loop never counts for more than a few seconds.
  const double elapsed = ticks_ == 1 ? 0 : std::clamp((t - lastTick_) / 1000.0, 0.0, kMaxTickSeconds);
  lastTick_ = t;
  // Site limits count the time, then each window's break is decided again (the usage record
  // is saved every 30 ticks). The 30-tick save of the DNS verdict cache arrives with the
  // family DNS checker.
  breaksOnTick(elapsed);

  // Picture checks nobody answered in 35 s (the page gave up after 30 s) are forgotten, and
  // the chrome hears the AI figures.
  aiHousekeeping();

  // A paused picture filter resumes by itself.
  const auto& record = settings_->record();
  const double paused = settings::readNumber(record, "pausedUntil");
  if (paused > 0 && paused <= t && mayWrite()) applySettingsPatch(nlohmann::json{{"pausedUntil", 0}});

  for (const Window* cw : windows()) hiddenPictureAlerts(*const_cast<Window*>(cw));

  // The counters stay "changed" until their 30-tick save; only a change since the last
  // mark is news for the chrome, so a quiet browser does not wake its frame every other tick.
  if (stats_->changed() && ticks_ % 2 == 0 && stats_->record() != statsMarked_) {
    statsMarked_ = stats_->record();
    markDirty();
  }
  if (mayWrite()) {
    if (ticks_ % 20 == 0) saveSessionAndHistory();
    if (ticks_ % 30 == 0 && stats_->changed()) stats_->save();
    if (ticks_ % 30 == 0) familyDns_->save();
  }
}

// One alert per burst: once the page has been quiet for three seconds, and again only when
// more pictures were hidden since.
void Browser::hiddenPictureAlerts(Window& w) {
  const double t = now();
  for (auto& tab : w.tabs) {
    if (origin::isInternal(tab.url)) continue;
    if (tab.hidden <= tab.reportedHidden || tab.lastHidden >= t - kHiddenQuietMs) continue;
    tab.reportedHidden = tab.hidden;
    const std::string n = tab.hidden == 1 ? std::string("1 image") : std::to_string(tab.hidden) + " images";
    raise({"info", "Ilvo", "Hid **" + n + "** on **" + hostOf(parser_, tab.url) + "** to keep your eyes pure.",
           "hid:" + std::to_string(tab.id), "shield", 0});
  }
}

// Addresses a second launch handed over: one file per launch, one address per line.
void Browser::readInbox() {
  const auto lines = startup::takeHandovers(options_.dataDir / "inbox", kInboxFilesPerTick, kInboxLinesPerFile);
  if (lines.empty()) return;
  const std::string engine = settings::readText(settings_->record(), "searchEngine");
  bool first = true;
  for (const auto& line : lines) {
    openTab(address::resolveInput(line, engine, parser_).url, first, false);
    first = false;
  }
  platform_.present(cur().id);
}

}  // namespace mirevo::host
