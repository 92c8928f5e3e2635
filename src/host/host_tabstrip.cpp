// Tab-strip and group operations of the chrome.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/text/utf8.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/pages.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {

constexpr std::array<std::string_view, 8> kGroupColors = {"#10b981", "#3b82f6", "#f59e0b", "#ef4444",
                                                          "#a855f7", "#ec4899", "#06b6d4", "#84cc16"};
constexpr std::size_t kGroupNameMax = 24;

std::string groupName(const nlohmann::json& args) {
  return text::firstCodePoints(text::trim(argString(args, "name")), kGroupNameMax);
}

bool isHexColor(const nlohmann::json& v) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() != 7 || s[0] != '#') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// A positive integer group id, or nothing.
std::optional<GroupId> positiveGroup(const nlohmann::json& args) {
  auto n = argNumber(args, "group");
  if (!n || *n < 1 || std::floor(*n) != *n || *n > 4294967295.0) return std::nullopt;
  return GroupId(*n);
}

}  // namespace

void Browser::cmdTabPin(const nlohmann::json& args) {
  Tab* t = cur().tab(argTab(args));
  if (!t) return;
  t->pinned = !t->pinned;
  if (t->pinned) t->group = 0;
  normalise();
}

void Browser::cmdTabMute(const nlohmann::json& args) {
  Window& w = cur();
  Tab* t = w.tab(argTab(args));
  if (!t) return;
  t->muted = !t->muted;
  applyMute(w, *t);
  const std::string address = liveUrl(*t);
  const std::string site = siteName(parser_, address);
  if (!t->isPrivate && !origin::isInternal(address) && !site.empty()) {
    auto list = settings::readTextList(settings_->record(), "mutedSites");
    std::erase(list, site);
    if (t->muted) list.push_back(site);
    applySettingsPatch(nlohmann::json{{"mutedSites", list}});
  }
  w.dirty = true;
}

void Browser::cmdTabMove(const nlohmann::json& args) {
  Window& w = cur();
  const int from = w.indexOf(argTab(args));
  if (from < 0) return;
  double to = 0;
  if (auto n = argNumber(args, "to"); n && *n >= 0 && std::floor(*n) == *n) to = *n;
  Tab tab = w.tabs[std::size_t(from)];
  w.tabs.erase(w.tabs.begin() + from);
  const std::size_t at = std::size_t(std::min(to, double(w.tabs.size())));
  w.tabs.insert(w.tabs.begin() + std::ptrdiff_t(at), tab);
  const GroupId before = at > 0 ? w.tabs[at - 1].group : 0;
  const GroupId after = at + 1 < w.tabs.size() ? w.tabs[at + 1].group : 0;
  Tab& moved = w.tabs[at];
  if (before != 0 && before == after) moved.group = before;
  else if (moved.group != 0 && moved.group != before && moved.group != after) moved.group = 0;
  normalise();
}

void Browser::cmdTabDuplicate(const nlohmann::json& args) {
  Window& w = cur();
  const Tab* t = w.tab(argTab(args));
  if (!t) return;
  const TabId source = t->id;
  const GroupId group = t->group;
  const TabId id = openTab(liveUrl(*t), true, t->isPrivate);
  const int newIndex = w.indexOf(id);
  if (newIndex < 0) return;
  Tab copy = w.tabs[std::size_t(newIndex)];
  copy.group = group;
  w.tabs.erase(w.tabs.begin() + newIndex);
  w.tabs.insert(w.tabs.begin() + w.indexOf(source) + 1, copy);
  normalise();
}

void Browser::cmdTabCloseOthers(const nlohmann::json& args) {
  Window& w = cur();
  const TabId keep = argTab(args);
  if (!keep) return;
  activate(keep);
  std::vector<TabId> doomed;
  for (const auto& t : w.tabs) {
    if (t.id != keep && !t.pinned) doomed.push_back(t.id);
  }
  for (TabId id : doomed) closeTab(id);
  normalise();
}

void Browser::cmdTabCloseRight(const nlohmann::json& args) {
  Window& w = cur();
  const TabId keep = argTab(args);
  const int index = w.indexOf(keep);
  if (index < 0) return;
  activate(keep);
  std::vector<TabId> doomed;
  for (std::size_t i = std::size_t(index) + 1; i < w.tabs.size(); ++i) {
    if (!w.tabs[i].pinned) doomed.push_back(w.tabs[i].id);
  }
  for (TabId id : doomed) closeTab(id);
  normalise();
}

void Browser::cmdTabGroup(const nlohmann::json& args) {
  Window& w = cur();
  const TabId id = argTab(args);
  const int from = w.indexOf(id);
  if (from < 0) return;
  GroupId target = 0;
  const bool isNew = args.is_object() && args.contains("group") && args["group"] == "new";
  if (isNew) {
    Group g;
    g.id = ++groupCounter_;
    g.name = groupName(args);
    g.color = std::string(kGroupColors[(g.id - 1) % kGroupColors.size()]);
    w.groups.push_back(g);
    target = g.id;
  } else if (auto n = positiveGroup(args)) {
    if (!w.group(*n)) return;
    target = *n;
  }
  Tab tab = w.tabs[std::size_t(from)];
  w.tabs.erase(w.tabs.begin() + from);
  tab.group = target;
  // A tab that joins a group goes right after the group's last tab.
  std::optional<std::size_t> last;
  if (target) {
    for (std::size_t i = 0; i < w.tabs.size(); ++i) {
      if (w.tabs[i].group == target) last = i;
    }
  }
  const std::size_t at = last ? *last + 1 : std::size_t(from);
  w.tabs.insert(w.tabs.begin() + std::ptrdiff_t(at), tab);
  normalise();
}

void Browser::cmdGroupSet(const nlohmann::json& args) {
  Window& w = cur();
  auto id = positiveGroup(args);
  Group* g = id ? w.group(*id) : nullptr;
  if (!g) return;
  if (args.contains("name") && args["name"].is_string()) g->name = groupName(args);
  if (args.contains("color") && isHexColor(args["color"])) g->color = args["color"].get<std::string>();
  if (args.contains("collapsed") && args["collapsed"].is_boolean()) {
    g->collapsed = args["collapsed"].get<bool>();
    const Tab* active = w.activeTab();
    if (g->collapsed && active && active->group == g->id) {
      const GroupId folded = g->id;
      auto other = std::find_if(w.tabs.begin(), w.tabs.end(), [&](const Tab& t) { return t.group != folded; });
      if (other != w.tabs.end()) activate(other->id);
      else openTab(std::string(kNewTabPage), true, false);
    }
  }
  w.dirty = true;
}

void Browser::cmdGroupUngroup(const nlohmann::json& args) {
  auto id = positiveGroup(args);
  if (!id) return;
  for (auto& t : cur().tabs) {
    if (t.group == *id) t.group = 0;
  }
  normalise();
}

void Browser::cmdGroupClose(const nlohmann::json& args) {
  auto id = positiveGroup(args);
  if (!id) return;
  const platform::WindowId windowId = cur().id;
  std::vector<TabId> doomed;
  for (const auto& t : cur().tabs) {
    if (t.group == *id) doomed.push_back(t.id);
  }
  for (TabId t : doomed) closeTab(t);
  if (current_ && cur().id == windowId) normalise();
}

}  // namespace mirevo::host
