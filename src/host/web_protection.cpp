// The protection state the host shares with the web processes, which decide every
// document request of a page (the rule lists, the settings, the sites allowed over plain
// HTTP), and the host's side of their reports.
#include <algorithm>
#include <chrono>

#include "core/adblock/ad_rules.h"
#include "core/assets/asset_tree.h"
#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/filter/rule_lists.h"
#include "core/protect/imitation.h"
#include "core/settings/settings_reads.h"
#include "core/settings/settings_store.h"
#include "core/webproc/channel.h"
#include "host/args.h"
#include "host/browser.h"
#include "host/site_name.h"

namespace mirevo::host {

void Browser::publishRules() {
  filter_.lists = filter::loadShippedRuleLists();
  const nlohmann::json rules = {{"base", assets::text("data/blocklists.json")},
                                {"extra", assets::text("data/blocklists-extra.json")}};
  platform_.publishState(webproc::kStateRules, rules.dump());
  // The ad rules: the host keeps its own copy for pop-ups; each web process builds one from
  // the same text for every request of its pages.
  const std::string adText = adblock::shippedAdRuleText();
  adRules_ = std::make_shared<const adblock::AdRules>(adblock::buildAdRules(adText, filter_.lists->ads.entries()));
  platform_.publishState(webproc::kStateAdRules, nlohmann::json(adText).dump());
  // The hosts the family resolvers refused, from the verdicts remembered by earlier runs.
  publishDnsBlocked();
}

void Browser::settingsChangedForProtection() {
  filter::rebuildFilterState(filter_, settings_->record());
  platform_.publishState(webproc::kStateSettings, settings_->record().dump());
  familyDns_->configure(settings_->record());
  if (guard_->update(settings_->record())) {
    for (const Window* w : windows())
      for (const Tab& t : w->tabs) platform_.setUserStyleSheets(t.view, guard_->sheets());
  }
}

void Browser::publishDnsBlocked() {
  platform_.publishState(webproc::kStateDnsBlocked, nlohmann::json(familyDns_->blockedHosts()).dump());
}

void Browser::onNavigationLoadReport(TabId tab, const nlohmann::json& body) {
  const auto text = [&](const char* key) {
    return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
  };
  const std::string url = text("url");
  if (url.empty()) return;
  if (!text("upgradeHost").empty()) {
    // Remembered, so that a failure of the HTTPS address soon after asks about plain HTTP.
    upgrades_.record(protect::PendingUpgrade{text("upgradeHost"), text("httpUrl")}, static_cast<std::int64_t>(now()));
    post(ev::Stat{std::string(protect::kHttpsUpgradedCounter)});
  }
  post(ev::Load{tab, url});
}

bool Browser::checkFailedUpgrade(TabId tab, const std::string& failedUrl) {
  if (!cur().tab(tab)) return false;
  // The host of the address that failed: the tab's own record may still name the page before.
  const std::string host = filter::normaliseHost(hostOf(parser_, failedUrl));
  if (auto http = upgrades_.failedUpgrade(host, static_cast<std::int64_t>(now()))) {
    on(ev::Blocked{tab, *http, std::string(filter::kInsecure)});
    return true;
  }
  return false;
}

// A parent chose to open a site despite its certificate problem (the command is behind the
// PIN): the tab's view trusts that certificate for the host and loads the address again.
void Browser::cmdTrustCertificate(const nlohmann::json& args) {
  const auto tab = argNumber(args, "tab");
  if (!tab) return;
  const TabId id = static_cast<TabId>(*tab);
  Window* w = windowOfTab(id);
  const LoadFailures::Shown* failure = failures_->shownFor(id);
  if (!w || !failure || failure->error != platform::LoadError::Certificate) return;
  const std::string url = failure->url;
  platform_.trustCertificate(w->tab(id)->view, url);
  loadInTab(*w->tab(id), url);
}

// The user's choice on a warning page to go on: to a site that looks like another ("fake"),
// remembered in the settings, or to a site over plain HTTP for the rest of this run. A site the
// protection refuses is never let through this way. The reply says whether the tab goes on.
nlohmann::json Browser::pageAllowInsecure(TabId tabId, const nlohmann::json& args) {
  Window* w = windowOfTab(tabId);
  if (!w) return false;
  const std::string address = argString(args, "url");
  auto url = parser_.parse(address);
  if (!url) return false;
  if (argString(args, "why") == "fake") {
    auto host = protect::fakeConsentHost(filter_, *url);
    if (!host) return false;
    auto list = settings::readTextList(settings_->record(), "fakeOk");
    if (std::find(list.begin(), list.end(), *host) == list.end()) {
      list.push_back(*host);
      // Saying "I know this site" is not a protection change: no PIN, as on the warning.
      applySettingsPatch({{"fakeOk", list}});
    }
  } else {
    if (url->protocol != "http:" || !upgrades_.allowPlain(filter_, *url)) return false;
    // The web processes decide the upgrade of every document request: they learn it first.
    platform_.publishState(webproc::kStatePlainSites, nlohmann::json(upgrades_.plainSites()).dump());
  }
  loadInTab(*w->tab(tabId), url->href);
  return true;
}

}  // namespace mirevo::host
