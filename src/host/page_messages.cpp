// Page messages from tab pages: keyboard shortcuts pressed inside a page, and the calls the
// browser's own pages make to the host.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/settings/settings_store.h"
#include "core/stores/bookmark_import.h"
#include "core/text/utf8.h"
#include "host/args.h"
#include "host/browser.h"

namespace mirevo::host {

namespace {

// The shortcuts a page may forward; anything else would let a page run chrome commands.
bool isShortcut(std::string_view cmd) {
  static constexpr std::array<std::string_view, 19> kShortcuts = {
      "find",     "newTab",   "shield",    "nextTab",  "prevTab",      "history",   "palette",
      "closeTab", "settings", "bookmark",  "reopenTab", "bookmarks",   "downloads", "tabSearch",
      "newWindow", "fullscreen", "privateTab", "focusAddress", "bookmarksBar"};
  if (cmd.size() == 4 && cmd.substr(0, 3) == "tab" && cmd[3] >= '1' && cmd[3] <= '9') return true;
  return std::find(kShortcuts.begin(), kShortcuts.end(), cmd) != kShortcuts.end();
}

}  // namespace

const std::unordered_map<std::string_view, Browser::PageHandler>& Browser::pageTable() {
  static const std::unordered_map<std::string_view, PageHandler> table = {
      {"getSettings", &Browser::pageGetSettings},
      {"setSettings", &Browser::pageSetSettings},
      {"getStats", &Browser::pageGetStats},
      {"resetStats", &Browser::pageResetStats},
      {"getInfo", &Browser::pageGetInfo},
      {"lockStatus", &Browser::pageLockStatus},
      {"setPin", &Browser::pageSetPin},
      {"getHistory", &Browser::pageGetHistory},
      {"forgetHistory", &Browser::pageForgetHistory},
      {"getBookmarks", &Browser::pageGetBookmarks},
      {"removeBookmark", &Browser::pageRemoveBookmark},
      {"importBookmarks", &Browser::pageImportBookmarks},
      {"clearBrowsingData", &Browser::pageClearBrowsingData},
      {"extList", &Browser::pageExtList},
      {"extAdd", &Browser::pageExtAdd},
      {"extChange", &Browser::pageExtChange},
      {"testAdhan", &Browser::pageTestAdhan},
      {"stopAdhan", &Browser::pageStopAdhan},
      {"getUsage", &Browser::pageGetUsage},
      {"checkUpdate", &Browser::pageCheckUpdate},
      {"modelStatus", &Browser::pageModelStatus},
      {"prewarm", &Browser::pagePrewarm},
      {"allowInsecure", &Browser::pageAllowInsecure},
  };
  return table;
}

void Browser::on(const ev::TabIpc& e) {
  Window& w = cur();
  if (!w.tab(e.tab)) return;
  auto msg = nlohmann::json::parse(e.body, nullptr, false);
  if (!msg.is_object()) return;
  const std::string kind = argString(msg, "kind");
  if (kind == "key") {
    // Only the page the user is looking at may press the browser's keys.
    const std::string cmd = argString(msg, "cmd");
    if (w.active == e.tab && isShortcut(cmd)) execute(cmd, nullptr);
    return;
  }
  if (kind == "page") {
    // Only the browser's own pages reach the host's internal calls. The origin was taken
    // from the engine's record of the sending document, so a web page cannot claim it.
    if (e.origin != origin::kInternalOrigin) return;
    const std::string cmd = argString(msg, "cmd");
    const nlohmann::json args = argValue(msg, "args");
    const nlohmann::json id = argValue(msg, "id");
    if (cmd == "relaunch") {
      relaunch();
      return;
    }
    const auto& table = pageTable();
    auto it = table.find(cmd);
    const nlohmann::json result = it == table.end() ? nlohmann::json(nullptr) : (this->*(it->second))(e.tab, args);
    replyToTab(e.tab, id, result);
    return;
  }
  Tab& tab = *w.tab(e.tab);
  if (kind == "meta") {
    // The address comes from the engine, never from the page's own report.
    std::string icon = argString(msg, "favicon");
    if (!(text::startsWith(icon, "https://") || text::startsWith(icon, "http://") ||
          text::startsWith(icon, "data:image/"))) {
      icon.clear();
    }
    tab.favicon = text::firstCodePoints(icon, 4096);
    // Handing the icon to the site-icon cache arrives with the site-icon cache.
    w.dirty = true;
  } else if (kind == "device") {
    std::uint8_t dev = 0;
    if (argBool(msg, "cam")) dev |= kCamera;
    if (argBool(msg, "mic")) dev |= kMicrophone;
    if (argBool(msg, "screen")) dev |= kScreen;
    if (argBool(msg, "loc")) dev |= kLocation;
    if (dev != tab.dev) {
      tab.dev = dev;
      w.dirty = true;
    }
  } else if (kind == "word") {
    if (settings::readSwitch(settings_->record(), "filterWords")) cmdWordBlocked(nullptr);
  } else if (kind == "ext") {
    const nlohmann::json ext = argValue(msg, "msg");
    const std::string type = argString(ext, "type");
    if (type == "orvex:stats") {
      onPictureStats(tab, ext);
      if (msg.contains("id")) replyToTab(e.tab, msg["id"], nullptr);
    }
    // The other page-script requests (settings view, picture checks, notes) arrive with
    // the page bridge and the AI relay.
  }
  // `sites` arrives with clean search results.
}

// Counts a page's screening report: at most 2000 pictures examined per report, and never
// more hidden than examined (at least one).
void Browser::onPictureStats(Tab& tab, const nlohmann::json& ext) {
  auto count = [&](const char* key) -> std::uint64_t {
    auto n = argNumber(ext, key);
    if (!n || *n < 0 || std::floor(*n) != *n) return 0;
    return *n > 1e15 ? std::uint64_t(1e15) : std::uint64_t(*n);
  };
  const std::uint64_t scanned = std::min<std::uint64_t>(count("scanned"), 2000);
  const std::uint64_t hidden = std::min<std::uint64_t>(count("hidden"), std::max<std::uint64_t>(scanned, 1));
  if (scanned) this->count("scanned", scanned);
  if (hidden) {
    this->count("hidden", hidden);
    tab.hidden += hidden;
    tab.lastHidden = now();
  }
  markDirty();
}

void Browser::replyToTab(TabId tab, const nlohmann::json& id, const nlohmann::json& result) {
  // The tab may have closed during the call (closeTab through a forwarded command).
  Window* w = windowOfTab(tab);
  if (!w) return;
  platform_.runScript(w->tab(tab)->view,
                      "window.__vxReply && __vxReply(" + id.dump() + ", " + result.dump() + ")");
}

void Browser::relaunch() {
  saveOnExit();
  if (options_.relaunch) options_.relaunch();
  endLoop();
}

nlohmann::json Browser::pageGetSettings(TabId, const nlohmann::json&) { return settings_->record(); }

nlohmann::json Browser::pageSetSettings(TabId, const nlohmann::json& args) {
  execute("setSettings", {{"cmd", "setSettings"}, {"patch", args}});
  return settings_->record();
}

nlohmann::json Browser::pageGetStats(TabId, const nlohmann::json&) { return stats_->record(); }

nlohmann::json Browser::pageResetStats(TabId, const nlohmann::json&) {
  execute("resetStats", {{"cmd", "resetStats"}});
  return true;
}

nlohmann::json Browser::pageGetInfo(TabId, const nlohmann::json&) {
  return {{"version", kVersion}, {"engine", engine_}, {"secureDns", options_.secureDnsState},
          {"proxy", options_.proxyUsable}};
}

nlohmann::json Browser::pageLockStatus(TabId, const nlohmann::json&) { return pin_->lockStatus(); }

nlohmann::json Browser::pageSetPin(TabId, const nlohmann::json& args) {
  if (!mayWrite()) return {{"ok", false}, {"error", std::string(pin::kPinNotSaved)}};
  const auto reply = pin_->handleSetPin(argString(args, "current"), argString(args, "pin"), now());
  lockedNow_ = pin_->lockedNow(now());
  reapplyDevtoolsPermission();
  return reply.toJson();
}

nlohmann::json Browser::pageGetHistory(TabId, const nlohmann::json& args) {
  return history_->find(argString(args, "q"));
}

nlohmann::json Browser::pageForgetHistory(TabId, const nlohmann::json& args) {
  execute("forgetHistory", {{"cmd", "forgetHistory"}, {"url", argValue(args, "url")}});
  return true;
}

nlohmann::json Browser::pageGetBookmarks(TabId, const nlohmann::json&) { return bookmarks_->toJson(); }

nlohmann::json Browser::pageRemoveBookmark(TabId, const nlohmann::json& args) {
  if (mayWrite()) bookmarks_->remove(argString(args, "url"));
  markDirty();
  return true;
}

nlohmann::json Browser::pageImportBookmarks(TabId, const nlohmann::json& args) {
  if (!mayWrite()) return {{"ok", false}};
  const auto home = options_.importConfigHome.empty() ? stores::userConfigHome() : options_.importConfigHome;
  const auto result = stores::importBookmarks(*bookmarks_, argString(args, "browser"), home, now());
  if (result.ok) markDirty();
  return stores::importReply(result);
}

nlohmann::json Browser::pageClearBrowsingData(TabId tab, const nlohmann::json&) {
  execute("clearBrowsingData", {{"cmd", "clearBrowsingData"}, {"tab", tab}});
  return true;
}

nlohmann::json Browser::pageExtList(TabId, const nlohmann::json&) {
  // The listing itself arrives with browser extensions.
  return options_.extensionsEnabled;
}

nlohmann::json Browser::pageExtAdd(TabId, const nlohmann::json& args) {
  execute("extAdd", {{"cmd", "extAdd"}, {"path", argValue(args, "path")}});
  return true;
}

nlohmann::json Browser::pageExtChange(TabId, const nlohmann::json& args) {
  execute("extChange", {{"cmd", "extChange"}, {"id", argValue(args, "id")}, {"action", argValue(args, "action")}});
  return true;
}

nlohmann::json Browser::pageTestAdhan(TabId, const nlohmann::json&) {
  // Alert sounds arrive with prayer alerts; until then nothing plays, and the page is told so.
  return {{"ok", false}, {"missing", false}};
}

nlohmann::json Browser::pageStopAdhan(TabId, const nlohmann::json&) { return true; }

nlohmann::json Browser::pageGetUsage(TabId, const nlohmann::json&) {
  // The saved per-site usage record arrives with site time limits.
  nlohmann::json usage = nlohmann::json::object();
  for (const auto& [site, seconds] : usage_) usage[site] = seconds;
  return {{"usage", usage},
          {"limits", settings::readTextList(settings_->record(), "siteLimits")},
          {"day", stats_->currentDayKey(now())}};
}

nlohmann::json Browser::pageCheckUpdate(TabId, const nlohmann::json&) {
  // arrives with the update check; nothing was started.
  return {{"started", false}};
}

nlohmann::json Browser::pageModelStatus(TabId, const nlohmann::json&) {
  // arrives with the detector download.
  return {{"precise", false}, {"downloading", false}};
}

nlohmann::json Browser::pagePrewarm(TabId, const nlohmann::json& args) {
  if (args.is_object() && args.contains("urls")) familyDns_->prewarm(args["urls"]);
  return true;
}

nlohmann::json Browser::pageAllowInsecure(TabId, const nlohmann::json&) {
  // arrives with the HTTPS upgrade and the imitation-site warning; nothing was allowed.
  return false;
}

}  // namespace mirevo::host
