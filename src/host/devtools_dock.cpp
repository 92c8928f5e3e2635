#include "host/devtools_dock.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/layout.h"

namespace mirevo::host {

DevtoolsDock::DevtoolsDock(platform::Platform& platform, Wiring wiring) : platform_(platform), w_(std::move(wiring)) {}

void DevtoolsDock::setHeight(double h) { height_ = std::clamp(h, kDockMin, kDockMax); }

void DevtoolsDock::toggle(Window& w) {
  const Tab* t = w.activeTab();
  if (!t) return;
  if (w.dock.count(t->id)) close(w, t->id);
  else open(w, *t);
}

void DevtoolsDock::open(Window&, const Tab& tab) {
  if (!w_.allowed()) return;
  platform_.setDevtoolsAllowed(tab.view, true);
  platform_.openDevtools(tab.view);
}

void DevtoolsDock::close(Window& w, TabId tab) {
  auto it = w.dock.find(tab);
  if (it == w.dock.end()) return;
  const auto view = static_cast<platform::ViewId>(it->second);
  w.dock.erase(it);
  platform_.closeDevtools(view);
  w_.layout(w);
}

void DevtoolsDock::docked(Window& w, TabId tab, std::uint64_t handle) {
  const Tab* t = w.tab(tab);
  if (!t) return;
  for (const auto& [other, h] : w.dock) {
    if (h == handle) return;
  }
  auto it = w.dock.find(tab);
  if (it != w.dock.end() && it->second != handle) platform_.closeDevtools(static_cast<platform::ViewId>(it->second));
  w.dock[tab] = handle;
  w_.layout(w);
}

void DevtoolsDock::closeAll(Window& w) {
  if (w.dock.empty()) return;
  for (const auto& [tab, handle] : w.dock) platform_.closeDevtools(static_cast<platform::ViewId>(handle));
  w.dock.clear();
  w_.layout(w);
}

void DevtoolsDock::forget(Window& w, TabId tab) {
  auto it = w.dock.find(tab);
  if (it == w.dock.end()) return;
  platform_.closeDevtools(static_cast<platform::ViewId>(it->second));
  w.dock.erase(it);
}

void DevtoolsDock::tick(Window& w) {
  std::vector<TabId> gone;
  for (const auto& [tab, handle] : w.dock) {
    if (!platform_.devtoolsOpen(static_cast<platform::ViewId>(handle))) gone.push_back(tab);
  }
  if (gone.empty()) return;
  for (TabId t : gone) w.dock.erase(t);
  w_.layout(w);
}

void DevtoolsDock::place(Window& w, const platform::Rect& tab, bool visible) {
  const bool show = visible && w.dock.count(w.active) > 0;
  const double windowH = platform_.clientSize(w.id).h;
  for (const auto& [id, handle] : w.dock) {
    const auto view = static_cast<platform::ViewId>(handle);
    if (!show || id != w.active) {
      platform_.placeDevtools(view, std::nullopt);
      continue;
    }
    const double top = tab.y + tab.h + kDockBar;
    const double height = std::max(1.0, windowH - kInset - top);
    platform_.placeDevtools(view, platform::Rect{tab.x, top, tab.w, height});
  }
  std::string header = "null";
  if (show) {
    const Tab* t = w.activeTab();
    header = nlohmann::json{{"x", tab.x}, {"y", tab.y + tab.h}, {"w", tab.w}, {"h", kDockBar},
                            {"title", t ? t->title : std::string()}}.dump();
  }
  auto last = lastHeader_.find(w.id);
  if (last != lastHeader_.end() && last->second == header) return;
  lastHeader_[w.id] = header;
  platform_.runScript(w.chrome, "window.VXShell && VXShell.devbar && VXShell.devbar(" + header + ")");
}

}  // namespace mirevo::host
