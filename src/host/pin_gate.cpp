#include "host/pin_gate.h"

#include <algorithm>
#include <array>
#include <string>

namespace mirevo::host {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 31> kProtectiveSwitches = {
    "enabled",      "hideExplicit",  "hideImmodest",     "hideWomenFaces", "hideWomenBody", "hideParts",
    "partChest",    "partBelly",     "partArms",         "partLegs",       "partButtocks",  "partFeet",
    "partsMen",     "hideMen",       "hideAll",          "preciseParts",   "filterVideos",  "blockAdult",
    "blockBypass",  "blockAds",      "safeSearch",       "failClosed",     "allowReveal",   "salahPause",
    "hideShorts",   "filterWords",   "blockSearchWords", "allowOnly",      "cleanResults",  "ytHideComments",
    "ytHideSuggestions"};

int levelRank(const json& v) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "high") return 2;
    if (s == "low") return 0;
  }
  return 1;
}

bool isFamilyResolver(const json& v) { return v.is_string() && (v == "adguard" || v == "cloudflare"); }

double numberOrZero(const json& v) { return v.is_number() ? v.get<double>() : 0.0; }

bool hasLocation(const json& v) {
  return v.is_object() && v.contains("lat") && v["lat"].is_number() && v.contains("lng") && v["lng"].is_number();
}

bool contains(const json& list, const json& item) {
  return list.is_array() && std::find(list.begin(), list.end(), item) != list.end();
}

// Some element of `from` is missing from `to` (a non-array `to` misses all of them).
bool losesAnElement(const json& from, const json& to) {
  if (!from.is_array() || from.empty()) return false;
  return std::any_of(from.begin(), from.end(), [&](const json& e) { return !contains(to, e); });
}

bool keyWeakens(std::string_view key, const json& cur, const json& next) {
  if (std::find(kProtectiveSwitches.begin(), kProtectiveSwitches.end(), key) != kProtectiveSwitches.end()) {
    return cur == json(true) && next != json(true);
  }
  if (key == "filterLevel" || key == "sensitivity") return levelRank(next) < levelRank(cur);
  if (key == "familyDns") return isFamilyResolver(cur) && !isFamilyResolver(next);
  // Another resolver may filter less, or not answer at all.
  if (key == "familyDnsCloudflareUrl" || key == "familyDnsAdguardUrl") return cur != next;
  // Another detector may see less; another update feed may offer anything.
  if (key == "detectorUrl" || key == "updateUrl") return cur != next;
  if (key == "extensionsEnabled") return cur != json(true) && next == json(true);
  if (key == "pausedUntil") return next.is_number() && next.get<double>() > 0 && next != cur;
  if (key == "salahMinutes") return numberOrZero(next) < numberOrZero(cur);
  if (key == "prayer") return hasLocation(cur) && !hasLocation(next);
  if (key == "schedules" || key == "siteLimits" || key == "customBlock") return losesAnElement(cur, next);
  if (key == "allowlist" || key == "adAllowSites" || key == "allowOnlySites") return losesAnElement(next, cur);
  return false;
}

}  // namespace

bool patchWeakensProtection(const json& current, const json& patch) {
  if (!patch.is_object()) return false;
  static const json kNull;
  for (const auto& [key, next] : patch.items()) {
    const json& cur = current.is_object() && current.contains(key) ? current[key] : kNull;
    if (keyWeakens(key, cur, next)) return true;
  }
  return false;
}

bool commandNeedsPin(std::string_view name, const json& args, const json& settings, bool devtoolsDocked) {
  auto flag = [&](const char* key) { return args.is_object() && args.contains(key) && args[key] == json(true); };
  if (name == "setSettings") {
    return args.is_object() && args.contains("patch") && patchWeakensProtection(settings, args["patch"]);
  }
  if (name == "allowSite") return flag("allow");
  if (name == "revealPage") return flag("on");
  if (name == "extChange") {
    const json action = args.is_object() && args.contains("action") ? args["action"] : json();
    return action == "enable" || action == "remove";
  }
  if (name == "devtools") return !devtoolsDocked;
  static constexpr std::array<std::string_view, 8> kAlways = {
      "skipBreak",     "clearData",         "resetStats",      "privateTab",
      "extAdd",        "forgetHistory",     "clearBrowsingData", "trustCertificate"};
  return std::find(kAlways.begin(), kAlways.end(), name) != kAlways.end();
}

}  // namespace mirevo::host
