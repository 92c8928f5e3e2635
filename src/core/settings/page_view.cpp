#include "core/settings/page_view.h"

#include <algorithm>
#include <array>

#include "core/filter/host_names.h"

namespace mirevo::settings {

namespace {

constexpr std::array<std::string_view, 32> kWebPageKeys = {
    "blockAds",     "enabled",        "mode",          "sensitivity",   "pordaCover",     "filterVideos",
    "cover",        "blurAmount",     "failClosed",    "allowReveal",   "pausedUntil",    "hideShorts",
    "filterWords",  "halalShopping",  "cleanResults",  "ytHideComments", "ytHideSuggestions", "hideExplicit",
    "hideImmodest", "hideWomenFaces", "hideWomenBody", "hideParts",     "partChest",      "partBelly",
    "partArms",     "partLegs",       "partButtocks",  "partFeet",      "partsMen",       "hideMen",
    "hideAll",      "preciseParts"};

}  // namespace

bool viewHolds(const PageViewContext& page, std::string_view key) {
  if (page.internal) return true;
  return key == "allowlist" ||
         std::find(kWebPageKeys.begin(), kWebPageKeys.end(), key) != kWebPageKeys.end();
}

Record pageSettingsView(const Record& record, const PageViewContext& page) {
  if (!record.is_object()) return Record::object();
  if (page.internal) return record;
  Record view = Record::object();
  for (std::string_view key : kWebPageKeys) {
    auto it = record.find(std::string(key));
    if (it != record.end()) view[std::string(key)] = *it;
  }
  // Only the entries that concern this page: a page never learns the rest of the list.
  Record allow = Record::array();
  const std::string host = filter::normaliseHost(page.host);
  for (const auto& entry : readTextList(record, "allowlist")) {
    if (!host.empty() && filter::domainMatch(host, filter::normaliseHost(entry))) allow.push_back(entry);
  }
  view["allowlist"] = allow;
  if (view.contains("blockAds")) view["blockAds"] = page.adsApply;
  if (page.lockEngaged && view.contains("allowReveal")) view["allowReveal"] = false;
  return view;
}

}  // namespace mirevo::settings
