// Permission and download questions on the fake platform: what is decided at once, what is
// held and asked, how answers resolve the engine's requests and are remembered.
#include <filesystem>
#include <fstream>

#include "host_fixture.h"

namespace mirevo::host::testing {
namespace {

using platform::PermissionVerdict;

class QuestionsTest : public HostTest {
 protected:
  void SetUp() override {
    downloads = dir.path() / "Downloads";
    fake.downloadDir = downloads.string();
  }
  std::filesystem::path downloads;

  TabId openOn(const std::string& address) {
    TabId id = newTab(address);
    return id;
  }
  PermissionVerdict request(TabId tab, std::vector<std::string> names, const std::string& url) {
    auto v = fake.requestPermission(tabView(tab), std::move(names), url);
    fake.runPending();
    return v;
  }
  platform::ViewId tabView(TabId id) { return win().tab(id)->view; }
  std::vector<std::string> bars() { return chromeScripts(win(), "window.VXShell && VXShell.infobar && VXShell.infobar("); }
  json lastBar() {
    auto all = bars();
    if (all.empty()) return "none";
    const std::string prefix = "window.VXShell && VXShell.infobar && VXShell.infobar(";
    return json::parse(all.back().substr(prefix.size(), all.back().size() - prefix.size() - 1));
  }
  void answer(const std::string& id, bool yes) { send({{"cmd", "infobarAnswer"}, {"id", id}, {"yes", yes}}); }
  json sitePerms() { return browser->settings().record()["sitePerms"]; }
  std::uint64_t counter(const char* name) { return browser->stats().record().value(name, std::uint64_t(0)); }
  void download(platform::DownloadId id, TabId tab, const std::string& url, const std::string& name) {
    fake.downloadObserver->onDownloadWaiting({id, tabView(tab), url, name});
    fake.runPending();
  }
};

TEST_F(QuestionsTest, DecisionsWithoutAQuestion) {
  struct Case {
    const char* what;
    json settings;
    std::vector<std::string> names;
    std::string url;
    PermissionVerdict want;
  };
  const std::vector<Case> cases = {
      {"internal page asks for the location", json::object(), {"location"}, "mirevo://localhost/pages/settings.html",
       PermissionVerdict::Allow},
      {"remembered allow for a parent domain", {{"sitePerms", {"Example.com CAMERA Allow"}}}, {"camera"},
       "https://video.example.com/call", PermissionVerdict::Allow},
      {"remembered block", {{"sitePerms", {"example.com microphone block"}}}, {"camera", "microphone"},
       "https://example.com/", PermissionVerdict::Deny},
      {"notifications while blockNotifications", {{"blockNotifications", true}}, {"notifications"},
       "https://news.example/", PermissionVerdict::Deny},
      {"MIDI under balanced tracker protection", {{"trackerProtection", "balanced"}}, {"midi"}, "https://a.example/",
       PermissionVerdict::Default},
      {"MIDI under strict tracker protection", {{"trackerProtection", "strict"}}, {"midi"}, "https://a.example/",
       PermissionVerdict::Deny},
      {"a kind the browser does not decide", json::object(), {}, "https://a.example/", PermissionVerdict::Default},
  };
  for (const auto& c : cases) {
    browser.reset();
    startShown({}, c.settings);
    TabId t = win().active;
    EXPECT_EQ(request(t, c.names, c.url), c.want) << c.what;
    EXPECT_EQ(lastBar(), "none") << c.what;
    EXPECT_EQ(counter("permsBlocked"), 0u) << c.what;
  }
}

TEST_F(QuestionsTest, CameraHeldUntilAllowedAndRemembered) {
  startShown({}, {{"sitePerms", {"cam.example camera allow", "other.example camera block"}}});
  TabId t = win().active;
  EXPECT_EQ(request(t, {"camera"}, "https://cam.example/"), PermissionVerdict::Allow);

  browser.reset();
  startShown({}, {{"sitePerms", {"cam.example camera block", "other.example camera block"}}});
  t = win().active;
  EXPECT_EQ(request(t, {"camera"}, "https://www.cam.example/meet"), PermissionVerdict::Deny);
  EXPECT_EQ(request(t, {"camera"}, "https://meet.example/room"), PermissionVerdict::Hold);
  const auto id = fake.lastPermission;
  EXPECT_EQ(lastBar(), (json{{"id", "p1"}, {"type", "perm"}, {"host", "meet.example"}, {"kind", "camera"}}));
  EXPECT_TRUE(fake.resolvedPermissions.empty());

  // The bar's height counts only while the question waits.
  send({{"cmd", "infobarH"}, {"h", 70}});
  EXPECT_EQ(win().infobarHeight, 70);
  answer("p1", true);
  EXPECT_EQ(fake.resolvedPermissions, (std::vector<std::pair<platform::PermissionId, bool>>{{id, true}}));
  EXPECT_EQ(sitePerms(), (json{"cam.example camera block", "other.example camera block", "meet.example camera allow"}));
  EXPECT_EQ(lastBar(), nullptr);
  EXPECT_EQ(win().infobarHeight, 0);
  EXPECT_EQ(counter("permsBlocked"), 0u);
  send({{"cmd", "infobarH"}, {"h", 70}});
  EXPECT_EQ(win().infobarHeight, 0);
}

TEST_F(QuestionsTest, BlockReplacesAnEarlierAllowAndCounts) {
  startShown({}, {{"sitePerms", {"x.example location allow", "meet.example CAMERA allow extra"}}});
  TabId t = win().active;
  // A remembered allow for another kind does not answer this one.
  EXPECT_EQ(request(t, {"microphone"}, "https://meet.example/"), PermissionVerdict::Hold);
  answer("p1", false);
  EXPECT_EQ(fake.resolvedPermissions.back().second, false);
  EXPECT_EQ(sitePerms(), (json{"x.example location allow", "meet.example CAMERA allow extra", "meet.example microphone block"}));
  EXPECT_EQ(counter("permsBlocked"), 1u);
  EXPECT_EQ(request(t, {"camera"}, "https://meet.example/"), PermissionVerdict::Allow);
  EXPECT_EQ(request(t, {"camera", "microphone"}, "https://meet.example/"), PermissionVerdict::Deny);
}

TEST_F(QuestionsTest, RepeatedAndFloodingRequestsNeverFillTheBar) {
  startShown();
  TabId t = win().active;
  EXPECT_EQ(request(t, {"camera"}, "https://loop.example/"), PermissionVerdict::Hold);
  const auto first = fake.lastPermission;
  // The second camera request of the same site is refused at once; one question shows.
  EXPECT_EQ(request(t, {"camera"}, "https://loop.example/"), PermissionVerdict::Hold);
  EXPECT_EQ(fake.resolvedPermissions, (std::vector<std::pair<platform::PermissionId, bool>>{{fake.lastPermission, false}}));
  EXPECT_EQ(browser->questions().queue().size(), 1u);
  // Frames of many sites asking in a loop meet the cap and are refused without a question.
  for (int i = 0; i < 40; ++i) request(t, {"location"}, "https://f" + std::to_string(i) + ".example/");
  EXPECT_EQ(browser->questions().queue().size(), Questions::kMaxWaiting);
  EXPECT_EQ(request(t, {"clipboard"}, "https://late.example/"), PermissionVerdict::Deny);
  // The head stays the first question until it is answered.
  EXPECT_EQ(lastBar()["id"], "p1");
  answer("p1", true);
  EXPECT_EQ(fake.resolvedPermissions.back(), (std::pair<platform::PermissionId, bool>{first, true}));
  EXPECT_EQ(lastBar()["kind"], "location");
}

TEST_F(QuestionsTest, CameraAndMicrophoneTogetherAreAskedAsTwoQuestions) {
  startShown();
  TabId t = win().active;
  EXPECT_EQ(request(t, {"camera", "microphone"}, "https://call.example/"), PermissionVerdict::Hold);
  const auto id = fake.lastPermission;
  ASSERT_EQ(browser->questions().queue().size(), 2u);
  answer("p1", true);
  EXPECT_TRUE(fake.resolvedPermissions.empty());  // the microphone is still unanswered
  answer("p2", true);
  EXPECT_EQ(fake.resolvedPermissions, (std::vector<std::pair<platform::PermissionId, bool>>{{id, true}}));

  EXPECT_EQ(request(t, {"camera", "microphone"}, "https://other.example/"), PermissionVerdict::Hold);
  answer("p3", false);  // one refusal refuses the request at once
  EXPECT_EQ(fake.resolvedPermissions.back(), (std::pair<platform::PermissionId, bool>{fake.lastPermission, false}));
  answer("p4", true);  // still remembered for the site, but the request was already refused
  EXPECT_EQ(fake.resolvedPermissions.size(), 2u);
  EXPECT_EQ(sitePerms().back(), "other.example microphone allow");
}

TEST_F(QuestionsTest, UnknownAnswersAndClosedTabs) {
  startShown();
  TabId t = openOn("https://a.example/");
  EXPECT_EQ(request(t, {"location"}, "https://a.example/"), PermissionVerdict::Hold);
  answer("p99", true);
  answer("x", true);
  answer("", false);
  EXPECT_TRUE(fake.resolvedPermissions.empty());
  EXPECT_EQ(lastBar()["id"], "p1");
  send({{"cmd", "closeTab"}, {"id", t}});
  answer("p1", false);
  EXPECT_EQ(sitePerms(), (json{"a.example location block"}));
}

TEST_F(QuestionsTest, RiskyDownloadWaitsForKeepFile) {
  startShown();
  TabId t = openOn("https://files.example/");
  download(7, t, "https://files.example/get?id=1", "../../Setup.EXE");
  EXPECT_TRUE(fake.resolvedDownloads.empty());
  EXPECT_EQ(lastBar(), (json{{"id", "d1"}, {"type", "download"}, {"host", "files.example"}, {"name", "Setup.EXE"}}));
  answer("d1", true);
  ASSERT_EQ(fake.resolvedDownloads.size(), 1u);
  EXPECT_EQ(fake.resolvedDownloads[0].first, 7u);
  EXPECT_EQ(fake.resolvedDownloads[0].second, (downloads / "Setup.EXE").string());
  EXPECT_TRUE(std::filesystem::is_directory(downloads));
  EXPECT_EQ(counter("downloadsStopped"), 0u);

  // The next download from the same address is asked again; refusing cancels it and counts.
  download(8, t, "https://files.example/get?id=1", "Setup.EXE");
  EXPECT_EQ(lastBar()["id"], "d2");
  answer("d2", false);
  EXPECT_EQ(fake.resolvedDownloads.back(), (std::pair<platform::DownloadId, std::optional<std::string>>{8, std::nullopt}));
  EXPECT_EQ(counter("downloadsStopped"), 1u);
  EXPECT_EQ(lastBar(), nullptr);
}

TEST_F(QuestionsTest, SafeDownloadsStartAtOnceUnderAFreeName) {
  startShown();
  TabId t = openOn("https://docs.example/");
  std::filesystem::create_directories(downloads);
  std::ofstream(downloads / "report.pdf") << "old";
  download(3, t, "https://docs.example/report.pdf", "report.pdf");
  ASSERT_EQ(fake.resolvedDownloads.size(), 1u);
  EXPECT_EQ(fake.resolvedDownloads[0].second, (downloads / "report (1).pdf").string());
  EXPECT_EQ(lastBar(), "none");

  // With the guard off a program downloads without a question.
  send({{"cmd", "setSettings"}, {"patch", {{"guardDownloads", false}}}});
  download(4, t, "https://docs.example/tool.exe", "tool.exe");
  EXPECT_EQ(fake.resolvedDownloads.back().second, (downloads / "tool.exe").string());
  EXPECT_EQ(lastBar(), "none");
}

TEST_F(QuestionsTest, DownloadProgressFailureAndFolderErrors) {
  startShown();
  TabId t = openOn("https://big.example/");
  download(5, t, "https://big.example/movie.mp4", "movie.mp4");
  fake.downloadObserver->onDownloadProgress(5, 10, 100);
  fake.downloadObserver->onDownloadEnded(5, false, "Error writing to file: No space left on device");
  auto list = browser->questions().downloadList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["state"], "failed");
  EXPECT_EQ(list[0]["received"], 10);
  ASSERT_FALSE(browser->alertLog().alerts.empty());
  EXPECT_NE(browser->alertLog().alerts.back().text.find("No space left on device"), std::string::npos);
  EXPECT_EQ(browser->alertLog().alerts.back().title, "Download failed");

  // A download folder that cannot be made: the download is cancelled and the user told.
  std::ofstream(dir.path() / "blocker") << "a file where the folder should be";
  fake.downloadDir = (dir.path() / "blocker" / "Downloads").string();
  download(6, t, "https://big.example/b.zip", "b.zip");
  EXPECT_EQ(fake.resolvedDownloads.back(), (std::pair<platform::DownloadId, std::optional<std::string>>{6, std::nullopt}));
  EXPECT_EQ(browser->questions().downloadList().back()["state"], "failed");
  EXPECT_NE(browser->alertLog().alerts.back().text.find("b.zip"), std::string::npos);

  // The downloads command shows the list in the chrome.
  send({{"cmd", "downloads"}});
  auto shown = chromeScripts(win(), "window.VXShell && VXShell.downloads && VXShell.downloads(");
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("movie.mp4"), std::string::npos);
  EXPECT_NE(shown.back().find(", true)"), std::string::npos);
}

TEST_F(QuestionsTest, RepeatedRiskyDownloadIsAskedOnce) {
  startShown();
  TabId t = openOn("https://spam.example/");
  for (platform::DownloadId id = 1; id <= 5; ++id) download(id, t, "https://spam.example/x.exe", "x.exe");
  EXPECT_EQ(browser->questions().queue().size(), 1u);
  EXPECT_EQ(fake.resolvedDownloads.size(), 4u);
  for (const auto& [id, path] : fake.resolvedDownloads) EXPECT_FALSE(path) << id;
}

TEST_F(QuestionsTest, ADownloadThatEndsWhileAskedTakesItsQuestionAlong) {
  startShown();
  TabId t = openOn("https://slow.example/");
  download(1, t, "https://slow.example/a.exe", "a.exe");
  download(2, t, "https://slow.example/b.msi", "b.msi");
  ASSERT_EQ(lastBar()["name"], "a.exe");
  fake.downloadObserver->onDownloadEnded(1, false, "the site closed the connection");
  EXPECT_EQ(lastBar()["name"], "b.msi");
  EXPECT_EQ(browser->questions().queue().size(), 1u);
  EXPECT_EQ(browser->questions().downloadList()[0]["state"], "failed");
}

TEST_F(QuestionsTest, DownloadsOfTheBrowsersOwnViewsAreRefused) {
  startShown();
  fake.downloadObserver->onDownloadWaiting({9, win().chrome, "https://x.example/a.zip", "a.zip"});
  fake.downloadObserver->onDownloadWaiting({10, 0, "https://x.example/b.zip", "b.zip"});
  EXPECT_EQ(fake.resolvedDownloads,
            (std::vector<std::pair<platform::DownloadId, std::optional<std::string>>>{{9, std::nullopt}, {10, std::nullopt}}));
}

}  // namespace
}  // namespace mirevo::host::testing
