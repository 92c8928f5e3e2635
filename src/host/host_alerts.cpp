// Desktop cards, prayer alerts and breaks as the browser applies them: the card window's
// messages and actions, the chrome's alert and break commands, the sound test of the
// settings page, and each window's break (every tab hidden and muted while it lasts).
#include <cmath>

#include "core/settings/settings_reads.h"
#include "core/stores/web_url.h"
#include "core/text/utf8.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {

// Picture-in-picture would keep a video playing over the break card.
constexpr const char* kLeavePictureInPicture =
    "document.pictureInPictureElement && document.exitPictureInPicture().catch(() => {})";

constexpr std::uint64_t kUsageSaveTicks = 30;

}  // namespace

// --- The card window ---------------------------------------------------------------------

void Browser::on(const ev::NotifyIpc& e) {
  if (auto action = notify_->handle(e.text)) openAlertAction(*action);
}

// A click on a card brings the browser to the front, then opens what the card points at.
// Only secure web addresses are opened; anything else only brings the browser forward.
void Browser::openAlertAction(const std::string& action) {
  Window& w = cur();
  platform_.present(w.id);
  focused_ = w.id;
  constexpr std::string_view kOpen = "open:https://";
  if (action == "shield") {
    runInChrome("VXShell.openDrawer && VXShell.openDrawer('shield')");
  } else if (text::startsWith(action, kOpen) && action.size() > kOpen.size()) {
    openTab(action.substr(5), true, false);
  }
}

// --- Prayer alerts and breaks (chrome commands) ------------------------------------------

void Browser::cmdPrayerAlert(const nlohmann::json& args) { alertSchedule_->prayerAlert(args, settings_->record()); }

void Browser::cmdSetBreaks(const nlohmann::json& args) {
  // The chrome's local date also names the statistics day.
  const std::string day = argString(args, "day");
  if (!day.empty()) stats_->setChromeDay(day);
  alertSchedule_->receive(args);
  evaluateBreak(cur());
}

void Browser::cmdSkipBreak(const nlohmann::json&) {
  if (alertSchedule_->skip(cur().id)) evaluateBreak(cur());
}

// --- The sound test and the usage of the settings page -----------------------------------

nlohmann::json Browser::pageTestAdhan(TabId, const nlohmann::json& args) {
  std::string kind = argString(args, "kind");
  if (kind.empty()) kind = "chime";
  const auto outcome = alertSchedule_->testSound(kind, argString(args, "file"));
  return {{"ok", outcome.started}, {"missing", outcome.missing}};
}

nlohmann::json Browser::pageStopAdhan(TabId, const nlohmann::json&) {
  alertSchedule_->stopSound();
  return true;
}

nlohmann::json Browser::pageGetUsage(TabId, const nlohmann::json&) {
  return {{"usage", alertSchedule_->usageJson()},
          {"limits", settings::readTextList(settings_->record(), "siteLimits")},
          {"day", stats_->currentDayKey(now())}};
}

double Browser::siteUsage(const std::string& site) const { return alertSchedule_->usageOf(site); }

// --- Breaks ------------------------------------------------------------------------------

// The site of the active tab when it shows a web page, else "".
std::string Browser::activeSite(const Window& w) const {
  const Tab* t = w.activeTab();
  if (!t || !stores::isWebUrl(t->url)) return {};
  return normaliseHost(t->host);
}

void Browser::evaluateBreak(Window& w) {
  const auto d = alertSchedule_->evaluate(w.id, activeSite(w), settings_->record());
  if (!d.changed) {
    if (d.current) {
      for (const auto& t : w.tabs) platform_.setVisible(t.view, false);
    }
    return;
  }
  w.breakActive = d.current.has_value();
  applyVisibility(w);
  for (const auto& t : w.tabs) {
    applyMute(w, t);
    if (w.breakActive) platform_.runPageScript(t.view, kLeavePictureInPicture);
  }
  sendBreak(w);
  w.dirty = true;
}

void Browser::sendBreak(Window& w) {
  nlohmann::json arg = nullptr;
  if (auto b = alertSchedule_->current(w.id)) {
    arg = {{"kind", b->kind},
           {"label", b->label},
           {"end", std::isfinite(b->end) ? nlohmann::json(b->end) : nlohmann::json(nullptr)},
           {"pin", pin_ && pin_->active()}};
  }
  platform_.runScript(w.chrome, "window.VXShell && VXShell.setBreak && VXShell.setBreak(" +
                                    arg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")");
}

// Screen time of the current window's active site, then every window's break in turn.
void Browser::breaksOnTick(double elapsed) {
  const auto& record = settings_->record();
  Window& w = cur();
  alertSchedule_->countUsage(w.breakActive ? std::string() : activeSite(w), elapsed, record);
  std::vector<platform::WindowId> open;
  for (const Window* cw : windows()) {
    evaluateBreak(*const_cast<Window*>(cw));
    open.push_back(cw->id);
  }
  alertSchedule_->keepOnly(open);
  if (ticks_ % kUsageSaveTicks == 0) alertSchedule_->saveUsage();
}

}  // namespace mirevo::host
