#pragma once
// The navigation check: the ordered pipeline that decides a top-level navigation of a tab
// before it starts. It only reads; the decision tells the host what to do (post the events,
// record the upgrade, remember the page host).
#include <optional>
#include <string>
#include <string_view>

#include "core/filter/filter_state.h"
#include "core/filter/rule_check.h"
#include "core/filter/search_terms.h"
#include "core/protect/https_upgrade.h"
#include "core/url/url.h"

namespace mirevo::protect {

enum class NavAction {
  kNotChecked,  // not a web address (internal page, file, about:...): allow, post nothing
  kAllow,       // allow; remember `pageHost` as the tab's page host and post `NavStart`
  kBlock,       // cancel; post `Blocked` {tab, url, category}
  kLoad,        // cancel; load `url` instead (`Load`); with `upgrade`, record it and count it first
  kAskFake,     // cancel; post `FakeSite` {tab, url, realSite}
};

struct NavDecision {
  NavAction action = NavAction::kNotChecked;
  std::string_view category;  // kBlock: the block category; kAskFake: "fake"
  std::string url;            // kBlock, kAskFake: the address under test; kLoad: the address to load
  std::string realSite;       // kAskFake: the real site the address imitates
  std::string pageHost;       // kAllow: the normalised host of the address
  std::optional<PendingUpgrade> upgrade;  // kLoad by HTTPS upgrade: record it, count "httpsUpgraded"
  // kBlock, for explanations: what the rule check found (a carried address, a look-alike
  // host), or the search term and its disguise.
  std::optional<filter::RuleHit> rule;
  std::optional<filter::TermMatch> term;
};

// Runs the check for `urlText` exactly as the web view reports it, parsed with the engine's
// parser: the rule check (with the addresses the URL carries and look-alike hosts), harmful
// searches (with disguised words), the safe-search rewrite, the imitation check and
// the HTTPS upgrade, each as the settings of `state` switch them. An address that does not
// parse is allowed with an empty page host. `upgrades` holds the sites the user allowed
// over plain HTTP (null: none).
NavDecision navigationCheck(const filter::FilterState& state, std::string_view urlText, const url::Parser& parser,
                            const HttpsUpgrades* upgrades);

// The same for an address the caller has already parsed (nothing when it did not parse).
NavDecision navigationCheck(const filter::FilterState& state, std::string_view urlText,
                            const std::optional<url::Url>& parsed, const HttpsUpgrades* upgrades);

}  // namespace mirevo::protect
