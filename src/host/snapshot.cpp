// The state snapshot the chrome draws: built fresh for each push from one window record, the
// settings, the bookmarks and the counters. Keys keep the order the chrome expects.
#include <cmath>

#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/text/utf8.h"
#include "host/browser.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {
constexpr std::size_t kSnapshotBookmarks = 400;
}

nlohmann::ordered_json Browser::snapshot(const Window& w) const {
  using nlohmann::ordered_json;
  const auto& record = settings_->record();
  const Tab* active = w.activeTab();

  ordered_json s = ordered_json::object();
  bool bookmarked = false;
  if (active && bookmarks_) bookmarked = bookmarks_->contains(liveUrl(*active));
  s["bookmarked"] = bookmarked;

  ordered_json groups = ordered_json::array();
  for (const auto& g : w.groups) {
    groups.push_back({{"id", g.id}, {"name", g.name}, {"color", g.color}, {"collapsed", g.collapsed}});
  }
  s["groups"] = std::move(groups);

  ordered_json marks = ordered_json::array();
  if (bookmarks_) {
    const auto& list = bookmarks_->entries();
    for (std::size_t i = list.size(); i > 0 && marks.size() < kSnapshotBookmarks; --i) {
      const auto& e = list[i - 1];
      marks.push_back({{"url", e.url}, {"title", e.title}, {"folder", e.folder}});
    }
  }
  s["bookmarks"] = std::move(marks);

  const auto allowlist = settings::readTextList(record, "allowlist");
  const auto adAllow = settings::readTextList(record, "adAllowSites");
  const bool blockAds = settings::readSwitch(record, "blockAds");
  ordered_json tabs = ordered_json::array();
  for (const auto& t : w.tabs) {
    const bool internal = origin::isInternal(t.url);
    const bool web = text::startsWith(t.url, "http://") || text::startsWith(t.url, "https://");
    const std::string site = normaliseHost(t.host);
    ordered_json o = ordered_json::object();
    o["id"] = t.id;
    o["title"] = t.title;
    o["url"] = t.url;
    // The chrome shows icons it can draw without asking the web: pictures held in the
    // address itself, or the site's icon from the icon cache once it is there.
    o["favicon"] = icons_->shownIcon(t.favicon, t.host);
    o["loading"] = t.loading;
    o["hidden"] = t.hidden;
    o["ads"] = t.ads;
    o["revealed"] = t.revealed;
    o["siteAllowed"] = !internal && matchesDomainList(t.host, allowlist);
    // Ads are refused on web pages unless the site is on the ad allow list.
    o["adsOn"] = blockAds && web && !site.empty() && !matchesDomainList(site, adAllow);
    // A page that failed to load made no connection, secure or not.
    const bool failed = failures_->shownFor(t.id) != nullptr;
    o["secure"] = !failed && text::startsWith(t.url, "https://");
    o["dev"] = t.dev;
    o["pinned"] = t.pinned;
    o["muted"] = t.muted;
    o["group"] = t.group;
    o["private"] = t.isPrivate;
    o["failed"] = failed;  // the tab shows the page for a load that failed
    tabs.push_back(std::move(o));
  }
  s["tabs"] = std::move(tabs);
  s["active"] = active ? active->id : 0;
  s["settings"] = ordered_json(record);
  s["stats"] = stats_ ? ordered_json(stats_->record()) : ordered_json::object();
  s["maximized"] = platform_.isMaximized(w.id);
  s["windows"] = windowCount();
  if (!active) s["zoom"] = 1;
  else if (std::isfinite(active->zoom)) s["zoom"] = active->zoom;
  else s["zoom"] = nullptr;
  const AiFigures ai = ai_->figures();
  s["ai"] = {{"busy", ai.busy}, {"ready", ai.ready}, {"done", ai.done}};
  s["version"] = kVersion;
  s["engine"] = engine_;
  s["now"] = static_cast<std::int64_t>(std::max(0.0, std::floor(now())));
  return s;
}

}  // namespace mirevo::host
