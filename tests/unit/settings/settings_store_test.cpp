#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/settings/settings_defaults.h"
#include "core/settings/settings_store.h"
#include "core/stores/json_text.h"
#include "common/fixed_now.h"
#include "common/temp_dir.h"

using namespace mirevo::settings;
using mirevo::alerts::Alert;
using mirevo::alerts::AlertLog;
using mirevo::testing::TempDir;
using nlohmann::json;

namespace {
using mirevo::testing::kNow;
constexpr const char* kMigrated[] = {"hideWomenFaces", "hideWomenBody", "hideMen", "hideAll", "hideParts"};
}  // namespace

TEST(SettingsStore, FirstStartUsesDefaultsAndWritesNothing) {
  TempDir dir;
  auto store = SettingsStore::load(dir.path());
  EXPECT_EQ(store.record(), defaults());
  EXPECT_EQ(store.record().size(), 84u);
  EXPECT_TRUE(store.record()["blurAmount"].is_number_integer());
  EXPECT_EQ(readTextList(store.record(), "allowOnlySites").size(), 5u);
  EXPECT_TRUE(store.record()["prayer"]["lat"].is_null());
  // No migration without a file: the default keeps women's bodies visible.
  EXPECT_FALSE(readSwitch(store.record(), "hideWomenBody"));
  EXPECT_FALSE(dir.exists("settings.json"));
}

TEST(SettingsStore, LoadOverlaysMigratesAndRepairs) {
  struct Row {
    const char* name;
    std::string file;
    std::function<void(const Record&)> check;
  } rows[] = {
      {"unknown key dropped, porda migration", R"({"enabled":false,"colour":"red"})",
       [](const Record& r) {
         EXPECT_FALSE(readSwitch(r, "enabled"));
         EXPECT_FALSE(r.contains("colour"));
         EXPECT_EQ(r.size(), 84u);
         const bool want[] = {true, true, false, false, true};
         for (int i = 0; i < 5; ++i) EXPECT_EQ(readSwitch(r, kMigrated[i]), want[i]) << kMigrated[i];
       }},
      {"balanced turns all five off", R"({"mode":"balanced","hideAll":true})",
       [](const Record& r) {
         for (auto key : kMigrated) EXPECT_FALSE(readSwitch(r, key)) << key;
       }},
      {"max turns all five on", R"({"mode":"max"})",
       [](const Record& r) {
         for (auto key : kMigrated) EXPECT_TRUE(readSwitch(r, key)) << key;
       }},
      {"strict keeps every picture unless judged", R"({"mode":"strict"})",
       [](const Record& r) {
         EXPECT_TRUE(readSwitch(r, "hideMen"));
         EXPECT_FALSE(readSwitch(r, "hideAll"));
       }},
      {"porda with face cover leaves bodies", R"({"pordaCover":"face"})",
       [](const Record& r) {
         EXPECT_TRUE(readSwitch(r, "hideWomenFaces"));
         EXPECT_FALSE(readSwitch(r, "hideWomenBody"));
       }},
      {"non-string mode is any other preset", R"({"mode":7,"pordaCover":["face"]})",
       [](const Record& r) { EXPECT_TRUE(readSwitch(r, "hideWomenBody")); }},
      {"file with the new switches is not migrated", R"({"mode":"max","hideWomenFaces":false})",
       [](const Record& r) {
         EXPECT_FALSE(readSwitch(r, "hideWomenFaces"));
         EXPECT_FALSE(readSwitch(r, "hideAll"));
       }},
      {"theme repaired", R"({"theme":"blue","hideWomenFaces":true})",
       [](const Record& r) { EXPECT_EQ(r["theme"], "dark"); }},
      {"theme of wrong type repaired", R"({"theme":5,"hideWomenFaces":true})",
       [](const Record& r) { EXPECT_EQ(r["theme"], "dark"); }},
      {"light theme kept", R"({"theme":"light","hideWomenFaces":true})",
       [](const Record& r) { EXPECT_EQ(r["theme"], "light"); }},
      {"retired key gone", R"({"showDock":true,"hideWomenFaces":true})",
       [](const Record& r) { EXPECT_FALSE(r.contains("showDock")); }},
      {"wrong type kept, reads fall back", R"({"blockAds":"yes","language":3,"customBlock":"x.com","hideWomenFaces":true})",
       [](const Record& r) {
         EXPECT_EQ(r["blockAds"], "yes");
         EXPECT_FALSE(readSwitch(r, "blockAds"));
         EXPECT_EQ(readText(r, "language"), "");
         EXPECT_TRUE(readTextList(r, "customBlock").empty());
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.write("settings.json", row.file);
    auto store = SettingsStore::load(dir.path());
    row.check(store.record());
    EXPECT_EQ(dir.read("settings.json"), row.file) << "loading never writes";
  }
}

TEST(SettingsStore, MergeStoresOnlyRealChangesAndWritesSortedPrettyFile) {
  TempDir dir;
  auto store = SettingsStore::load(dir.path());
  EXPECT_TRUE(store.merge(json{{"blurAmount", 28}}).empty());
  EXPECT_TRUE(store.merge(json{{"colour", "red"}}).empty());
  EXPECT_TRUE(store.merge(json::array({1})).empty());
  json deep = json::array();
  for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
  EXPECT_TRUE(store.merge(json{{"quickLinks", std::move(deep)}}).empty()) << "would overflow the writer's stack";
  EXPECT_FALSE(dir.exists("settings.json")) << "no change, no write";

  // 28.0 is a float, so it is a change even though the value is the same.
  auto changed = store.merge(json::parse(R"({"theme":"light","blurAmount":28.0,"prayer":{"lat":null,"lng":null,"city":"","method":"mwl","asr":"standard"}})"));
  EXPECT_EQ(changed, (std::vector<std::string>{"blurAmount", "theme"}));
  EXPECT_TRUE(store.record()["blurAmount"].is_number_float());

  const std::string text = dir.read("settings.json");
  EXPECT_EQ(text.substr(0, 25), "{\n  \"adAllowSites\": [],\n ");
  EXPECT_LT(text.find("\"allowOnly\""), text.find("\"allowOnlySites\""));
  EXPECT_LT(text.find("\"updateUrl\""), text.find("\"ytHideComments\""));
  auto reloaded = SettingsStore::load(dir.path());
  EXPECT_TRUE(mirevo::stores::strictEqual(reloaded.record(), store.record()));
}

TEST(SettingsStore, FailedWriteKeepsTheChangeInMemory) {
  TempDir dir;
  dir.write("blocker", "a file where the data folder should be");
  SettingsStore store(dir / "blocker", defaults());
  EXPECT_EQ(store.merge(json{{"theme", "light"}}), std::vector<std::string>{"theme"});
  EXPECT_FALSE(store.lastWriteOk());
  EXPECT_EQ(store.record()["theme"], "light");
}

TEST(SettingsStore, ApplyPatchRaisesAtMostOneProtectionNotice) {
  const double soon = kNow + 5 * 60000;
  const Alert paused{"caution", "Paused",
                     "The image filter is paused until **{time}**. Harmful websites **stay blocked**.", "prot", "shield",
                     soon};
  const Alert resumed{"success", "Resumed", "Protection is **back on**. Lower your gaze, guard your heart.", "prot", "", 0};
  const Alert off{"warning", "Protection off",
                  "The image filter is **off**. Harmful websites **stay blocked**. Turn it back on anytime from the "
                  "shield.",
                  "prot", "shield", 0};
  const Alert on{"success", "Protected", "Ilvo is **guarding** again. Images are checked privately on this device.",
                 "prot", "", 0};
  struct Row {
    const char* name;
    json before;
    json patch;
    std::vector<Alert> expected;
  } rows[] = {
      {"pause while on", {{"enabled", true}, {"pausedUntil", 0}}, {{"pausedUntil", soon}}, {paused}},
      {"resume from a running pause", {{"enabled", true}, {"pausedUntil", soon}}, {{"pausedUntil", 0}}, {resumed}},
      {"off and paused together", {{"enabled", true}, {"pausedUntil", 0}}, {{"enabled", false}, {"pausedUntil", soon}}, {off}},
      {"on again", {{"enabled", false}, {"pausedUntil", 0}}, {{"enabled", true}}, {on}},
      {"pause extended", {{"enabled", true}, {"pausedUntil", soon}}, {{"pausedUntil", soon + 1000}}, {}},
      {"expired pause cleared", {{"enabled", true}, {"pausedUntil", kNow - 1}}, {{"pausedUntil", 0}}, {}},
      {"pause ending exactly now is over", {{"enabled", true}, {"pausedUntil", soon}}, {{"pausedUntil", kNow}}, {resumed}},
      {"pause while off", {{"enabled", false}, {"pausedUntil", 0}}, {{"pausedUntil", soon}}, {}},
      {"unrelated change", {{"enabled", true}, {"pausedUntil", 0}}, {{"theme", "light"}}, {}},
      {"nothing changed", {{"enabled", true}, {"pausedUntil", 0}}, {{"enabled", true}}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    Record record = defaults();
    record.update(row.before);
    SettingsStore store(dir.path(), record);
    AlertLog log;
    store.applyPatch(row.patch, kNow, log);
    EXPECT_EQ(log.alerts, row.expected);
  }
}

TEST(SettingsStore, ApplyPatchReportsWhatTheHostMustRedo) {
  TempDir dir;
  SettingsStore store(dir.path(), defaults());
  AlertLog log;
  auto out = store.applyPatch(json{{"partFeet", true}, {"savePasswords", true}, {"theme", "light"}}, kNow, log);
  EXPECT_EQ(out.changed, (std::vector<std::string>{"partFeet", "savePasswords", "theme"}));
  EXPECT_TRUE(out.detectorsChanged);
  EXPECT_TRUE(out.savePasswordsChanged);
  EXPECT_TRUE(out.saved);

  out = store.applyPatch(json{{"filterVideos", false}, {"partFeet", true}}, kNow, log);
  EXPECT_EQ(out.changed, std::vector<std::string>{"filterVideos"});
  EXPECT_FALSE(out.detectorsChanged) << "video scanning needs no other detector";
  EXPECT_FALSE(out.savePasswordsChanged);
  EXPECT_TRUE(log.alerts.empty());
}
