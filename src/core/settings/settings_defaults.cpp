#include "core/settings/settings_defaults.h"

#include "core/dns/endpoints.h"
#include "core/models/detector_files.h"

namespace mirevo::settings {

Record defaults() {
  using nlohmann::json;
  json sites = json::array();
  for (auto s : kDefaultApprovedSites) sites.push_back(s);
  const json none = json::array();
  return json{
      // Picture filter.
      {"enabled", true},
      {"mode", "porda"},
      {"pordaCover", "body"},
      {"sensitivity", "med"},
      {"hideExplicit", true},
      {"hideImmodest", true},
      {"hideWomenFaces", true},
      {"hideWomenBody", false},
      {"hideParts", true},
      {"partChest", true},
      {"partBelly", true},
      {"partArms", true},
      {"partLegs", true},
      {"partButtocks", true},
      {"partFeet", false},
      {"partsMen", false},
      {"hideMen", false},
      {"hideAll", false},
      {"preciseParts", false},
      // Where the precise detector's files are downloaded from (the published model).
      {models::kDetectorUrlKey, models::kDefaultDetectorUrl},
      {"filterVideos", true},
      {"cover", "blur"},
      {"blurAmount", 28},
      {"failClosed", true},
      {"allowReveal", true},
      // Sites and requests.
      {"blockAdult", true},
      {"blockBypass", true},
      {"filterLevel", "medium"},
      {"blockAds", true},
      {"safeSearch", true},
      {"customBlock", none},
      {"allowlist", none},
      {"allowOnly", false},
      {"allowOnlySites", sites},
      {"adAllowSites", none},
      {"blockSearchWords", true},
      {"cleanLinks", true},
      {"cleanResults", true},
      {"warnInsecure", true},
      {"warnFake", true},
      {"fakeOk", none},
      {"guardDownloads", true},
      {"blockNotifications", true},
      {"sitePerms", none},
      {"blockThirdPartyCookies", true},
      {"trackerProtection", "strict"},
      {"secureDns", "auto"},
      {"familyDns", "cloudflare"},
      // The family resolvers the DNS check asks (their published JSON endpoints).
      {dns::kCloudflareEndpointKey, dns::kCloudflareFamilyEndpoint},
      {dns::kAdguardEndpointKey, dns::kAdguardFamilyEndpoint},
      {"proxyServer", ""},
      {"extensionsEnabled", false},
      {"savePasswords", false},
      // Page extras.
      {"filterWords", true},
      {"halalShopping", true},
      {"ribaWarnings", true},
      {"hideShorts", true},
      {"ytHideComments", false},
      {"ytHideSuggestions", false},
      {"mutedSites", none},
      {"pausedUntil", 0},
      {"desktopAlerts", true},
      // Browser.
      {"showBookmarksBar", false},
      {"pinnedTabs", none},
      {"restoreSession", true},
      {"searchEngine", "google"},
      {"quickLinks", none},
      // Prayer and breaks.
      {"showPrayer", true},
      {"showAyah", true},
      {"prayer", {{"lat", nullptr}, {"lng", nullptr}, {"city", ""}, {"method", "mwl"}, {"asr", "standard"}}},
      {"prayerAlerts", true},
      {"prayerEarly", 10},
      {"ramadanAlerts", true},
      {"adhanSound", "chime"},
      {"adhanFile", ""},
      {"salahPause", false},
      {"salahMinutes", 10},
      {"schedules", none},
      {"siteLimits", none},
      // Look and first run.
      {"language", "en"},
      {"theme", "dark"},
      {"editionChosen", false},
      {"onboarded", true},
      {"updateUrl", ""},
  };
}

}  // namespace mirevo::settings
