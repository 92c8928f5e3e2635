#pragma once
// The filter state: the rule lists joined with the protection settings. The rule-list part
// is built once and shared read-only; the settings part is rebuilt as a whole from the
// settings record after every change. Nothing here touches the platform, so the same state
// can be built in the web process from the same settings record.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/filter/host_set.h"
#include "core/filter/rule_lists.h"
#include "core/settings/settings_reads.h"

namespace mirevo::filter {

// One remembered answer to a permission question ("example.com camera allow").
struct SitePermission {
  std::string host;  // host-normalised
  std::string name;  // permission name, ASCII lower case ("camera", "location", ...)
  bool allow = false;

  bool operator==(const SitePermission&) const = default;
};

// The part of the filter state that follows the settings record.
struct FilterSettings {
  std::vector<std::string> customBlock;  // ASCII-lower-cased, otherwise as the user wrote them
  std::vector<std::string> fakeOk;       // host-normalised, empty entries kept
  std::vector<SitePermission> sitePerms;
  std::vector<std::string> adAllowSites;                 // host-normalised, empty entries dropped
  std::optional<std::vector<std::string>> allowOnlySites;  // present only in approved-sites-only mode
  bool blockAdult = false;
  bool safeSearch = false;
  bool blockAds = false;
  bool blockBypass = false;
  bool blockSearchWords = false;
  bool cleanLinks = false;
  bool warnInsecure = false;
  bool warnFake = false;
  bool guardDownloads = false;
  bool blockNotifications = false;
  bool trackerStrict = true;
  int level = 1;  // 0 low, 1 medium, 2 high

  // Lookup forms of the user's lists (domain match by parent walk).
  HostSet customBlockSet;
  HostSet allowOnlySet;
};

struct FilterState {
  std::shared_ptr<const RuleLists> lists = std::make_shared<const RuleLists>();
  FilterSettings settings;
};

// Reads the settings part from a settings record. Switches that are missing or not JSON
// booleans read as off, lists that are missing or not arrays as empty, and non-string
// elements are skipped; `trackerProtection` is strict unless it is exactly "balanced";
// `filterLevel` is "low" (0), "high" (2) or otherwise medium (1). Never fails.
FilterSettings filterSettingsFrom(const settings::Record& record);

// Replaces the settings part of `state` in one step and keeps its rule lists. The caller
// also hands `familyDns` to the family DNS checker after this call.
void rebuildFilterState(FilterState& state, const settings::Record& record);

// Parses one `sitePerms` line: host, permission name and "allow" or "block", separated by
// Unicode white space; further words are ignored. Nothing for a malformed line.
std::optional<SitePermission> parseSitePermission(std::string_view line);

}  // namespace mirevo::filter
