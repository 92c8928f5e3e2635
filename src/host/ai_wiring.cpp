// The browser's side of on-device AI: the picture-check relay and its AI view, the figures
// the chrome shows, the warm-up of the detectors the settings want, the download of the
// optional precise detector and the update check. Each of them keeps its own state in its
// component; this file only connects them to the windows, tabs and settings.
#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/stores/json_text.h"
#include "host/ai_relay.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/detector_download.h"
#include "host/message_json.h"
#include "host/pages.h"
#include "host/update_check.h"

namespace mirevo::host {
namespace {

// The longest the warm-up of the picture models waits for the start-up page to finish
// loading. On a two-core machine the warm-up (several seconds of compiling and loading)
// running beside the start-up doubles the time to the first page.
constexpr double kWarmUpHoldMs = 5'000;

}  // namespace

void Browser::makeAiComponents() {
  auto post = [this](UserEvent e) { return this->post(std::move(e)); };

  AiRelay::Wiring relay;
  relay.post = post;
  relay.reply = [this](TabId tab, std::uint64_t frame, const nlohmann::json& id, const nlohmann::json& res) {
    replyToTab(tab, id, res, true, frame);
  };
  relay.figuresChanged = [this](bool force) { pushAiFigures(force); };
  relay.becameReady = [this] { sendPreload(); };
  relay.modelState = [this](const nlohmann::json& record) {
    for (const Window* w : windows()) platform_.runScript(w->chrome, AiRelay::modelScript(record));
  };
  relay.clock = clock_;
  relay.warmUpHoldMs = kWarmUpHoldMs;
  ai_ = std::make_unique<AiRelay>(platform_, std::move(relay));

  DetectorDownload::Wiring download;
  download.dataDir = options_.dataDir;
  download.clock = clock_;
  download.post = post;
  download.readOnly = options_.readOnly;
  detector_ = std::make_unique<DetectorDownload>(std::move(download));

  UpdateCheck::Wiring updates;
  updates.post = post;
  updates.version = std::string(kVersion);
  updates_ = std::make_unique<UpdateCheck>(std::move(updates));
}

void Browser::startAiView() {
  if (options_.aiView) ai_->createView(firstWindow_);
}

void Browser::startBackgroundJobs() {
  const auto& record = settings_->record();
  detector_->start(record);
  if (!options_.readOnly) updates_->startAutomatic(record);
}

void Browser::pushAiFigures(bool force) {
  const AiFigures f = ai_->figures();
  for (const Window* cw : windows()) {
    Window& w = *const_cast<Window*>(cw);
    if (!AiRelay::shouldSend(w.lastAi, f, force)) continue;
    platform_.runScript(w.chrome, AiRelay::chromeScript(f));
    w.lastAi = f;
  }
}

void Browser::sendPreload() {
  const auto& record = settings_->record();
  ai_->preload(AiRelay::wantsPeople(record), settings::readSwitch(record, "preciseParts") && detector_->present());
}

void Browser::aiSettingsChanged(bool detectorsChanged) {
  if (detectorsChanged) sendPreload();
  detector_->start(settings_->record());
}

void Browser::aiChromeReloaded() {
  for (const auto& [model, record] : ai_->modelStates()) platform_.runScript(cur().chrome, AiRelay::modelScript(record));
  if (const auto& last = detector_->lastRecord()) platform_.runScript(cur().chrome, modelProgressScript(*last));
}

void Browser::forgetPictureChecks(TabId tab, bool closed) {
  if (ai_->forgetTab(tab) > 0 && closed) pushAiFigures(true);
}

void Browser::aiHousekeeping() {
  ai_->tick([this](TabId tab) { return windowOfTab(tab) != nullptr; });
}

void Browser::relayPictureCheck(TabId tab, std::uint64_t frame, const nlohmann::json& message,
                                const nlohmann::json& check) {
  ai_->classify(tab, frame, argValue(message, "id"), check);
}

std::string Browser::modelProgressScript(const nlohmann::json& record) {
  return "window.VXShell && VXShell.modelProgress && VXShell.modelProgress(" + stores::dumpCompact(record) + ")";
}

void Browser::on(const ev::AiIpc& e) { ai_->onMessage(e.text); }

void Browser::on(const ev::ModelProgress& e) {
  const auto report = detector_->onProgress(e);
  if (report.record) {
    const nlohmann::json& record = *report.record;
    const nlohmann::json event = {{"type", "message"}, {"msg", {{"type", "orvex:modelProgress"}, {"progress", record}}}};
    for (const Window* w : windows()) {
      platform_.runScript(w->chrome, modelProgressScript(record));
      for (const Tab& t : w->tabs) {
        if (origin::isInternal(liveUrl(t))) sendPageEvent(t, event);
      }
    }
  }
  if (report.finished) {
    raise({"success", "Ready", "The **precise body-part detector** is downloaded and switched on.", "model", "", 0});
    sendPreload();
  }
}

void Browser::on(const ev::UpdateChecked& e) {
  const Tab* t = cur().tab(e.tab);
  auto result = parseMessage(e.result);
  if (!t || !result || !result->is_object()) return;
  // Only the browser's own page may hear it; the tab may have moved on since it asked.
  platform_.runScript(t->view, std::string(kInternalOnly) + UpdateCheck::pageEventScript(stores::dumpCompact(*result)));
}

nlohmann::json Browser::pageCheckUpdate(TabId tab, const nlohmann::json&) {
  updates_->checkNow(tab, settings_->record());
  return {{"started", true}};
}

nlohmann::json Browser::pageModelStatus(TabId, const nlohmann::json&) { return detector_->status(); }

}  // namespace mirevo::host
