// Chrome commands for tabs, navigation, windows, the browser's own pages and suggestions.
#include <algorithm>
#include <cmath>

#include "core/filter/rule_check.h"
#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/stores/web_url.h"
#include "core/suggest/suggestions.h"
#include "core/text/utf8.h"
#include "core/address/resolve_input.h"
#include "core/url/serialised_url.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/pages.h"
#include "host/site_name.h"

namespace mirevo::host {

void Browser::cmdNavigate(const nlohmann::json& args) {
  Window& w = cur();
  w.suggestHeight = 0;
  layout(w);
  Tab* t = w.activeTab();
  if (!t) return;
  const std::string target =
      address::resolveInput(argString(args, "input"), settings::readText(settings_->record(), "searchEngine"), parser_).url;
  loadInTab(*t, target);
  platform_.focus(t->view);
}

void Browser::cmdNewTab(const nlohmann::json&) { openTab(std::string(kNewTabPage), true, false); }

void Browser::cmdPrivateTab(const nlohmann::json&) { openTab(std::string(kNewTabPage), true, true); }

void Browser::cmdDuplicate(const nlohmann::json&) {
  const Tab* t = cur().activeTab();
  if (!t) return;
  openTab(liveUrl(*t), true, t->isPrivate);
}

void Browser::cmdReopenTab(const nlohmann::json&) {
  Window& w = cur();
  if (w.closedTabs.empty()) return;
  const std::string address = w.closedTabs.back();
  w.closedTabs.pop_back();
  openTab(address, true, false);
}

void Browser::cmdCloseTab(const nlohmann::json& args) {
  if (TabId id = argTab(args)) closeTab(id);
}

void Browser::cmdActivate(const nlohmann::json& args) {
  auto n = argNumber(args, "id");
  if (!n || *n < 0 || std::floor(*n) != *n || *n > 4294967295.0) return;
  activate(TabId(*n));
}

void Browser::cmdNextTab(const nlohmann::json&) {
  Window& w = cur();
  const int i = w.indexOf(w.active);
  if (i < 0 || w.tabs.size() < 2) return;
  activate(w.tabs[(std::size_t(i) + 1) % w.tabs.size()].id);
}

void Browser::cmdPrevTab(const nlohmann::json&) {
  Window& w = cur();
  const int i = w.indexOf(w.active);
  if (i < 0 || w.tabs.size() < 2) return;
  activate(w.tabs[(std::size_t(i) + w.tabs.size() - 1) % w.tabs.size()].id);
}

void Browser::cmdTabDigit(std::string_view name) {
  Window& w = cur();
  const int digit = name.back() - '0';
  if (w.tabs.empty()) return;
  if (digit == 9) activate(w.tabs.back().id);
  else if (std::size_t(digit) <= w.tabs.size()) activate(w.tabs[std::size_t(digit) - 1].id);
}

// The engine moves through the tab's history itself: a page cannot cancel or redirect the
// browser's own Back, Forward and Stop, and Back also reaches the browser's own pages, which
// a page's scripts may not navigate to.
void Browser::cmdBack(const nlohmann::json&) {
  if (const Tab* t = cur().activeTab()) platform_.goBack(t->view);
}
void Browser::cmdForward(const nlohmann::json&) {
  if (const Tab* t = cur().activeTab()) platform_.goForward(t->view);
}
void Browser::cmdStop(const nlohmann::json&) {
  if (const Tab* t = cur().activeTab()) platform_.stopLoading(t->view);
}

void Browser::cmdReload(const nlohmann::json&) {
  if (const Tab* t = cur().activeTab()) platform_.reload(t->view);
}

void Browser::cmdHome(const nlohmann::json&) {
  if (Tab* t = cur().activeTab()) loadInTab(*t, std::string(kNewTabPage));
}

void Browser::cmdNewWindow(const nlohmann::json&) { queueWindow({}); }

void Browser::cmdTabToWindow(const nlohmann::json& args) {
  OpenWindowRequest r;
  r.moveTab = true;
  r.tab = argTab(args);
  r.atPointer = argBool(args, "drag");
  if (r.tab) queueWindow(r);
}

// Opens the page in a new tab, or shows the tab that already has it open.
void Browser::openPage(std::string_view pageUrl) {
  Window& w = cur();
  const std::string_view base = pageUrl.substr(0, pageUrl.find('#'));
  const bool hasFragment = base.size() != pageUrl.size();
  for (auto& t : w.tabs) {
    const std::string current = liveUrl(t);
    if (!text::startsWith(current, base)) continue;
    const TabId id = t.id;
    if (hasFragment && current != pageUrl) loadInTab(t, std::string(pageUrl));
    activate(id);
    return;
  }
  openTab(std::string(pageUrl), true, false);
}

void Browser::cmdSettingsPage(const nlohmann::json&) { openPage(kSettingsPage); }
void Browser::cmdHistoryPage(const nlohmann::json&) { openPage(kLibraryHistoryPage); }
void Browser::cmdBookmarksPage(const nlohmann::json&) { openPage(kLibraryBookmarksPage); }
void Browser::cmdAboutPage(const nlohmann::json&) { openPage(kAboutPage); }
void Browser::cmdReportPage(const nlohmann::json&) { openPage(kReportPage); }
void Browser::cmdQuranPage(const nlohmann::json&) { openPage(kQuranPage); }

// The address bar's list for what the user has typed so far, answered before the next
// command: the chrome drops answers to older keystrokes by their sequence number.
void Browser::cmdSuggest(const nlohmann::json& args) {
  // The chrome counts keystrokes with a JavaScript number: anything beyond its exact
  // integers (or negative, fractional, not a number) reads as 0.
  constexpr double kMaxSeq = 9007199254740991.0;
  double seq = 0;
  if (auto n = argNumber(args, "seq"); n && *n >= 0 && *n <= kMaxSeq && std::floor(*n) == *n) seq = *n;
  const Window& w = cur();
  std::vector<suggest::TabInfo> tabs;
  for (const auto& t : w.tabs) {
    if (t.id == w.active || origin::isInternal(t.url)) continue;
    tabs.push_back({t.title, t.id, t.url});
  }
  suggest::Sources sources;
  sources.bookmarks = bookmarks_->entries();
  sources.history = history_->entries();
  sources.tabs = tabs;
  // Every keystroke needs the site of each of up to 5000 history entries. The stores hold
  // addresses as the engine wrote them, which read in one pass; only others go to the
  // full parser.
  sources.siteName = [this](std::string_view address) {
    if (auto u = url::readSerialisedUrl(address)) return normaliseHost(u->hostname);
    return siteName(parser_, address);
  };
  sources.blocked = [this](std::string_view site) { return filter::ruleCheck(filter_, site).has_value(); };
  const nlohmann::json list = suggest::toJson(suggest::buildSuggestions(argString(args, "q"), sources));
  runInChrome("window.VXShell && VXShell.suggestions && VXShell.suggestions(" +
              nlohmann::json(static_cast<std::uint64_t>(seq)).dump() + ", " +
              list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")");
}

}  // namespace mirevo::host
