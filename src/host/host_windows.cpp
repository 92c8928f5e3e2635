// Windows: the current window and the parked ones, opening windows from the queue (also with
// a tab moved out of another window), closing windows, layout, visibility and titles.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/stores/session.h"
#include "host/browser.h"
#include "host/layout.h"
#include "host/pages.h"

namespace mirevo::host {

namespace {
constexpr int kChromeAttempts = 12;
constexpr auto kChromeRetryDelay = std::chrono::milliseconds(500);
constexpr double kCascade = 36;
constexpr double kDragOffsetX = 150, kDragOffsetY = 20;
}  // namespace

Tab* Window::tab(TabId tabId) {
  for (auto& t : tabs) {
    if (t.id == tabId) return &t;
  }
  return nullptr;
}

const Tab* Window::tab(TabId tabId) const { return const_cast<Window*>(this)->tab(tabId); }

int Window::indexOf(TabId tabId) const {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].id == tabId) return int(i);
  }
  return -1;
}

Group* Window::group(GroupId groupId) {
  for (auto& g : groups) {
    if (g.id == groupId) return &g;
  }
  return nullptr;
}

platform::WindowId Browser::createBrowserWindow(const platform::WindowSpec& spec, bool first) {
  const platform::WindowId id = platform_.createWindow(spec, windowObserver());
  platform::ViewSpec chrome;
  chrome.role = platform::ViewRole::Chrome;
  chrome.window = id;
  chrome.url = std::string(first ? kShellPage : kShellWindowPage);
  chrome.bounds = {0, 0, platform_.clientSize(id).w, platform_.clientSize(id).h};
  chrome.visible = true;
  std::string error;
  platform::ViewId view = 0;
  for (int attempt = 1; attempt <= kChromeAttempts; ++attempt) {
    view = platform_.createView(chrome, chromeObserver(), &error);
    if (view) break;
    if (attempt < kChromeAttempts) std::this_thread::sleep_for(kChromeRetryDelay);
  }
  if (!view) {
    platform_.destroyWindow(id);
    throw std::runtime_error(
        "Mirevo could not start its web engine.\n\n"
        "         Please close Mirevo, wait a few seconds and start it again. If this keeps happening,"
        "          restart your computer or reinstall the WebKitGTK engine from https://webkitgtk.org.\n\n"
        "Details: " + error);
  }
  chromeViews_[view] = id;
  auto w = std::make_unique<Window>();
  w->id = id;
  w->chrome = view;
  // The first window's chrome shows its start-up splash over the pages until it says so.
  w->overlay = first;
  w->startupOverlay = first;
  if (current_) parked_.push_back(std::move(current_));
  current_ = std::move(w);
  return id;
}

Window* Browser::findWindow(platform::WindowId id) {
  if (current_ && current_->id == id) return current_.get();
  for (auto& w : parked_) {
    if (w->id == id) return w.get();
  }
  return nullptr;
}

Window* Browser::windowOfTab(TabId id) {
  if (current_ && current_->tab(id)) return current_.get();
  for (auto& w : parked_) {
    if (w->tab(id)) return w.get();
  }
  return nullptr;
}

// The exchange rule: the window's record leaves the parked list (the last parked record
// takes its place) and the previously current record is parked at the end.
bool Browser::makeCurrent(platform::WindowId id) {
  if (!current_) return false;
  if (current_->id == id) return true;
  for (std::size_t i = 0; i < parked_.size(); ++i) {
    if (parked_[i]->id != id) continue;
    std::unique_ptr<Window> w = std::move(parked_[i]);
    parked_[i] = std::move(parked_.back());
    parked_.pop_back();
    parked_.push_back(std::move(current_));
    current_ = std::move(w);
    return true;
  }
  return false;
}

void Browser::layout(Window& w) {
  const platform::Size client = platform_.clientSize(w.id);
  platform_.setBounds(w.chrome, {0, 0, client.w, client.h});
  LayoutInput in;
  in.client = client;
  in.fullscreen = w.windowFullscreen || w.pageFullscreen;
  in.drawerOpen = w.drawerOpen;
  in.bookmarksBar = settings::readSwitch(settings_->record(), "showBookmarksBar");
  in.suggestHeight = w.suggestHeight;
  in.infobarHeight = w.infobarHeight;
  in.docked = w.dock.count(w.active) > 0;
  in.dockHeight = dock_->height();
  const platform::Rect bounds = tabBounds(in);
  for (const auto& t : w.tabs) platform_.setBounds(t.view, bounds);
  dock_->place(w, bounds, !w.breakActive && !w.pinPrompt && !w.overlay && !in.fullscreen);
}

void Browser::applyVisibility(Window& w) {
  const bool mayShow = !w.breakActive && !w.pinPrompt && !w.overlay;
  for (const auto& t : w.tabs) platform_.setVisible(t.view, mayShow && t.id == w.active);
  // Docked developer tools hide and show with the pages.
  if (!w.dock.empty()) layout(w);
  w.dirty = true;
  checkFirstPageShown();
}

void Browser::updateTitle(Window& w) {
  const Tab* t = w.activeTab();
  const std::string title = !t || t->title.empty() ? std::string("Mirevo") : t->title + " \u2014 Mirevo";
  platform_.setWindowTitle(w.id, title);
}

void Browser::queueWindow(OpenWindowRequest request) {
  if (!request.source && current_) request.source = current_->id;
  windowQueue_.push_back(std::move(request));
}

void Browser::openQueuedWindow(const OpenWindowRequest& r) {
  if (!makeCurrent(r.source) && r.moveTab) return;
  Window& source = cur();
  if (r.moveTab && (source.tabs.size() < 2 || !source.tab(r.tab))) return;

  platform::WindowSpec spec;
  if (!platform_.isMaximized(source.id) && !source.windowFullscreen) spec.size = platform_.clientSize(source.id);
  if (r.atPointer) {
    if (auto p = platform_.pointer()) spec.position = platform::Point{p->x - kDragOffsetX, p->y - kDragOffsetY};
  } else if (auto p = platform_.windowPosition(source.id)) {
    spec.position = platform::Point{p->x + kCascade, p->y + kCascade};
  }

  std::optional<Tab> moved;
  if (r.moveTab) {
    const int index = source.indexOf(r.tab);
    moved = source.tabs[std::size_t(index)];
    source.tabs.erase(source.tabs.begin() + index);
    dock_->forget(source, r.tab);
    if (source.active == r.tab) {
      source.active = 0;
      const std::size_t next = std::min(std::size_t(index), source.tabs.size() - 1);
      activate(source.tabs[next].id);
    }
    normalise();
    layout(source);
    updateTitle(source);
    pushSnapshot(source);
  }

  const platform::WindowId id = createBrowserWindow(spec, false);
  if (moved) {
    platform_.moveView(moved->view, id);
    moved->group = 0;  // groups belong to the window the tab left
    cur().tabs.push_back(*moved);
    layout(cur());
    activate(moved->id);
  } else {
    openTab(r.url ? *r.url : std::string(kNewTabPage), true, r.isPrivate);
  }
  layout(cur());
  platform_.present(id);
  focused_ = id;
  updateTitle(cur());
  markDirty();
  if (r.atPointer) platform_.continueDrag(id);
}

bool Browser::closeWindow(platform::WindowId id) {
  if (!makeCurrent(id)) return false;
  if (parked_.empty()) {
    saveOnExit();
    return true;
  }
  // Docked developer tools go with the window's views.
  dock_->windowClosed(id);
  std::unique_ptr<Window> closing = std::move(current_);
  current_ = std::move(parked_.back());
  parked_.pop_back();
  // The hidden AI view lives in a window of its own; the closing tabs' checks are dropped.
  for (const auto& t : closing->tabs) {
    forgetPictureChecks(t.id, true);
    viewTabs_.erase(t.view);
  }
  chromeViews_.erase(closing->chrome);
  platform_.destroyWindow(closing->id);
  if (pendingClose_ == closing->id) pendingClose_ = 0;
  closing.reset();

  Window& w = cur();
  focused_ = w.id;
  if (!platform_.isMinimized(w.id) && !platform_.isForeground(w.id)) platform_.present(w.id);
  w.dirty = true;
  if (mayWrite()) saveSessionAndHistory();
  return false;
}

void Browser::saveSessionAndHistory() {
  std::vector<std::string> urls;
  for (const Window* w : windows()) {
    for (const auto& t : w->tabs) {
      if (!t.isPrivate) urls.push_back(liveUrl(t));
    }
  }
  stores::saveSession(options_.dataDir, urls);
  history_->saveIfChanged();
}

void Browser::saveOnExit() {
  if (!mayWrite() || !stats_) return;
  saveSessionAndHistory();
  if (stats_->changed()) stats_->save();
  familyDns_->save();
  alertSchedule_->saveUsage();
}

void Browser::endLoop() {
  if (ended_) return;
  ended_ = true;
  stopTickThread();
  // The card window and an alert sound end with the last browser window.
  notify_->close();
  alertSchedule_->stopSound();
  if (options_.exit) options_.exit();
  else platform_.quit();
}

void Browser::pushSnapshot(Window& w) {
  w.dirty = false;
  platform_.runScript(w.chrome, "window.VXShell && VXShell.update(" + snapshot(w).dump() + ")");
}

void Browser::pushDirty() {
  for (const Window* cw : windows()) {
    Window& w = *const_cast<Window*>(cw);
    if (w.dirty) pushSnapshot(w);
  }
}

// The end of every pass: one snapshot per dirty window, the focused window current again,
// then the queued windows and a pending close.
void Browser::finishPass() {
  if (ended_ || !current_) return;
  pushDirty();
  if (focused_) makeCurrent(focused_);
  while (!windowQueue_.empty() && !ended_) {
    OpenWindowRequest r = windowQueue_.front();
    windowQueue_.pop_front();
    openQueuedWindow(r);
    pushDirty();
  }
  if (pendingClose_ && !ended_) {
    const platform::WindowId id = pendingClose_;
    pendingClose_ = 0;
    if (closeWindow(id)) {
      endLoop();
      return;
    }
    pushDirty();
  }
}

}  // namespace mirevo::host
