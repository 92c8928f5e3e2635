// Tabs of the current window: creating, activating, closing, Normalise.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/filter/blocked.h"
#include "core/origin/internal_origin.h"
#include "core/protect/navigation_check.h"
#include "core/settings/settings_reads.h"
#include "core/stores/web_url.h"
#include "host/browser.h"
#include "host/layout.h"
#include "host/pages.h"
#include "host/site_name.h"

namespace mirevo::host {

std::string Browser::liveUrl(const Tab& tab) const {
  std::string u = platform_.currentUrl(tab.view);
  return u.empty() ? tab.url : u;
}

void Browser::setTabUrl(Tab& tab, const std::string& address) {
  tab.url = address;
  tab.host = hostOf(parser_, address);
}

// Whether the tab should be silent: its own mute, or a break covering the pages.
void Browser::applyMute(const Window& w, const Tab& tab) { platform_.setMuted(tab.view, tab.muted || w.breakActive); }

TabId Browser::openTab(const std::string& address, bool makeActive, bool isPrivate) {
  Window& w = cur();
  const TabId id = ++tabCounter_;
  const auto& record = settings_->record();
  LayoutInput in;
  in.client = platform_.clientSize(w.id);
  in.fullscreen = w.windowFullscreen || w.pageFullscreen;
  in.drawerOpen = w.drawerOpen;
  in.bookmarksBar = settings::readSwitch(record, "showBookmarksBar");
  in.suggestHeight = w.suggestHeight;
  in.infobarHeight = w.infobarHeight;
  in.docked = w.dock.count(w.active) > 0;
  in.dockHeight = dock_->height();

  platform::ViewSpec spec;
  spec.role = platform::ViewRole::Tab;
  spec.window = w.id;
  spec.url = screenedAddress(address);
  spec.bounds = tabBounds(in);
  spec.visible = makeActive && !w.breakActive && !w.pinPrompt && !w.overlay;
  spec.privateMode = isPrivate;
  spec.devtoolsAllowed = pin_ ? pin_->devtoolsAllowed(now()) : true;
  spec.passwordSaving = settings::readSwitch(record, "savePasswords") && !isPrivate;
  spec.documentStartScripts = options_.scripts.pageScripts;
  spec.mainWorldScripts = options_.scripts.internalPageScripts;
  spec.mainWorldFrameScripts = options_.scripts.pageWorldScripts;
  spec.userStyleSheets = guard_->sheets();
  std::string error;
  const platform::ViewId view = platform_.createView(spec, tabObserver(), &error);
  if (!view) {
    std::cerr << "failed to create tab: " << error << std::endl;
    return 0;
  }
  viewTabs_[view] = id;
  platform_.setTrackingPrevention(settings::readText(record, "trackerProtection") != "balanced");

  Tab t;
  t.id = id;
  t.view = view;
  t.isPrivate = isPrivate;
  setTabUrl(t, address);
  // A tab opened straight onto a muted site is silent from its first sound on; later host
  // changes are handled when the navigation starts.
  if (!origin::isInternal(address)) {
    t.muted = matchesDomainList(normaliseHost(t.host), settings::readTextList(record, "mutedSites"));
  }
  if (t.muted || w.breakActive) applyMute(w, t);
  w.tabs.push_back(std::move(t));
  if (makeActive) activate(id);
  w.dirty = true;
  return id;
}

void Browser::activate(TabId id) {
  Window& w = cur();
  if (!w.tab(id)) return;
  const TabId old = w.active;
  bool relayout = false;
  if (old && old != id && w.pageFullscreen) {
    if (const Tab* o = w.tab(old)) {
      platform_.runScript(o->view, "document.fullscreenElement && document.exitFullscreen().catch(() => {})");
    }
    w.pageFullscreen = false;
    if (!w.windowFullscreen) platform_.setFullscreen(w.id, false);
    relayout = true;
  }
  w.active = id;
  if (w.dock.count(old) || w.dock.count(id)) relayout = true;
  if (relayout) layout(w);
  applyVisibility(w);
  platform_.focus(w.tab(id)->view);
  // The window is named after the page the user looks at.
  updateTitle(w);
  w.dirty = true;
}

void Browser::closeTab(TabId id) {
  Window& w = cur();
  const int index = w.indexOf(id);
  if (index < 0) return;
  Tab tab = w.tabs[std::size_t(index)];
  w.tabs.erase(w.tabs.begin() + index);
  w.dock.erase(id);
  const std::string address = liveUrl(tab);
  if (!tab.isPrivate && stores::isWebUrl(address)) {
    w.closedTabs.push_back(address);
    if (w.closedTabs.size() > kClosedTabsMax) w.closedTabs.erase(w.closedTabs.begin());
  }
  viewTabs_.erase(tab.view);
  platform_.destroyView(tab.view);
  forgetPictureChecks(id, true);
  failures_->forget(id);
  const bool wasActive = w.active == id;
  if (wasActive && w.pageFullscreen) {
    w.pageFullscreen = false;
    if (!w.windowFullscreen) platform_.setFullscreen(w.id, false);
  }
  if (!w.tabs.empty()) {
    if (wasActive) {
      w.active = 0;
      activate(w.tabs[std::min(std::size_t(index), w.tabs.size() - 1)].id);
    }
    layout(w);
    w.dirty = true;
    return;
  }
  w.active = 0;
  w.dirty = true;
  if (!parked_.empty()) {
    pendingClose_ = w.id;
  } else {
    openTab(std::string(kNewTabPage), true, false);
  }
}

void Browser::normalise() {
  Window& w = cur();
  std::stable_partition(w.tabs.begin(), w.tabs.end(), [](const Tab& t) { return t.pinned; });
  std::erase_if(w.groups, [&](const Group& g) {
    return std::none_of(w.tabs.begin(), w.tabs.end(), [&](const Tab& t) { return t.group == g.id; });
  });
  std::vector<std::string> pinned;
  for (const auto& t : w.tabs) {
    if (t.pinned && !t.isPrivate) pinned.push_back(liveUrl(t));
  }
  if (pinned != settings::readTextList(settings_->record(), "pinnedTabs") && mayWrite()) {
    settings_->merge(nlohmann::json{{"pinnedTabs", pinned}});
  }
  w.dirty = true;
}

void Browser::loadInTab(Tab& tab, const std::string& address) {
  platform_.loadUrl(tab.view, screenedAddress(address));
}

std::string Browser::screenedAddress(const std::string& address) {
  std::string target = address;
  // A rewrite (safe search, an HTTPS upgrade, a cleaned link) is checked again; the second
  // answer of a rewritten address is never another rewrite, the bound only keeps a fault
  // from looping.
  for (int round = 0; round < 3; ++round) {
    const protect::NavDecision d = protect::navigationCheck(filter_, target, parser_, &upgrades_);
    switch (d.action) {
      case protect::NavAction::kNotChecked:
      case protect::NavAction::kAllow:
        return target;
      case protect::NavAction::kBlock:
        return blockedPage(d.url, d.category);
      case protect::NavAction::kAskFake:
        count(filter::kFakeStoppedCounter);
        return filter::fakeSitePageAddress(d.url, d.realSite);
      case protect::NavAction::kLoad:
        if (d.upgrade) {
          upgrades_.record(*d.upgrade, static_cast<std::int64_t>(now()));
          count(protect::kHttpsUpgradedCounter);
        }
        target = d.url;
        break;
    }
  }
  return target;
}

TabId Browser::argTab(const nlohmann::json& args, const char* key) const {
  const Window& w = *current_;
  if (args.is_object() && args.contains(key) && args[key].is_number()) {
    const double v = args[key].get<double>();
    if (v >= 0 && v <= 4294967295.0 && std::floor(v) == v && w.tab(TabId(v))) return TabId(v);
  }
  return w.active;
}

}  // namespace mirevo::host
