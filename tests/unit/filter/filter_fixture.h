#pragma once
// Shared helpers of the protection tests: a filter state from rule-file text and settings,
// and the engine's URL parser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/filter/filter_state.h"
#include "core/filter/rule_lists.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace mirevo::testing {

// The protection settings as a new browser has them.
inline nlohmann::json protectiveSettings() {
  return {{"blockAdult", true},       {"blockBypass", true},       {"filterLevel", "medium"},
          {"blockAds", true},         {"safeSearch", true},        {"customBlock", nlohmann::json::array()},
          {"allowOnly", false},       {"allowOnlySites", nlohmann::json::array()},
          {"adAllowSites", nlohmann::json::array()},               {"blockSearchWords", true},
          {"cleanLinks", true},       {"warnInsecure", true},      {"warnFake", true},
          {"fakeOk", nlohmann::json::array()},                     {"guardDownloads", true},
          {"blockNotifications", true}, {"sitePerms", nlohmann::json::array()},
          {"trackerProtection", "strict"}, {"searchEngine", "google"}};
}

// `settings` overrides the protective settings key by key.
inline filter::FilterState makeState(std::string_view baseRules, const nlohmann::json& settings = {},
                                     std::string_view extraRules = "") {
  filter::FilterState state;
  state.lists = std::make_shared<const filter::RuleLists>(filter::loadRuleLists(baseRules, extraRules));
  nlohmann::json record = protectiveSettings();
  if (settings.is_object()) record.update(settings);
  filter::rebuildFilterState(state, record);
  return state;
}

inline filter::FilterState shippedState(const nlohmann::json& settings = {}) {
  filter::FilterState state;
  state.lists = filter::loadShippedRuleLists();
  nlohmann::json record = protectiveSettings();
  if (settings.is_object()) record.update(settings);
  filter::rebuildFilterState(state, record);
  return state;
}

// The parser for any text a person or a page may give, exactly as the URL Standard reads it.
inline const url::Parser& engineParser() { return platform::threadUrlParser(); }

}  // namespace mirevo::testing
