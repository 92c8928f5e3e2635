// The protection state the host shares with the web processes, which decide every
// document request of a page (the rule lists, the settings, the sites allowed over plain
// HTTP), and the host's side of their reports.
#include <chrono>

#include "core/adblock/ad_rules.h"
#include "core/assets/asset_tree.h"
#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/filter/rule_lists.h"
#include "core/webproc/channel.h"
#include "host/browser.h"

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

void Browser::checkFailedUpgrade(TabId tab) {
  const Tab* t = cur().tab(tab);
  if (!t) return;
  if (auto http = upgrades_.failedUpgrade(filter::normaliseHost(t->host), static_cast<std::int64_t>(now()))) {
    on(ev::Blocked{tab, *http, std::string(filter::kInsecure)});
  }
}

}  // namespace mirevo::host
