// `dns-cache.json`: what is written, what is read back, and what a damaged, foreign or
// stale file gives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/dns/verdict_cache.h"
#include "common/fixed_now.h"
#include "common/temp_dir.h"

namespace mirevo::dns {
namespace {

using mirevo::testing::TempDir;

using mirevo::testing::kNow;
constexpr double kDay = 86'400'000.0;

TEST(VerdictCache, WritesHostsInByteOrderWithWholeMilliseconds) {
  TempDir dir;
  Verdicts v{{"a0.example", {false, kNow - 3}}, {"a.example", {true, kNow - 2.4}}, {"a-b.example", {false, kNow}}};
  ASSERT_TRUE(saveCache(dir.path(), "cloudflare", v));
  EXPECT_EQ(dir.read("dns-cache.json"),
            R"({"hosts":{"a-b.example":[false,1700000000000],"a.example":[true,1699999999998],)"
            R"("a0.example":[false,1699999999997]},"provider":"cloudflare"})");
  EXPECT_FALSE(dir.exists("dns-cache.json.tmp"));

  const auto back = loadCache(dir.path(), "cloudflare", kNow);
  EXPECT_EQ(back.state, CacheState::Loaded);
  ASSERT_EQ(back.verdicts.size(), 3u);
  EXPECT_TRUE(back.verdicts.at("a.example").blocked);
  EXPECT_EQ(back.verdicts.at("a0.example").at, kNow - 3);
}

TEST(VerdictCache, KeepsTheNewest4000) {
  Verdicts v;
  for (int i = 0; i < 4005; ++i) v["h" + std::to_string(i) + ".example"] = {false, kNow - 10000 + i};
  TempDir dir;
  ASSERT_TRUE(saveCache(dir.path(), "adguard", v));
  const auto back = loadCache(dir.path(), "adguard", kNow);
  EXPECT_EQ(back.verdicts.size(), 4000u);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(back.verdicts.count("h" + std::to_string(i) + ".example")) << i;
  EXPECT_TRUE(back.verdicts.count("h5.example"));
  EXPECT_TRUE(back.verdicts.count("h4004.example"));
}

TEST(VerdictCache, LoadsOnlyUsableMembersYoungerThanADay) {
  TempDir dir;
  dir.write("dns-cache.json", R"({"provider":"cloudflare","hosts":{
      "fresh.example":[true,1700000000000],
      "almost-a-day.example":[false,)" + std::to_string(static_cast<long long>(kNow - kDay + 1)) + R"(],
      "a-day.example":[false,)" + std::to_string(static_cast<long long>(kNow - kDay)) + R"(],
      "future.example":[false,1700000000001],
      "float.example":[true,1699999999999.5],
      "longer.example":[true,1700000000000,"note"],
      "short.example":[true],
      "text-time.example":[true,"1700000000000"],
      "number-verdict.example":[1,1700000000000],
      "object.example":{"blocked":true},
      "WWW.Upper.example":[true,1700000000000],
      "":[true,1700000000000]}})");
  const auto got = loadCache(dir.path(), "cloudflare", kNow);
  EXPECT_EQ(got.state, CacheState::Loaded);
  std::set<std::string> names;
  for (const auto& [h, v] : got.verdicts) names.insert(h);
  EXPECT_EQ(names, (std::set<std::string>{"fresh.example", "almost-a-day.example", "float.example", "longer.example"}));
}

TEST(VerdictCache, ForeignDamagedAndMissingFilesGiveNothing) {
  const struct {
    const char* name;
    std::string text;
    CacheState state;
  } cases[] = {
      {"other provider", R"({"provider":"adguard","hosts":{"a.example":[true,1700000000000]}})", CacheState::Foreign},
      {"no provider", R"({"hosts":{"a.example":[true,1700000000000]}})", CacheState::Foreign},
      {"provider not text", R"({"provider":["cloudflare"],"hosts":{}})", CacheState::Foreign},
      {"hosts not an object", R"({"provider":"cloudflare","hosts":[["a.example",true,1]]})", CacheState::Loaded},
      {"not JSON", "dns? what dns", CacheState::Damaged},
      {"cut short", R"({"provider":"cloudflare","hosts":{"a.exa)", CacheState::Damaged},
      {"array", "[]", CacheState::Damaged},
      {"empty", "", CacheState::Damaged},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), CacheState::Damaged},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("dns-cache.json", c.text);
    const auto got = loadCache(dir.path(), "cloudflare", kNow);
    EXPECT_EQ(got.state, c.state) << c.name;
    EXPECT_TRUE(got.verdicts.empty()) << c.name;
  }
  TempDir empty;
  EXPECT_EQ(loadCache(empty.path(), "cloudflare", kNow).state, CacheState::Missing);
}

TEST(VerdictCache, AFailedWriteSaysSo) {
  TempDir dir;
  dir.write("not-a-folder", "x");
  EXPECT_FALSE(saveCache(dir / "not-a-folder", "cloudflare", {{"a.example", {true, kNow}}}));
}

}  // namespace
}  // namespace mirevo::dns
