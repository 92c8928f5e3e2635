#include <gtest/gtest.h>

#include <string>

#include "core/settings/stats.h"
#include "core/stores/json_text.h"
#include "common/temp_dir.h"

using mirevo::settings::StatsStore;
using mirevo::testing::TempDir;
using nlohmann::json;

namespace {
constexpr double kDay = 86400000.0;
constexpr double kDay20000 = 20000 * kDay;  // 2024-10-04 UTC
}  // namespace

TEST(Stats, LoadKeepsEveryCounterOfTheFile) {
  TempDir dir;
  auto fresh = StatsStore::load(dir.path());
  EXPECT_EQ(fresh.record(), json::parse(R"({"scanned":0,"hidden":0,"blocked":0,"adsBlocked":0})"));
  EXPECT_FALSE(fresh.changed());

  dir.write("stats.json", R"({"scanned":5,"custom":1,"today":{"day":"utc-1","scanned":2}})");
  auto loaded = StatsStore::load(dir.path());
  EXPECT_EQ(loaded.record()["scanned"], 5);
  EXPECT_EQ(loaded.record()["custom"], 1);
  EXPECT_EQ(loaded.record()["hidden"], 0);
  EXPECT_EQ(loaded.record()["today"]["scanned"], 2);
}

TEST(Stats, CountStartsTodayAfreshOnANewDayAndTotalsKeepGrowing) {
  TempDir dir;
  auto stats = StatsStore::load(dir.path());
  stats.count("scanned", 3, kDay20000 + 1000);
  stats.count("blocked:adult", 1, kDay20000 + 2000);
  EXPECT_TRUE(stats.changed());
  EXPECT_EQ(stats.record()["today"], json::parse(R"({"day":"utc-20000","scanned":3,"blocked:adult":1})"));

  stats.count("scanned", 2, kDay20000 + kDay);  // first count after midnight
  EXPECT_EQ(stats.record()["today"], json::parse(R"({"day":"utc-20001","scanned":2})"));
  EXPECT_EQ(stats.record()["scanned"], 5);
  EXPECT_EQ(stats.record()["blocked:adult"], 1);

  // Once the chrome tells its local day, that is the key.
  stats.setChromeDay("2024-10-05");
  stats.count("hidden", 1, kDay20000 + kDay + 5);
  EXPECT_EQ(stats.record()["today"], json::parse(R"({"day":"2024-10-05","hidden":1})"));
  stats.count("hidden", 1, kDay20000 + kDay + 6);
  EXPECT_EQ(stats.record()["today"]["hidden"], 2);
}

TEST(Stats, DamagedCountersRestartAndSumsSaturate) {
  TempDir dir;
  dir.write("stats.json",
            R"({"scanned":"many","hidden":-4,"blocked":2.0,"adsBlocked":18446744073709551615,"today":"x"})");
  auto stats = StatsStore::load(dir.path());
  const double now = kDay20000;
  for (const char* name : {"scanned", "hidden", "blocked", "adsBlocked", "today", "day"}) stats.count(name, 1, now);
  EXPECT_EQ(stats.record()["scanned"], 1);
  EXPECT_EQ(stats.record()["hidden"], 1);
  EXPECT_EQ(stats.record()["blocked"], 3);
  EXPECT_EQ(stats.record()["adsBlocked"], 18446744073709551615u);
  EXPECT_EQ(stats.record()["today"]["day"], "utc-20000") << "a counter named today or day must not clobber the day";
}

TEST(Stats, SaveIsCompactAndClearsTheFlagOnlyWhenWritten) {
  TempDir dir;
  auto stats = StatsStore::load(dir.path());
  stats.count("adsBlocked", 4, kDay20000);
  ASSERT_TRUE(stats.save());
  EXPECT_FALSE(stats.changed());
  const std::string text = dir.read("stats.json");
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(json::parse(text), stats.record());

  dir.write("blocker", "");
  StatsStore broken(dir / "blocker", std::nullopt);
  broken.count("scanned", 1, kDay20000);
  EXPECT_FALSE(broken.save());
  EXPECT_TRUE(broken.changed()) << "the next tick must try again";
}

TEST(Stats, ResetZeroesProtectionCountersAndKeepsOthers) {
  TempDir dir;
  dir.write("stats.json", R"({"scanned":5,"custom":1,"blocked:adult":3,"blocked:gambling":1,"linksCleaned":9,)"
                          R"("today":{"day":"utc-1","scanned":5}})");
  auto stats = StatsStore::load(dir.path());
  ASSERT_TRUE(stats.reset());
  const json expected = json::parse(
      R"({"scanned":0,"hidden":0,"blocked":0,"adsBlocked":0,"linksCleaned":0,"httpsUpgraded":0,"fakeStopped":0,)"
      R"("permsBlocked":0,"downloadsStopped":0,"custom":1})");
  EXPECT_EQ(stats.record(), expected);
  EXPECT_EQ(json::parse(dir.read("stats.json")), expected);
  EXPECT_FALSE(stats.changed());
}
