#include "core/filter/filter_state.h"

#include "core/filter/host_names.h"
#include "core/filter/unicode_text.h"
#include "core/text/utf8.h"

namespace mirevo::filter {
namespace {
std::vector<std::string> normalisedList(const settings::Record& record, std::string_view key, bool keepEmpty) {
  std::vector<std::string> out;
  for (const auto& item : settings::readTextList(record, key)) {
    std::string host = normaliseHost(item);
    if (keepEmpty || !host.empty()) out.push_back(std::move(host));
  }
  return out;
}
}  // namespace

std::optional<SitePermission> parseSitePermission(std::string_view line) {
  const auto words = splitUnicodeSpace(line);
  if (words.size() < 3) return std::nullopt;
  SitePermission perm{normaliseHost(words[0]), text::asciiLower(words[1]), false};
  const std::string decision = text::asciiLower(words[2]);
  if (perm.host.empty() || (decision != "allow" && decision != "block")) return std::nullopt;
  perm.allow = decision == "allow";
  return perm;
}

FilterSettings filterSettingsFrom(const settings::Record& record) {
  using settings::readSwitch;
  FilterSettings s;
  for (const auto& item : settings::readTextList(record, "customBlock")) s.customBlock.push_back(text::asciiLower(item));
  s.fakeOk = normalisedList(record, "fakeOk", /*keepEmpty=*/true);
  for (const auto& line : settings::readTextList(record, "sitePerms")) {
    if (auto perm = parseSitePermission(line)) s.sitePerms.push_back(std::move(*perm));
  }
  s.adAllowSites = normalisedList(record, "adAllowSites", /*keepEmpty=*/false);
  if (readSwitch(record, "allowOnly")) s.allowOnlySites = normalisedList(record, "allowOnlySites", false);
  s.blockAdult = readSwitch(record, "blockAdult");
  s.safeSearch = readSwitch(record, "safeSearch");
  s.blockAds = readSwitch(record, "blockAds");
  s.blockBypass = readSwitch(record, "blockBypass");
  s.blockSearchWords = readSwitch(record, "blockSearchWords");
  s.cleanLinks = readSwitch(record, "cleanLinks");
  s.warnInsecure = readSwitch(record, "warnInsecure");
  s.warnFake = readSwitch(record, "warnFake");
  s.guardDownloads = readSwitch(record, "guardDownloads");
  s.blockNotifications = readSwitch(record, "blockNotifications");
  s.trackerStrict = settings::readText(record, "trackerProtection") != "balanced";
  const std::string level = settings::readText(record, "filterLevel");
  s.level = level == "low" ? 0 : level == "high" ? 2 : 1;

  for (const auto& e : s.customBlock) s.customBlockSet.add(e);
  if (s.allowOnlySites) {
    for (const auto& e : *s.allowOnlySites) s.allowOnlySet.add(e);
  }
  return s;
}

void rebuildFilterState(FilterState& state, const settings::Record& record) {
  state.settings = filterSettingsFrom(record);
}

}  // namespace mirevo::filter
