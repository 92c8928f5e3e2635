// Page messages from tab pages: keyboard shortcuts pressed inside a page, and the calls the
// browser's own pages make to the host.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/filter/rule_check.h"
#include "core/origin/internal_origin.h"
#include "core/settings/page_view.h"
#include "core/settings/settings_reads.h"
#include "core/settings/settings_store.h"
#include "core/stores/bookmark_import.h"
#include "core/text/utf8.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/message_json.h"
#include "host/pages.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {

// A search results page asks about its result sites at once; more than this is not a page.
constexpr std::size_t kMaxSitesAsked = 200;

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
      {"retryLoad", &Browser::pageRetryLoad},
      {"trustCertificate", &Browser::pageTrustCertificate},
  };
  return table;
}

void Browser::on(const ev::TabIpc& e) {
  Window& w = cur();
  if (!w.tab(e.tab)) return;
  auto parsed = parseMessage(e.body);
  if (!parsed || !parsed->is_object()) return;
  const nlohmann::json& msg = *parsed;
  const std::string kind = argString(msg, "kind");
  if (kind == "page") {
    // Only the browser's own pages reach the host's internal calls: their own scripts, in a
    // top document of the internal origin, while the tab still shows one of them. The origin
    // is the one the engine gave the sending document when it started, so neither a web
    // page nor a page that is being left can claim it.
    if (e.ours || !e.top || e.origin != origin::kInternalOrigin) return;
    const std::string cmd = argString(msg, "cmd");
    // A failure page is ours but its view shows the address that failed: it may make its own
    // few calls, and only while the tab still shows that failure.
    const std::string shown = platform_.currentUrl(w.tab(e.tab)->view);
    const LoadFailures::Shown* failure = failures_->shownFor(e.tab);
    const bool failurePage = failure && failure->url == shown;
    if (failurePage ? !LoadFailures::pageMayCall(cmd) : !origin::isInternal(shown)) return;
    const nlohmann::json args = argValue(msg, "args");
    const nlohmann::json id = argValue(msg, "id");
    if (cmd == "relaunch") {
      relaunch();
      return;
    }
    const auto& table = pageTable();
    auto it = table.find(cmd);
    const nlohmann::json result = it == table.end() ? nlohmann::json(nullptr) : (this->*(it->second))(e.tab, args);
    replyToTab(e.tab, id, result, false);
    return;
  }
  // Everything else is said by the browser's page scripts, which run in a script world of
  // their own; a page's own scripts have no way to say it.
  if (!e.ours) return;
  Tab& tab = *w.tab(e.tab);
  if (kind == "key") {
    // Only the page the user is looking at may press the browser's keys.
    const std::string cmd = argString(msg, "cmd");
    if (e.top && w.active == e.tab && isShortcut(cmd)) execute(cmd, nullptr);
    return;
  }
  if (kind == "meta") {
    if (!e.top) return;
    // The address comes from the engine, never from the page's own report.
    std::string icon = argString(msg, "favicon");
    if (!(text::startsWith(icon, "https://") || text::startsWith(icon, "http://") ||
          text::startsWith(icon, "data:image/"))) {
      icon.clear();
    }
    tab.favicon = text::firstCodePoints(icon, 4096);
    // Private tabs leave nothing behind, not even a site's icon.
    const std::string page = liveUrl(tab);
    if (!tab.isPrivate && !origin::isInternal(page)) icons_->pageReportedIcon(page, tab.favicon);
    w.dirty = true;
  } else if (kind == "device") {
    if (!e.top) return;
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
    if (type == "orvex:classify") {
      // Answered later, in the frame that asked, when the AI view has judged the picture.
      relayPictureCheck(e.tab, e.top ? 0 : e.frame, msg, ext);
      return;
    }
    nlohmann::json reply = nullptr;
    if (type == "orvex:stats") {
      onPictureStats(tab, ext);
    } else if (type == "orvex:getSettings") {
      reply = pageView(tab);
    } else if (type == "orvex:halalNote") {
      halalNote(tab, argValue(ext, "words"));
    }
    // Picture checks arrive with the AI relay; anything else, including a page's wish to
    // change the settings, is answered with null.
    if (msg.contains("id")) replyToTab(e.tab, msg["id"], reply, true, e.top ? 0 : e.frame);
  } else if (kind == "sites") {
    // Clean search results: which of the result sites the protection refuses.
    nlohmann::json answer = nlohmann::json::array();
    const nlohmann::json hosts = argValue(msg, "hosts");
    if (hosts.is_array()) {
      for (std::size_t i = 0; i < hosts.size() && i < kMaxSitesAsked; ++i) {
        const auto& h = hosts[i];
        answer.push_back(h.is_string() && h.get_ref<const std::string&>().size() <= 253 &&
                         filter::ruleCheck(filter_, h.get<std::string>()).has_value());
      }
    }
    if (msg.contains("id")) replyToTab(e.tab, msg["id"], answer, true, e.top ? 0 : e.frame);
  }
}

void Browser::halalNote(const Tab& tab, const nlohmann::json& words) {
  if (!settings::readSwitch(settings_->record(), "halalShopping") || !words.is_array()) return;
  std::string list;
  int n = 0;
  for (const auto& w : words) {
    if (!w.is_string() || w.get_ref<const std::string&>().empty() || ++n > 6) continue;
    if (!list.empty()) list += ", ";
    list += text::firstCodePoints(w.get<std::string>(), 40);
  }
  if (list.empty()) return;
  raise({"caution", "Check the ingredients",
         "This page mentions " + list + ". Please check the product is halal before you buy.", "halal:" + tab.host,
         "", 0});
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

void Browser::replyToTab(TabId tab, const nlohmann::json& id, const nlohmann::json& result, bool ours,
                         std::uint64_t frame) {
  // The tab may have closed during the call (closeTab through a forwarded command).
  Window* w = windowOfTab(tab);
  if (!w) return;
  const std::string call =
      "window.__vxReply && __vxReply(" + stores::dumpCompact(id) + ", " + stores::dumpCompact(result) + ")";
  // An answer to one of the browser's own pages goes to its world only while the tab still
  // shows one of them: a web page that took its place must not read it.
  if (ours) platform_.runPageScript(w->tab(tab)->view, call, frame);
  else platform_.runScript(w->tab(tab)->view, std::string(kInternalOnly) + call);
}

nlohmann::json Browser::pageView(const Tab& tab) const {
  const std::string address = liveUrl(tab);
  settings::PageViewContext page;
  page.internal = origin::isInternal(address);
  const std::string host = hostOf(parser_, address);
  page.host = host;
  const auto& record = settings_->record();
  page.adsApply = settings::readSwitch(record, "blockAds") &&
                  !matchesDomainList(normaliseHost(host), settings::readTextList(record, "adAllowSites"));
  page.lockEngaged = pin_->lockedNow(now());
  return settings::pageSettingsView(record, page);
}

void Browser::sendSettingsToPages(const std::vector<std::string>& changed) {
  for (const Window* w : windows()) {
    for (const Tab& tab : w->tabs) {
      const nlohmann::json view = pageView(tab);
      nlohmann::json changes = nlohmann::json::object();
      for (const auto& key : changed) {
        // A page sees whether ads are blocked on it, not the list of sites that allow them.
        const std::string seen = key == "adAllowSites" && !origin::isInternal(liveUrl(tab)) ? "blockAds" : key;
        if (view.contains(seen)) changes[seen] = {{"newValue", view[seen]}};
      }
      // A page that sees none of the changed keys hears nothing.
      if (changes.empty()) continue;
      sendPageEvent(tab, {{"type", "settings"}, {"settings", view}, {"changes", changes}});
    }
  }
}

void Browser::setLocked(bool locked) {
  if (locked == lockedNow_) return;
  lockedNow_ = locked;
  reapplyDevtoolsPermission();
  if (locked) {
    for (const Window* w : windows()) dock_->closeAll(*const_cast<Window*>(w));
  }
  // While the lock holds, no page may reveal a picture; web pages learn it at once.
  for (const Window* w : windows()) {
    for (const Tab& tab : w->tabs) {
      if (origin::isInternal(liveUrl(tab))) continue;
      const nlohmann::json view = pageView(tab);
      if (!view.contains("allowReveal")) continue;
      sendPageEvent(tab, {{"type", "settings"},
                          {"settings", view},
                          {"changes", {{"allowReveal", {{"newValue", view["allowReveal"]}}}}}});
    }
  }
}

void Browser::sendPageEvent(const Tab& tab, const nlohmann::json& event) {
  const std::string call = "window.__vxEvent && __vxEvent(" + stores::dumpCompact(event) + ")";
  if (origin::isInternal(liveUrl(tab))) platform_.runScript(tab.view, std::string(kInternalOnly) + call);
  else platform_.runPageScriptInAllFrames(tab.view, call);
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
  return {{"version", kVersion},     {"engine", engine_},          {"secureDns", options_.secureDnsState},
          {"proxy", options_.proxyUsable}, {"startup", startupSettings_}};
}

nlohmann::json Browser::pageLockStatus(TabId, const nlohmann::json&) { return pin_->lockStatus(); }

nlohmann::json Browser::pageSetPin(TabId, const nlohmann::json& args) {
  if (!mayWrite()) return {{"ok", false}, {"error", std::string(pin::kPinNotSaved)}};
  const auto reply = pin_->handleSetPin(argString(args, "current"), argString(args, "pin"), now());
  setLocked(pin_->lockedNow(now()));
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

nlohmann::json Browser::pageExtAdd(TabId, const nlohmann::json& args) {
  execute("extAdd", {{"cmd", "extAdd"}, {"path", argValue(args, "path")}});
  return true;
}

nlohmann::json Browser::pageExtChange(TabId, const nlohmann::json& args) {
  execute("extChange", {{"cmd", "extChange"}, {"id", argValue(args, "id")}, {"action", argValue(args, "action")}});
  return true;
}

// testAdhan, stopAdhan and getUsage: host_alerts.cpp.

nlohmann::json Browser::pagePrewarm(TabId, const nlohmann::json& args) {
  if (args.is_object() && args.contains("urls")) familyDns_->prewarm(args["urls"]);
  return true;
}

// allowInsecure: web_protection.cpp.

// "Try again" on a failure page: the address that failed, checked again like any other.
nlohmann::json Browser::pageRetryLoad(TabId tab, const nlohmann::json&) {
  const LoadFailures::Shown* failure = failures_->shownFor(tab);
  Window* w = windowOfTab(tab);
  if (!failure || !w) return false;
  loadInTab(*w->tab(tab), failure->url);
  return true;
}

// "Open anyway" on a certificate problem: a parent's decision, behind the PIN.
nlohmann::json Browser::pageTrustCertificate(TabId tab, const nlohmann::json&) {
  execute("trustCertificate", {{"cmd", "trustCertificate"}, {"tab", tab}});
  return true;
}

}  // namespace mirevo::host
