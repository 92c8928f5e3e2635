// Chrome commands for bookmarks, settings, protection and the break schedule.
#include <algorithm>

#include "core/settings/settings_reads.h"
#include "core/stores/bookmark_import.h"
#include "core/stores/web_url.h"
#include "core/text/utf8.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {
std::string toastScript(const std::string& text) { return "VXShell.toast(" + nlohmann::json(text).dump() + ")"; }
}  // namespace

// The settings patch operation and what the host does after it.
void Browser::applySettingsPatch(const nlohmann::json& patch) {
  if (!mayWrite()) return;
  const auto outcome = settings_->applyPatch(patch, now(), alerts());
  if (outcome.changed.empty()) return;
  settingsChangedForProtection();
  if (options_.settingsChanged) options_.settingsChanged(settings_->record(), outcome.changed);
  sendSettingsToPages(outcome.changed);
  // The detectors the AI view warms up, and the precise detector's download when it is
  // wanted and missing.
  aiSettingsChanged(outcome.detectorsChanged);
  const bool savePasswords = settings::readSwitch(settings_->record(), "savePasswords");
  for (const Window* cw : windows()) {
    Window& w = *const_cast<Window*>(cw);
    if (outcome.savePasswordsChanged) {
      for (const auto& t : w.tabs) platform_.setPasswordSaving(t.view, savePasswords && !t.isPrivate);
    }
    w.dirty = true;
  }
  // The bookmarks bar moves the stage.
  if (std::find(outcome.changed.begin(), outcome.changed.end(), "showBookmarksBar") != outcome.changed.end()) {
    for (const Window* cw : windows()) layout(*const_cast<Window*>(cw));
  }
}

// --- Bookmarks -----------------------------------------------------------------------------

void Browser::cmdBookmark(const nlohmann::json&) {
  const Tab* t = cur().activeTab();
  if (!t || !mayWrite()) return;
  const std::string address = liveUrl(*t);
  if (!stores::isWebUrl(address)) return;
  const bool added = bookmarks_->toggle(address, t->title, now());
  runInChrome(toastScript(added ? "Bookmarked" : "Bookmark removed"));
  markDirty();
}

void Browser::cmdBmOpen(const nlohmann::json& args) {
  const std::string address = argString(args, "url");
  if (!stores::isWebUrl(address)) return;
  if (argBool(args, "newTab")) {
    openTab(address, true, false);
  } else if (Tab* t = cur().activeTab()) {
    loadInTab(*t, address);
  }
}

void Browser::cmdBmEdit(const nlohmann::json& args) {
  if (!mayWrite()) return;
  if (bookmarks_->edit(argString(args, "url"), argString(args, "title"), argString(args, "folder"))) markDirty();
}

void Browser::cmdBmRemove(const nlohmann::json& args) {
  if (!mayWrite()) return;
  bookmarks_->remove(argString(args, "url"));
  markDirty();
}

void Browser::cmdBmAddAll(const nlohmann::json& args) {
  if (!mayWrite()) return;
  const std::string folder = text::firstCodePoints(text::trim(argString(args, "folder")), stores::kBookmarkFolderMax);
  std::vector<stores::OpenTab> open;
  for (const auto& t : cur().tabs) open.push_back({liveUrl(t), t.title, t.isPrivate});
  const std::size_t added = bookmarks_->addAll(open, folder, now());
  runInChrome(toastScript(std::to_string(added) + " bookmark(s) added"));
  markDirty();
}

void Browser::cmdBmImport(const nlohmann::json& args) {
  if (!mayWrite()) return;
  const auto home = options_.importConfigHome.empty() ? stores::userConfigHome() : options_.importConfigHome;
  const auto result = stores::importBookmarks(*bookmarks_, argString(args, "browser"), home, now());
  runInChrome(toastScript(stores::importToast(result)));
  markDirty();
}

void Browser::cmdBookmarksBar(const nlohmann::json&) {
  applySettingsPatch({{"showBookmarksBar", !settings::readSwitch(settings_->record(), "showBookmarksBar")}});
  layout(cur());
  markDirty();
}

// --- Protection ----------------------------------------------------------------------------

void Browser::cmdSetSettings(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("patch")) return;
  applySettingsPatch(args["patch"]);
}

void Browser::cmdAllowSite(const nlohmann::json& args) {
  const Tab* t = cur().activeTab();
  if (!t) return;
  const std::string site = siteName(parser_, liveUrl(*t));
  if (site.empty()) return;
  auto list = settings::readTextList(settings_->record(), "allowlist");
  if (argBool(args, "allow")) {
    if (std::find(list.begin(), list.end(), site) == list.end()) list.push_back(site);
  } else {
    std::erase_if(list, [&](const std::string& e) { return matchesDomainList(site, {e}); });
  }
  applySettingsPatch({{"allowlist", list}});
}

void Browser::cmdAdSite(const nlohmann::json& args) {
  const Tab* t = cur().activeTab();
  if (!t) return;
  const std::string site = siteName(parser_, liveUrl(*t));
  if (site.empty()) return;
  auto list = settings::readTextList(settings_->record(), "adAllowSites");
  std::erase(list, site);
  if (!argBool(args, "block", true)) list.push_back(site);
  // Through the dispatcher, so that allowing ads on a site waits for the PIN.
  execute("setSettings", {{"cmd", "setSettings"}, {"patch", {{"adAllowSites", list}}}});
  markDirty();
}

void Browser::cmdRevealPage(const nlohmann::json& args) {
  Tab* t = cur().activeTab();
  if (!t) return;
  const bool on = argBool(args, "on");
  const nlohmann::json event = {{"type", "message"}, {"msg", {{"type", "orvex:revealPage"}, {"on", on}}}};
  sendPageEvent(*t, event);
  t->revealed = on;
  markDirty();
}

void Browser::cmdWordBlocked(const nlohmann::json&) {
  raise({"warning", "Word blocked",
         "A word that is **not allowed** was typed and removed. Guard your tongue as you guard your gaze.", "word",
         "", 0});
}

void Browser::cmdResetStats(const nlohmann::json&) {
  if (!mayWrite()) return;
  stats_->reset();
  markDirty();
}

void Browser::cmdClearData(const nlohmann::json&) {
  std::weak_ptr<Browser*> token = alive_;
  platform_.clearBrowsingData([token](bool ok) {
    auto p = token.lock();
    if (!p || !*p) return;
    if (ok) {
      (*p)->raise({"success", "Cleared", "Browsing data **cleared**: history, cookies and cache.", "clear", "", 0});
    } else {
      (*p)->raise({"warning", "Not cleared", "Browsing data could **not** be cleared. Please try again.", "clear", "",
                   0});
    }
  });
}

void Browser::cmdClearBrowsingData(const nlohmann::json&) {
  // The profile is shared by every tab, so clearing through one tab clears it for all.
  platform_.clearBrowsingData({});
}

void Browser::cmdForgetHistory(const nlohmann::json& args) {
  if (!mayWrite()) return;
  const auto value = argValue(args, "url");
  history_->forget(value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt);
}

// Browser extensions (extAdd, extChange): extensions.cpp.

// Alerts and breaks (prayerAlert, setBreaks, skipBreak): host_alerts.cpp.

}  // namespace mirevo::host
