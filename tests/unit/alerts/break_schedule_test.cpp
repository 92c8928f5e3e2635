#include "core/alerts/break_schedule.h"

#include <gtest/gtest.h>

namespace mirevo::alerts {
namespace {

using nlohmann::json;

constexpr double kMin = 60000;
constexpr double kHour = 60 * kMin;
constexpr double kMidnight = 1'700'006'400'000.0;  // the chrome's next local midnight

json window(double start, double end, const char* kind, const char* label) {
  return {{"start", start}, {"end", end}, {"kind", kind}, {"label", label}};
}

TEST(SiteLimits, OnlyLinesOfASiteAndMinutesCount) {
  struct Row {
    const char* line;
    const char* site;  // nullptr: the line is ignored
    double seconds;
  };
  const Row rows[] = {
      {"video.example 30", "video.example", 1800},
      {"  WWW.Video.Example.\t45 ", "video.example", 2700},
      {"video.example 0.5", "video.example", 30},
      {"video.example 1440", "video.example", 86400},
      {"video.example 0", nullptr, 0},
      {"video.example 2000", nullptr, 0},
      {"video.example -5", nullptr, 0},
      {"video.example 30 extra", nullptr, 0},
      {"video.example thirty", nullptr, 0},
      {"video.example 30min", nullptr, 0},
      {"video.example", nullptr, 0},
      {"www. 30", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const auto& r : rows) {
    const auto limits = parseSiteLimits({r.line});
    if (!r.site) {
      EXPECT_TRUE(limits.empty()) << r.line;
      continue;
    }
    ASSERT_EQ(limits.size(), 1u) << r.line;
    EXPECT_EQ(limits[0].site, r.site) << r.line;
    EXPECT_DOUBLE_EQ(limits[0].seconds, r.seconds) << r.line;
  }
}

TEST(BreakSchedule, TheFirstWindowInForceWinsAndSkippingPassesOverWhatEndsBefore) {
  const double now = kMidnight - kHour;  // 23:00
  BreakSchedule s;
  ASSERT_TRUE(s.receive({{"day", "2023-11-14"},
                         {"dayEnd", kMidnight},
                         {"windows",
                          {window(now - 2 * kHour, now + 7 * kHour, "schedule", "Bedtime"),
                           window(now - 10 * kMin, now + 5 * kMin, "salah", "Isha"),
                           window(now + 6 * kHour + 10 * kMin, now + 6 * kHour + 20 * kMin, "salah", "Fajr")}}}));
  EXPECT_EQ(s.decide(now, "", {}), (Break{"schedule", "Bedtime", now + 7 * kHour}));
  EXPECT_EQ(s.decide(now - 3 * kHour, "", {}), std::nullopt);
  EXPECT_EQ(s.decide(now + 7 * kHour, "", {}), std::nullopt) << "a window ends at its end";

  s.skipUntil(now + 7 * kHour);
  EXPECT_EQ(s.decide(now, "", {}), std::nullopt) << "Isha ends before the skipped bedtime";
  EXPECT_EQ(s.decide(now + 6 * kHour + 15 * kMin, "", {}), std::nullopt) << "so does Fajr at 05:10";
  s.skipUntil(now);  // a later skip never moves the mark back
  EXPECT_EQ(s.skipMark(), now + 7 * kHour);
}

TEST(BreakSchedule, MalformedSchedulesKeepThePreviousWindows) {
  BreakSchedule s;
  ASSERT_TRUE(s.receive({{"day", "2023-11-14"}, {"dayEnd", kMidnight}, {"windows", {window(0, 10, "salah", "Asr")}}}));
  const json bad[] = {
      json::object(),
      {{"windows", "none"}},
      {{"windows", {window(0, 10, "salah", "Asr"), {{"start", 1}, {"end", 2}, {"kind", "salah"}}}}},
      {{"windows", {{{"start", "1"}, {"end", 2}, {"kind", "salah"}, {"label", "x"}}}}},
  };
  for (const auto& args : bad) {
    EXPECT_FALSE(s.receive(args)) << args;
    ASSERT_EQ(s.windows().size(), 1u) << args;
    EXPECT_EQ(s.windows()[0].label, "Asr");
  }
  json many = json::array();
  for (int i = 0; i < 250; ++i) many.push_back(window(i, i + 1, "schedule", "x"));
  EXPECT_TRUE(s.receive({{"windows", many}}));
  EXPECT_EQ(s.windows().size(), kMaxBreakWindows);
}

TEST(BreakSchedule, ALimitCountsItsSiteAndSubdomainsAndBreaksOnlyThereUntilMidnight) {
  const auto limits = parseSiteLimits({"video.example 30", "video.example 60", "other.example 5"});
  BreakSchedule s;
  s.receive({{"day", "2023-11-14"}, {"dayEnd", kMidnight}, {"windows", json::array()}});
  const double now = kMidnight - 3 * kHour;
  EXPECT_TRUE(s.addUsage("m.video.example", 20 * 60, limits));
  EXPECT_FALSE(s.addUsage("notvideo.example", 60 * 60, limits)) << "a name that only ends alike is another site";
  EXPECT_FALSE(s.addUsage("", 60, limits));
  EXPECT_DOUBLE_EQ(s.usageOf("video.example"), 20 * 60) << "two lines of one site share one count";
  EXPECT_EQ(s.decide(now, "video.example", limits), std::nullopt);
  s.addUsage("video.example", 10 * 60, limits);
  EXPECT_EQ(s.decide(now, "video.example", limits), (Break{"limit", "video.example", kMidnight}));
  EXPECT_EQ(s.decide(now, "www.video.example", limits), (Break{"limit", "video.example", kMidnight}));
  EXPECT_EQ(s.decide(now, "a.video.example", limits), (Break{"limit", "video.example", kMidnight}));
  EXPECT_EQ(s.decide(now, "other.example", limits), std::nullopt);
  EXPECT_EQ(s.decide(now, "", limits), std::nullopt) << "no web page, no limit";
  EXPECT_EQ(s.decide(kMidnight, "video.example", limits), std::nullopt) << "the limit ends at midnight";

  // The same day again changes nothing; the next day starts from zero.
  s.receive({{"day", "2023-11-14"}, {"dayEnd", kMidnight}});
  EXPECT_DOUBLE_EQ(s.usageOf("video.example"), 30 * 60);
  s.receive({{"day", "2023-11-15T"}, {"dayEnd", kMidnight + 24 * kHour}});
  EXPECT_EQ(s.day(), "2023-11-15");
  EXPECT_TRUE(s.usage().empty());
}

TEST(BreakSchedule, UsageSurvivesInItsFileAndABrokenFileReadsAsEmpty) {
  const auto limits = parseSiteLimits({"video.example 30"});
  BreakSchedule s;
  s.receive({{"day", "2023-11-14"}, {"dayEnd", kMidnight}, {"windows", json::array()}});
  s.addUsage("video.example", 75.5, limits);
  EXPECT_TRUE(s.usageChanged());
  EXPECT_EQ(json::parse(s.usageText()), (json{{"day", "2023-11-14"}, {"usage", {{"video.example", 75.5}}}}));

  BreakSchedule back;
  back.loadUsage(s.usageText());
  EXPECT_EQ(back.day(), "2023-11-14");
  EXPECT_DOUBLE_EQ(back.usageOf("video.example"), 75.5);
  EXPECT_FALSE(back.usageChanged());

  for (const char* text : {"", "[1]", "{\"usage\": 5}", "{broken"}) {
    BreakSchedule b;
    b.loadUsage(text);
    EXPECT_TRUE(b.usage().empty()) << text;
  }
  BreakSchedule mixed;
  mixed.loadUsage(R"({"day":"2023-11-14","usage":{"a.example":-3,"b.example":"9","c.example":12}})");
  EXPECT_EQ(mixed.usage().size(), 1u);
  EXPECT_DOUBLE_EQ(mixed.usageOf("c.example"), 12);
}

}  // namespace
}  // namespace mirevo::alerts
