// The permission decision by name and remembered answers, and the names downloads get.
#include <gtest/gtest.h>

#include <set>

#include "core/downloads/file_names.h"
#include "core/filter/filter_state.h"
#include "core/perms/permission_decision.h"
#include "core/perms/site_answers.h"

namespace mirevo::perms {
namespace {

filter::FilterSettings settingsWith(std::vector<std::string> lines, bool blockNotifications, bool strict) {
  filter::FilterSettings s;
  for (const auto& line : lines) {
    if (auto r = filter::parseSitePermission(line)) s.sitePerms.push_back(*r);
  }
  s.blockNotifications = blockNotifications;
  s.trackerStrict = strict;
  return s;
}

TEST(PermissionDecision, ByRecordThenByName) {
  const auto s = settingsWith({"example.com camera allow", "video.example.com camera block", "b.example location block",
                               "c.example midi allow"},
                              false, true);
  struct Case {
    const char* name;
    const char* host;
    bool internal;
    Decision want;
  };
  const Case cases[] = {
      {"camera", "example.com", false, Decision::Allow},
      {"camera", "video.example.com", false, Decision::Allow},  // the first matching line wins
      {"camera", "notexample.com", false, Decision::Ask},
      {"microphone", "example.com", false, Decision::Ask},
      {"location", "deep.b.example", false, Decision::Deny},
      {"location", "", true, Decision::Allow},
      {"clipboard", "x.example", false, Decision::Ask},
      {"notifications", "x.example", false, Decision::Ask},
      {"midi", "x.example", false, Decision::Deny},
      {"midi", "c.example", false, Decision::Allow},
      {"fonts", "x.example", false, Decision::Deny},
      {"autoplay", "example.com", false, Decision::PlatformDefault},
  };
  for (const auto& c : cases) EXPECT_EQ(decide(c.name, c.host, c.internal, s), c.want) << c.name << " " << c.host;

  const auto relaxed = settingsWith({}, true, false);
  EXPECT_EQ(decide("notifications", "x.example", false, relaxed), Decision::Deny);
  EXPECT_EQ(decide("sensors", "x.example", false, relaxed), Decision::PlatformDefault);
}

TEST(SiteAnswers, ReplacesEveryLineForTheSameHostAndKind) {
  const std::vector<std::string> lines = {"Example.com CAMERA allow", "example.com microphone allow",
                                          "www.example.com camera block extra", "not a record",
                                          "other.example camera allow"};
  EXPECT_EQ(rememberAnswer(lines, "example.com", "camera", false),
            (std::vector<std::string>{"example.com microphone allow", "not a record", "other.example camera allow",
                                      "example.com camera block"}));
  EXPECT_EQ(rememberAnswer({}, "a.example", "location", true), (std::vector<std::string>{"a.example location allow"}));
}

TEST(DownloadNames, RiskyTypesAndSafeNames) {
  for (const char* name : {"setup.EXE", "a.tar.js", "x/y\\run.Ps1", "disk.iso", "pkg.msix"}) EXPECT_TRUE(downloads::isRisky(name)) << name;
  for (const char* name : {"report.pdf", "exe", "archive.zip", "photo.jpg", "x.exe/readme"}) EXPECT_FALSE(downloads::isRisky(name)) << name;

  struct Case {
    std::string suggested, want;
  };
  const Case cases[] = {
      {"../../etc/passwd", "passwd"},
      {"C:\\Windows\\evil.dll", "evil.dll"},
      {".bashrc", "bashrc"},
      {"  ", "download"},
      {"..", "download"},
      {"a\nb\x01.txt", "a_b_.txt"},
      {"bad\xff.bin", "bad_.bin"},
      {"name. . ", "name"},
  };
  for (const auto& c : cases) EXPECT_EQ(downloads::safeFileName(c.suggested), c.want) << c.suggested;
  const std::string longName = std::string(300, 'x') + ".exe";
  const std::string cut = downloads::safeFileName(longName);
  EXPECT_LE(cut.size(), 200u);
  EXPECT_TRUE(downloads::isRisky(cut));

  EXPECT_EQ(downloads::questionName(std::string(200, 'a')), std::string(120, 'a'));

  std::set<std::string> taken = {"a.pdf", "a (1).pdf", "noext"};
  auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
  EXPECT_EQ(downloads::freeName("a.pdf", isTaken), "a (2).pdf");
  EXPECT_EQ(downloads::freeName("noext", isTaken), "noext (1)");
  EXPECT_EQ(downloads::freeName("b.pdf", isTaken), "b.pdf");
}

}  // namespace
}  // namespace mirevo::perms
