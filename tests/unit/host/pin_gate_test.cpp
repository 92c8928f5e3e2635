#include "host/pin_gate.h"

#include <gtest/gtest.h>

#include "core/settings/settings_defaults.h"

namespace mirevo::host {
namespace {

using nlohmann::json;

struct PatchCase {
  const char* name;
  json current;  // merged over the defaults
  json patch;
  bool weakens;
};

TEST(PinGate, ProtectiveChangesOfASettingsPatch) {
  const PatchCase cases[] = {
      {"ad blocking off", {}, {{"blockAds", false}}, true},
      {"ad blocking on", {{"blockAds", false}}, {{"blockAds", true}}, false},
      {"switch set to a non-boolean", {}, {{"safeSearch", "yes"}}, true},
      {"switch that was already off", {{"hideMen", false}}, {{"hideMen", false}}, false},
      {"unknown key", {}, {{"colour", "red"}}, false},
      {"filter level raised", {{"filterLevel", "medium"}}, {{"filterLevel", "high"}}, false},
      {"filter level lowered", {{"filterLevel", "medium"}}, {{"filterLevel", "low"}}, true},
      {"sensitivity to an unknown word from high", {{"sensitivity", "high"}}, {{"sensitivity", "odd"}}, true},
      {"family DNS off", {{"familyDns", "cloudflare"}}, {{"familyDns", "off"}}, true},
      {"family DNS to the other resolver", {{"familyDns", "cloudflare"}}, {{"familyDns", "adguard"}}, false},
      {"extensions turned on", {}, {{"extensionsEnabled", true}}, true},
      {"pause resumed", {{"pausedUntil", 5000}}, {{"pausedUntil", 0}}, false},
      {"pause set", {}, {{"pausedUntil", 1.8e12}}, true},
      {"pause kept as it is", {{"pausedUntil", 5000}}, {{"pausedUntil", 5000}}, false},
      {"shorter prayer pause", {{"salahMinutes", 10}}, {{"salahMinutes", 5}}, true},
      {"longer prayer pause", {{"salahMinutes", 10}}, {{"salahMinutes", 15}}, false},
      {"prayer location dropped", {{"prayer", {{"lat", 23.8}, {"lng", 90.4}}}}, {{"prayer", {{"lat", nullptr}, {"lng", nullptr}}}}, true},
      {"prayer location set", {}, {{"prayer", {{"lat", 23.8}, {"lng", 90.4}}}}, false},
      {"blocked site added", {{"customBlock", {"a.com"}}}, {{"customBlock", {"a.com", "b.com"}}}, false},
      {"blocked site removed", {{"customBlock", {"a.com", "b.com"}}}, {{"customBlock", {"a.com"}}}, true},
      {"block list replaced by a text", {{"customBlock", {"a.com"}}}, {{"customBlock", "a.com"}}, true},
      {"trusted site added", {}, {{"allowlist", {"a.com"}}}, true},
      {"trusted site removed", {{"allowlist", {"a.com"}}}, {{"allowlist", json::array()}}, false},
      {"schedule removed", {{"schedules", {"21:00-06:00 Bedtime"}}}, {{"schedules", json::array()}}, true},
      {"ads allowed on a site", {}, {{"adAllowSites", {"news.com"}}}, true},
      {"harmless key before a protective one", {}, {{"theme", "light"}, {"blockAdult", false}}, true},
  };
  for (const auto& c : cases) {
    json current = settings::defaults();
    for (const auto& [k, v] : c.current.items()) current[k] = v;
    EXPECT_EQ(patchWeakensProtection(current, c.patch), c.weakens) << c.name;
  }
  EXPECT_FALSE(patchWeakensProtection(settings::defaults(), json::array({1})));
}

TEST(PinGate, CommandsThatNeedThePin) {
  const json s = settings::defaults();
  struct Case {
    const char* name;
    json args;
    bool docked;
    bool needs;
  };
  const Case cases[] = {
      {"allowSite", {{"allow", true}}, false, true},
      {"allowSite", {{"allow", false}}, false, false},
      {"revealPage", {{"on", true}}, false, true},
      {"revealPage", {{"on", "true"}}, false, false},
      {"extChange", {{"action", "enable"}}, false, true},
      {"extChange", {{"action", "disable"}}, false, false},
      {"devtools", nullptr, false, true},
      {"devtools", nullptr, true, false},
      {"privateTab", nullptr, false, true},
      {"forgetHistory", {{"url", "https://a.com/"}}, false, true},
      {"setSettings", {{"patch", {{"blockAds", false}}}}, false, true},
      {"setSettings", {{"patch", {{"theme", "light"}}}}, false, false},
      {"setSettings", nullptr, false, false},
      {"newTab", nullptr, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commandNeedsPin(c.name, c.args, s, c.docked), c.needs) << c.name << " " << c.args.dump();
  }
}

}  // namespace
}  // namespace mirevo::host
