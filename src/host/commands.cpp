// The command dispatcher: one table from command name to handler, the PIN gate in front of
// it, unlock and replay, and the chrome's own surfaces.
#include <algorithm>
#include <cmath>

#include "core/settings/settings_reads.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/layout.h"
#include "host/pin_gate.h"

namespace mirevo::host {

namespace {
// Rewritten commands (key, adSite, replay) call the dispatcher again; a chain longer than
// this can only come from a message built to loop.
constexpr int kMaxCommandDepth = 8;
// Chrome heights that differ from the stored one by this much or less count as unchanged: with 120
// stored, a report of 120.4 does nothing, while 121 causes a new layout.
constexpr double kHeightEpsilon = 0.5;
}  // namespace

// Built once, on the first call, and shared afterwards. The keys are views of string literals,
// which live as long as the program, so the map never holds a dangling name. A key built at run
// time would break that.
const std::unordered_map<std::string_view, Browser::Handler>& Browser::commandTable() {
  static const std::unordered_map<std::string_view, Handler> table = {
      {"navigate", &Browser::cmdNavigate},
      {"newTab", &Browser::cmdNewTab},
      {"privateTab", &Browser::cmdPrivateTab},
      {"duplicate", &Browser::cmdDuplicate},
      {"reopenTab", &Browser::cmdReopenTab},
      {"closeTab", &Browser::cmdCloseTab},
      {"activate", &Browser::cmdActivate},
      {"nextTab", &Browser::cmdNextTab},
      {"prevTab", &Browser::cmdPrevTab},
      {"back", &Browser::cmdBack},
      {"forward", &Browser::cmdForward},
      {"stop", &Browser::cmdStop},
      {"reload", &Browser::cmdReload},
      {"home", &Browser::cmdHome},
      {"newWindow", &Browser::cmdNewWindow},
      {"tabToWindow", &Browser::cmdTabToWindow},
      {"tabPin", &Browser::cmdTabPin},
      {"tabMute", &Browser::cmdTabMute},
      {"tabMove", &Browser::cmdTabMove},
      {"tabDuplicate", &Browser::cmdTabDuplicate},
      {"tabCloseRight", &Browser::cmdTabCloseRight},
      {"tabCloseOthers", &Browser::cmdTabCloseOthers},
      {"tabGroup", &Browser::cmdTabGroup},
      {"groupSet", &Browser::cmdGroupSet},
      {"groupClose", &Browser::cmdGroupClose},
      {"groupUngroup", &Browser::cmdGroupUngroup},
      {"settings", &Browser::cmdSettingsPage},
      {"history", &Browser::cmdHistoryPage},
      {"bookmarks", &Browser::cmdBookmarksPage},
      {"about", &Browser::cmdAboutPage},
      {"report", &Browser::cmdReportPage},
      {"quran", &Browser::cmdQuranPage},
      {"shellReady", &Browser::cmdShellReady},
      {"find", &Browser::cmdFind},
      {"findText", &Browser::cmdFindText},
      {"palette", &Browser::cmdPalette},
      {"overlay", &Browser::cmdOverlay},
      {"focusAddress", &Browser::cmdFocusAddress},
      {"focusContent", &Browser::cmdFocusContent},
      {"tabSearch", &Browser::cmdTabSearch},
      {"shield", &Browser::cmdShield},
      {"drawer", &Browser::cmdDrawer},
      {"suggest", &Browser::cmdSuggest},
      {"suggestOpen", &Browser::cmdSuggestOpen},
      {"infobarH", &Browser::cmdInfobarH},
      {"infobarAnswer", &Browser::cmdInfobarAnswer},
      {"fullscreen", &Browser::cmdFullscreen},
      {"zoomIn", &Browser::cmdZoomIn},
      {"zoomOut", &Browser::cmdZoomOut},
      {"zoomReset", &Browser::cmdZoomReset},
      {"print", &Browser::cmdPrint},
      {"reader", &Browser::cmdReader},
      {"downloads", &Browser::cmdDownloads},
      {"devtools", &Browser::cmdDevtools},
      {"devtoolsClose", &Browser::cmdDevtoolsClose},
      {"devtoolsResize", &Browser::cmdDevtoolsResize},
      {"win", &Browser::cmdWin},
      {"key", &Browser::cmdKey},
      {"bookmark", &Browser::cmdBookmark},
      {"bmOpen", &Browser::cmdBmOpen},
      {"bmEdit", &Browser::cmdBmEdit},
      {"bmRemove", &Browser::cmdBmRemove},
      {"bmAddAll", &Browser::cmdBmAddAll},
      {"bmImport", &Browser::cmdBmImport},
      {"bookmarksBar", &Browser::cmdBookmarksBar},
      {"setSettings", &Browser::cmdSetSettings},
      {"allowSite", &Browser::cmdAllowSite},
      {"adSite", &Browser::cmdAdSite},
      {"revealPage", &Browser::cmdRevealPage},
      {"wordBlocked", &Browser::cmdWordBlocked},
      {"resetStats", &Browser::cmdResetStats},
      {"clearData", &Browser::cmdClearData},
      {"clearBrowsingData", &Browser::cmdClearBrowsingData},
      {"forgetHistory", &Browser::cmdForgetHistory},
      {"extAdd", &Browser::cmdExtAdd},
      {"extChange", &Browser::cmdExtChange},
      {"trustCertificate", &Browser::cmdTrustCertificate},
      {"prayerAlert", &Browser::cmdPrayerAlert},
      {"setBreaks", &Browser::cmdSetBreaks},
      {"skipBreak", &Browser::cmdSkipBreak},
      {"unlock", &Browser::cmdUnlock},
      {"cancelPin", &Browser::cmdCancelPin},
  };
  return table;
}

namespace {
// "tab1" ... "tab9".
bool isTabDigit(std::string_view name) { return name.size() == 4 && name.substr(0, 3) == "tab" && name[3] >= '1' && name[3] <= '9'; }
}  // namespace

// Runs one command against the current window. A name found neither in the table nor among the tab
// digits is dropped without an answer, as is every command once the browser has ended or has no
// current window. Handlers can therefore call cur() without checking. Handlers may call back in
// here, and each nested call passes the PIN gate again under its own name.
void Browser::execute(std::string_view name, const nlohmann::json& args) {
  if (!current_ || ended_ || commandDepth_ >= kMaxCommandDepth) return;
  const auto& table = commandTable();
  auto it = table.find(name);
  if (it == table.end() && !isTabDigit(name)) return;

  Window& w = cur();
  // The gate sits before the depth counter and the handler, so a blocked command leaves no trace
  // except the held copy. The arguments and the dock state of the active tab are passed too,
  // because the name alone does not decide whether a PIN is needed.
  if (pin_->lockedNow(now()) &&
      commandNeedsPin(name, args, settings_->record(), w.dock.count(w.active) > 0)) {
    // Each window has a single slot: a second blocked command replaces the first, and only the
    // latest is replayed after unlocking. Name and arguments are copied because the caller's view
    // and reference may be gone by then.
    w.held = HeldCommand{std::string(name), args};
    w.pinPrompt = true;
    applyVisibility(w);
    runInChrome("window.VXShell && VXShell.askPin && VXShell.askPin()");
    return;
  }
  // Counts nesting, not commands in total. The outermost handler runs at depth 1 and the eighth
  // nested one at depth 8, where a further call is refused. An early return placed between here
  // and the decrement would use up a level for good.
  ++commandDepth_;
  if (it != table.end()) (this->*(it->second))(args);
  else cmdTabDigit(name);
  --commandDepth_;
}

void Browser::runInChrome(const std::string& script) {
  if (current_) platform_.runScript(cur().chrome, script);
}

void Browser::runInActive(const std::string& script) {
  // In the browser's own script world, where a page cannot have replaced history.back() or
  // window.stop() with something of its own.
  if (const Tab* t = cur().activeTab()) platform_.runPageScript(t->view, script);
}

// --- PIN ---------------------------------------------------------------------------------

void Browser::reapplyDevtoolsPermission() {
  // Asked once, so every tab in every window gets the same answer even if a timed permission would
  // run out during the loop.
  const bool allowed = pin_->devtoolsAllowed(now());
  for (const Window* w : windows()) {
    for (const auto& t : w->tabs) platform_.setDevtoolsAllowed(t.view, allowed);
  }
}

// Checks the PIN, closes the prompt, then replays whatever the gate held for this window. A wrong
// PIN returns early with the prompt and the held command untouched, so the user can try again.
void Browser::cmdUnlock(const nlohmann::json& args) {
  Window& w = cur();
  auto result = pin_->unlock(argString(args, "pin"), now());
  if (!result.ok) {
    // Dumping the message as JSON turns it into a quoted, escaped script literal, so a quote or
    // line break in it cannot end the call early.
    runInChrome("window.VXShell && VXShell.pinResult && VXShell.pinResult(false, " +
                nlohmann::json(result.message).dump() + ")");
    return;
  }
  setLocked(pin_->lockedNow(now()));
  // The prompt must be closed before the replay. The replayed command passes the gate again and
  // may raise a new prompt, which clearing the flag afterwards would hide.
  w.pinPrompt = false;
  applyVisibility(w);
  runInChrome("window.VXShell && VXShell.pinResult && VXShell.pinResult(true)");
  if (w.held) {
    // Moved out and the slot emptied before running, for two reasons: the handler receives a
    // reference to these arguments, which must outlive the call, and a replay that is blocked
    // again stores itself in the slot, which a later reset would wipe.
    HeldCommand held = std::move(*w.held);
    w.held.reset();
    execute(held.name, held.args);
  }
}

// Dropping the held command matters as much as hiding the prompt: otherwise a later unlock would
// run something the user had given up on.
void Browser::cmdCancelPin(const nlohmann::json&) {
  Window& w = cur();
  w.held.reset();
  w.pinPrompt = false;
  applyVisibility(w);
}

// --- Chrome surfaces -----------------------------------------------------------------------

void Browser::cmdShellReady(const nlohmann::json&) {
  cur().lastAi.reset();
  aiChromeReloaded();
  // A reloaded chrome has lost its bar, its tools header and its downloads list.
  dock_->chromeReloaded(cur());
  questions_->showHead();
  layout(cur());
  // A chrome that loaded late, or again, must still show the break its tabs are hidden for.
  if (cur().breakActive) sendBreak(cur());
  markDirty();
}

void Browser::cmdFind(const nlohmann::json&) {
  platform_.focus(cur().chrome);
  runInChrome("VXShell.openFind && VXShell.openFind()");
}

// The page selects the next match with window.find, case-insensitive and wrapping round, and
// counts matches separately in the lowercased body text. The count does not overlap: "aa" in
// "aaaa" gives 2. An empty query clears the selection and reports 0.
void Browser::cmdFindText(const nlohmann::json& args) {
  const Tab* t = cur().activeTab();
  if (!t) return;
  const std::string script =
      "(function(q,back){var s=getSelection();if(!q){s.removeAllRanges();return {n:0};}var ok=window.find(q,false,"
      "back,true,false,false,false);var t=(document.body&&document.body.innerText||'').toLowerCase(),l=q.toLowerCase(),"
      "n=0,p=0;while(l&&(p=t.indexOf(l,p))!==-1){n++;p+=l.length;}return {n:n,ok:ok};})(" +
      nlohmann::json(argString(args, "q")).dump() + "," + (argBool(args, "back") ? "true" : "false") + ")";
  // The script answers later, perhaps after the browser is gone. The weak token lets the callback
  // notice that instead of using a dead pointer. The answer is posted as an event, with an empty
  // string standing for no result.
  std::weak_ptr<Browser*> token = alive_;
  platform_.runScript(t->view, script, [token](std::optional<std::string> result) {
    auto p = token.lock();
    if (p && *p) (*p)->post(ev::FindResult{result.value_or("")});
  });
}

void Browser::cmdPalette(const nlohmann::json&) {
  platform_.focus(cur().chrome);
  runInChrome("window.VXShell && VXShell.openPalette && VXShell.openPalette()");
}

void Browser::cmdOverlay(const nlohmann::json& args) {
  Window& w = cur();
  w.overlay = argBool(args, "open");
  // The chrome's splash is an overlay too; once the chrome closes one, the start-up mark ends.
  if (!w.overlay) w.startupOverlay = false;
  applyVisibility(w);
  // Closing an overlay hands the keyboard back to the page; opening one leaves focus where it is.
  if (!w.overlay) {
    if (const Tab* t = w.activeTab()) platform_.focus(t->view);
  }
}

void Browser::cmdFocusAddress(const nlohmann::json&) {
  platform_.focus(cur().chrome);
  runInChrome("VXShell.focusAddress()");
}

void Browser::cmdFocusContent(const nlohmann::json&) {
  if (const Tab* t = cur().activeTab()) platform_.focus(t->view);
}

void Browser::cmdTabSearch(const nlohmann::json&) {
  runInChrome("window.VXShell && VXShell.tabSearch && VXShell.tabSearch()");
  platform_.focus(cur().chrome);
}

void Browser::cmdShield(const nlohmann::json&) { runInChrome("VXShell.toggleDrawer('shield')"); }

void Browser::cmdDrawer(const nlohmann::json& args) {
  Window& w = cur();
  w.drawerOpen = argBool(args, "open");
  layout(w);
  w.dirty = true;
}

void Browser::cmdSuggestOpen(const nlohmann::json& args) {
  Window& w = cur();
  // A missing height counts as 0, so a message without one gives the room back. The clamp keeps a
  // reported height from going negative or past the maximum.
  const double h = std::clamp(argNumber(args, "h").value_or(0), 0.0, kSuggestMax);
  if (std::abs(h - w.suggestHeight) <= kHeightEpsilon) return;
  w.suggestHeight = h;
  layout(w);
}

void Browser::cmdInfobarH(const nlohmann::json& args) {
  // The bar takes room only while a question waits.
  Window& w = cur();
  // With no question waiting the height is forced to 0, so a late report from the chrome cannot
  // reopen the gap.
  const double h = questions_->waiting() ? std::clamp(argNumber(args, "h").value_or(0), 0.0, kInfobarMax) : 0.0;
  if (std::abs(h - w.infobarHeight) <= kHeightEpsilon) return;
  w.infobarHeight = h;
  layout(w);
}

void Browser::cmdInfobarAnswer(const nlohmann::json& args) {
  questions_->answer(argString(args, "id"), argBool(args, "yes"));
}

void Browser::cmdFullscreen(const nlohmann::json&) {
  Window& w = cur();
  w.windowFullscreen = !w.windowFullscreen;
  // The window and the page ask for fullscreen separately, and the native window stays fullscreen
  // while either does. Turning the window's flag off during a fullscreen video changes nothing on
  // screen until the page leaves too.
  platform_.setFullscreen(w.id, w.windowFullscreen || w.pageFullscreen);
  layout(w);
  w.dirty = true;
}

void Browser::setZoom(double zoom) {
  Tab* t = cur().activeTab();
  if (!t) return;
  t->zoom = zoom;
  platform_.setZoom(t->view, zoom);
  markDirty();
}

// Zoom steps land on tenths, so repeated steps never drift away from 1.0.
void Browser::cmdZoomIn(const nlohmann::json&) {
  // In binary, 1.1 + 0.1 gives 1.2000000000000002; scaling by 100, rounding and dividing back
  // yields 1.2. From 3.0 a further step stays at 3.0.
  if (const Tab* t = cur().activeTab()) setZoom(std::min(3.0, std::round((t->zoom + 0.1) * 100) / 100));
}

void Browser::cmdZoomOut(const nlohmann::json&) {
  // The lower bound is 0.3: a step down from there computes 0.2 and is raised back to 0.3.
  if (const Tab* t = cur().activeTab()) setZoom(std::max(0.3, std::round((t->zoom - 0.1) * 100) / 100));
}

void Browser::cmdZoomReset(const nlohmann::json&) { setZoom(1.0); }

void Browser::cmdPrint(const nlohmann::json&) { runInActive("window.print()"); }

void Browser::cmdReader(const nlohmann::json&) { runInActive("window.__vxReader && window.__vxReader()"); }

void Browser::cmdDownloads(const nlohmann::json&) {
  // The engine has no downloads panel of its own: the chrome lists this run's downloads.
  questions_->openDownloads();
}

void Browser::cmdDevtools(const nlohmann::json&) { dock_->toggle(cur()); }

void Browser::cmdDevtoolsClose(const nlohmann::json&) {
  if (cur().active) dock_->close(cur(), cur().active);
}

void Browser::cmdDevtoolsResize(const nlohmann::json& args) {
  dock_->setHeight(argNumber(args, "h").value_or(0));
  layout(cur());
}

// Window controls drawn by the chrome arrive here as an action word; an unknown word does nothing.
// Closing only records the window's id, so the window is not destroyed while its own command is
// still running.
void Browser::cmdWin(const nlohmann::json& args) {
  Window& w = cur();
  const std::string action = argString(args, "action");
  if (action == "min") platform_.minimize(w.id);
  else if (action == "max") platform_.toggleMaximize(w.id);
  else if (action == "close") pendingClose_ = w.id;
  else if (action == "exit") {
    // State is saved while the windows and tabs still exist, before the loop is told to end.
    saveOnExit();
    endLoop();
  } else if (action == "drag") platform_.beginMove(w.id);
  else if (action == "resize") {
    static const std::unordered_map<std::string_view, platform::ResizeEdge> edges = {
        {"West", platform::ResizeEdge::West},           {"East", platform::ResizeEdge::East},
        {"North", platform::ResizeEdge::North},         {"NorthWest", platform::ResizeEdge::NorthWest},
        {"NorthEast", platform::ResizeEdge::NorthEast}, {"South", platform::ResizeEdge::South},
        {"SouthWest", platform::ResizeEdge::SouthWest}};
    const std::string dir = argString(args, "dir");
    auto it = edges.find(dir);
    // SouthEast has no entry in the table because it is the fallback, so a missing or unknown
    // direction resizes from that corner as well.
    platform_.beginResize(w.id, it == edges.end() ? platform::ResizeEdge::SouthEast : it->second);
  }
}

// Forwards a key's command by name with null arguments, so handlers reachable this way must cope
// with JSON null instead of an object. Going through execute means the PIN check applies to the
// forwarded command, not just to "key".
void Browser::cmdKey(const nlohmann::json& args) { execute(argString(args, "key"), nullptr); }

}  // namespace mirevo::host
