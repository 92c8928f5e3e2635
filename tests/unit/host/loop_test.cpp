// The event loop: engine callbacks become events, the trace log, and the tick's housekeeping.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/webproc/channel.h"
#include "unit/host/host_fixture.h"

#include "core/fs/files.h"
#include "host/pages.h"

namespace mirevo::host::testing {
namespace {

TEST(UserEvents, TraceTextNamesTheKindAndEveryField) {
  EXPECT_EQ(describe(ev::Title{7, "Hello\nworld"}), "Title tab:7 title:Hello\\nworld");
  EXPECT_EQ(describe(ev::PageLoad{3, true, "https://a.example/"}), "PageLoad tab:3 started:true url:https://a.example/");
  EXPECT_EQ(describe(ev::DnsResult{"a.example", std::nullopt}), "DnsResult host:a.example filtered:none");
  EXPECT_EQ(describe(ev::Tick{}), "Tick");
  // PINs never reach the trace log.
  EXPECT_EQ(describe(ev::ShellIpc{2, R"({"cmd":"unlock","pin":"2468"})"}), R"(ShellIpc window:2 text:{"cmd":"unlock","pin":"***"})");
  EXPECT_EQ(describe(ev::TabIpc{1, "mirevo://localhost", R"({"kind":"page","cmd":"setPin","args":{"current":"1","pin":"2"}})"}),
            R"(TabIpc tab:1 origin:mirevo://localhost body:{"args":{"current":"***","pin":"***"},"cmd":"setPin","kind":"page"})");
  EXPECT_EQ(std::variant_size_v<UserEvent>, 27u);
  EXPECT_EQ(describe(ev::NavFailed{4, "https://a.example/", platform::LoadError::TimedOut}),
            "NavFailed tab:4 url:https://a.example/ error:3");
  EXPECT_EQ(tabOf(ev::Stat{"x"}), std::nullopt);
  EXPECT_EQ(tabOf(ev::DownloadAsk{9, "", ""}), 9u);
}

TEST_F(HostTest, TraceWritesOneLinePerEventButNeverTicks) {
  startShown();
  ::setenv("VX_TRACE", "1", 1);
  const TabId id = win().active;
  for (int i = 0; i < 10; ++i) event(ev::Title{id, "Title " + std::to_string(i)});
  tick(3);
  event(ev::Title{id, std::string(1000, 'x')});
  ::unsetenv("VX_TRACE");
  event(ev::Title{id, "after"});
  std::ifstream in(dir / "trace.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "[vx] Title tab:" + std::to_string(id) + " title:Title 0");
  EXPECT_EQ(lines[10].size(), 5u + 400u);
}

TEST_F(HostTest, EngineCallbacksReachTheTab) {
  startShown();
  const TabId id = win().active;
  auto& v = viewOf(id);
  v.observer->onLoadStarted(win().tab(id)->view, "https://news.example/a");
  fake.runPending();
  EXPECT_TRUE(tab(id).loading);
  EXPECT_EQ(tab(id).host, "news.example");
  v.observer->onTitleChanged(win().tab(id)->view, "Morning news");
  v.observer->onLoadFinished(win().tab(id)->view, "https://news.example/a", false);
  fake.runPending();
  EXPECT_FALSE(tab(id).loading);
  EXPECT_EQ(tab(id).title, "Morning news");
  EXPECT_EQ(fake.window(winId())->title, "Morning news \u2014 Mirevo");
  ASSERT_EQ(browser->history().entries().size(), 1u);
  EXPECT_EQ(browser->history().entries()[0].url, "https://news.example/a");
  EXPECT_EQ(lastSnapshot(win())["tabs"][0]["title"], "Morning news");
  EXPECT_FALSE(fake.runPending()) << "nothing left over";
}

TEST_F(HostTest, BlockedAndFakeSiteReportsLeadToTheBlockedPage) {
  startShown();
  const TabId id = win().active;
  auto& v = viewOf(id);
  v.observer->onReport(win().tab(id)->view, std::string(mirevo::webproc::kReportBlocked),
                       R"({"url":"https://www.bad.example/a b","category":"adult"})");
  fake.runPending();
  EXPECT_EQ(v.loads.back(), "mirevo://localhost/pages/blocked.html?u=https%3A%2F%2Fwww.bad.example%2Fa+b&c=adult");
  EXPECT_EQ(browser->stats().record()["blocked"], 1);
  EXPECT_EQ(browser->stats().record()["blocked:adult"], 1);
  ASSERT_EQ(browser->alertLog().alerts.size(), 1u);
  EXPECT_EQ(browser->alertLog().alerts[0].text, "**bad.example** was blocked (adult content). Guard your gaze, guard your heart.");
  EXPECT_EQ(browser->alertLog().alerts[0].key, "blk:bad.example");

  v.observer->onReport(win().tab(id)->view, std::string(mirevo::webproc::kReportLoad),
                       R"({"url":"https://www.google.com/search?q=cats&safe=active"})");
  fake.runPending();
  EXPECT_EQ(v.loads.back(), "https://www.google.com/search?q=cats&safe=active");

  event(ev::Blocked{id, "http://plain.example/", "insecure"});
  EXPECT_EQ(v.loads.back(), "mirevo://localhost/pages/blocked.html?u=http%3A%2F%2Fplain.example%2F&c=insecure");
  EXPECT_EQ(browser->stats().record()["blocked"], 1) << "the plain-HTTP question counts nothing";

  event(ev::FakeSite{id, "https://paypa1.example/", "paypal.com"});
  EXPECT_EQ(v.loads.back(), "mirevo://localhost/pages/blocked.html?u=https%3A%2F%2Fpaypa1.example%2F&c=fake&r=paypal.com");
  EXPECT_EQ(browser->stats().record()["fakeStopped"], 1);
  EXPECT_EQ(browser->alertLog().alerts.size(), 1u);
}

TEST_F(HostTest, ALoanOrBettingTitleRaisesItsNoteOnlyOnWebPagesAndWhenSwitchedOn) {
  startShown({"https://www.lender.example/rates"});
  const TabId id = win().active;
  event(ev::Title{id, "Best Payday Loan rates"});
  ASSERT_EQ(browser->alertLog().alerts.size(), 1u);
  EXPECT_EQ(browser->alertLog().alerts[0].title, "Riba warning");
  EXPECT_EQ(browser->alertLog().alerts[0].key, "finance:lender.example");
  event(ev::Title{id, "Casino nights and a personal loan"});
  ASSERT_EQ(browser->alertLog().alerts.size(), 2u);
  EXPECT_EQ(browser->alertLog().alerts[1].title, "Riba warning") << "the loan note wins";

  event(ev::PageLoad{id, true, "mirevo://localhost/pages/newtab.html"});
  event(ev::Title{id, "casino"});
  EXPECT_EQ(browser->alertLog().alerts.size(), 2u) << "the browser's own pages never get a note";

  send({{"cmd", "setSettings"}, {"patch", {{"ribaWarnings", false}}}});
  event(ev::PageLoad{id, true, "https://bets.example/"});
  event(ev::Title{id, "Sports betting odds"});
  EXPECT_EQ(browser->alertLog().alerts.size(), 2u);
}

TEST_F(HostTest, HiddenPicturesGiveOneAlertPerQuietBurst) {
  startShown({"https://photos.example/album"});
  const TabId id = win().active;
  auto burst = [&](std::uint64_t total) {
    auto& t = const_cast<Tab&>(tab(id));
    t.hidden = total;
    t.lastHidden = clock;
  };
  burst(20);
  tick(2);  // two seconds of quiet: not yet
  EXPECT_TRUE(browser->alertLog().alerts.empty());
  tick(2);
  ASSERT_EQ(browser->alertLog().alerts.size(), 1u);
  EXPECT_EQ(browser->alertLog().alerts[0].text, "Hid **20 images** on **photos.example** to keep your eyes pure.");
  EXPECT_EQ(browser->alertLog().alerts[0].key, "hid:" + std::to_string(id));
  tick(5);
  EXPECT_EQ(browser->alertLog().alerts.size(), 1u);
  burst(21);
  tick(4);
  ASSERT_EQ(browser->alertLog().alerts.size(), 2u);
  EXPECT_NE(browser->alertLog().alerts[1].text.find("21 images"), std::string::npos);
  // A new page counts from zero.
  event(ev::PageLoad{id, true, "https://photos.example/next"});
  burst(1);
  tick(4);
  ASSERT_EQ(browser->alertLog().alerts.size(), 3u);
  EXPECT_NE(browser->alertLog().alerts[2].text.find("**1 image**"), std::string::npos);
}

TEST_F(HostTest, AClockJumpCountsAtMostFiveSecondsOfScreenTime) {
  startShown({"https://video.example/"}, {{"siteLimits", {"video.example 30"}}});
  tick(1);  // the first tick counts nothing
  EXPECT_EQ(browser->siteUsage("video.example"), 0);
  tick(3);
  EXPECT_EQ(browser->siteUsage("video.example"), 3);
  clock += 3600 * 1000;
  tick(1);
  EXPECT_EQ(browser->siteUsage("video.example"), 8);
  clock -= 7200 * 1000;  // backwards: nothing
  tick(1);
  EXPECT_EQ(browser->siteUsage("video.example"), 8);
}

TEST_F(HostTest, TheEighthTickShowsPagesWhenTheSplashNeverEnds) {
  start();
  const TabId id = win().active;
  tick(7);
  EXPECT_FALSE(viewOf(id).visible);
  tick(1);
  EXPECT_TRUE(viewOf(id).visible);
  EXPECT_FALSE(win().overlay);
}

TEST_F(HostTest, InboxAddressesOpenAsTabsOnTheNextTick) {
  startShown();
  dir.write("inbox/100-1.txt", "example.org\r\n  \nnews\n");
  dir.write("inbox/050-2.txt", "https://first.example/");
  dir.write("inbox/note.tmp", "https://partial.example/");
  tick(1);
  ASSERT_EQ(win().tabs.size(), 4u);
  EXPECT_EQ(win().tabs[1].url, "https://first.example/");
  EXPECT_EQ(win().active, win().tabs[1].id);
  EXPECT_EQ(win().tabs[2].url, "https://example.org");
  EXPECT_EQ(win().tabs[3].url, "https://www.google.com/search?q=news&safe=active");
  EXPECT_FALSE(dir.exists("inbox/100-1.txt"));
  EXPECT_TRUE(dir.exists("inbox/note.tmp"));
  EXPECT_EQ(fake.window(winId())->presented, 1);
}

TEST_F(HostTest, InboxTabsStayHiddenWhileThePinPromptIsOpen) {
  setPin("2468");
  startShown();
  send({{"cmd", "privateTab"}});  // asks for the PIN
  ASSERT_TRUE(win().pinPrompt);
  dir.write("inbox/1-1.txt", "https://later.example/");
  tick(1);
  EXPECT_EQ(tab(win().active).url, "https://later.example/");
  EXPECT_FALSE(viewOf(win().active).visible);
  send({{"cmd", "cancelPin"}});
  EXPECT_TRUE(viewOf(win().active).visible);
}

TEST_F(HostTest, CountersAreSavedOnTheirTicksAndTheSessionEveryTwenty) {
  startShown({"https://a.example/"});
  event(ev::Stat{"linksCleaned"});
  tick(19);
  EXPECT_FALSE(dir.exists("session.json"));
  tick(1);
  EXPECT_TRUE(dir.exists("session.json"));
  EXPECT_FALSE(dir.exists("stats.json"));
  tick(10);
  EXPECT_NE(dir.read("stats.json").find("\"linksCleaned\":1"), std::string::npos);
}

TEST_F(HostTest, AnExpiredPauseResumesTheFilter) {
  startShown({}, {{"pausedUntil", 1'700'000'002'000.0}});
  tick(1);
  EXPECT_EQ(browser->settings().record()["pausedUntil"], 1'700'000'002'000.0);
  tick(1);
  EXPECT_EQ(browser->settings().record()["pausedUntil"], 0);
}

TEST_F(HostTest, ThePinLockEngagesWhenTheUnlockWindowEnds) {
  setPin("2468");
  startShown();
  EXPECT_FALSE(viewOf(win().active).devtoolsAllowed);
  send({{"cmd", "unlock"}, {"pin", "2468"}});
  EXPECT_TRUE(viewOf(win().active).devtoolsAllowed);
  clock += 600000;
  tick(1);
  EXPECT_FALSE(viewOf(win().active).devtoolsAllowed);
}

TEST_F(HostTest, ReadOnlyWritesNothing) {
  readOnly = true;
  startShown({"https://a.example/"});
  send({{"cmd", "tabPin"}});
  send({{"cmd", "setSettings"}, {"patch", {{"theme", "light"}}}});
  event(ev::PageLoad{win().active, false, "https://a.example/"});
  event(ev::Stat{"blocked"});
  tick(40);
  send({{"cmd", "win"}, {"action", "exit"}});
  EXPECT_TRUE(exited);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}


TEST_F(HostTest, WebProcessesGetTheProtectionStateBeforeAnyPageAndAfterEveryChange) {
  startShown();
  ASSERT_TRUE(fake.published.count(std::string(mirevo::webproc::kStateRules)));
  auto rules = nlohmann::json::parse(fake.published[std::string(mirevo::webproc::kStateRules)]);
  EXPECT_NE(rules["base"].get<std::string>().find("\"adult\""), std::string::npos);
  auto published = [&] {
    return nlohmann::json::parse(fake.published[std::string(mirevo::webproc::kStateSettings)]);
  };
  EXPECT_EQ(published()["customBlock"], nlohmann::json::array());
  browser->command("setSettings", {{"patch", {{"customBlock", {"example.org"}}}}});
  EXPECT_EQ(published()["customBlock"], nlohmann::json({"example.org"}));
}

TEST_F(HostTest, AFailedUpgradeAsksAboutPlainHttpAndCountsTheUpgrade) {
  startShown();
  const TabId id = win().active;
  auto& v = viewOf(id);
  v.observer->onReport(win().tab(id)->view, std::string(mirevo::webproc::kReportLoad),
                       R"({"url":"https://old.example/a","upgradeHost":"old.example","httpUrl":"http://old.example/a"})");
  fake.runPending();
  EXPECT_EQ(v.loads.back(), "https://old.example/a");
  EXPECT_EQ(browser->stats().record()["httpsUpgraded"], 1);
  // The tab's record still names the page before: the failed address decides.
  v.observer->onLoadFailed(win().tab(id)->view, {"https://old.example/a", platform::LoadError::Refused});
  v.observer->onLoadFinished(win().tab(id)->view, "https://old.example/a", true);
  fake.runPending();
  EXPECT_EQ(v.loads.back(), "mirevo://localhost/pages/blocked.html?u=http%3A%2F%2Fold.example%2Fa&c=insecure");
  EXPECT_TRUE(v.failurePages.empty());

  // A name that does not exist, or no network, would fail over plain HTTP too: the failure
  // page says so instead of offering the site without encryption.
  const struct {
    platform::LoadError error;
    const char* kind;
  } plainFailsToo[] = {{platform::LoadError::NameNotFound, "name"}, {platform::LoadError::Offline, "offline"}};
  for (const auto& r : plainFailsToo) {
    SCOPED_TRACE(r.kind);
    const std::size_t loads = v.loads.size(), failures = v.failurePages.size();
    v.observer->onReport(win().tab(id)->view, std::string(mirevo::webproc::kReportLoad),
                         R"({"url":"https://gone.example/","upgradeHost":"gone.example","httpUrl":"http://gone.example/"})");
    fake.runPending();
    v.observer->onLoadFailed(win().tab(id)->view, {"https://gone.example/", r.error});
    v.observer->onLoadFinished(win().tab(id)->view, "https://gone.example/", true);
    fake.runPending();
    for (std::size_t i = loads; i < v.loads.size(); ++i) EXPECT_EQ(v.loads[i].find("c=insecure"), std::string::npos) << v.loads[i];
    ASSERT_EQ(v.failurePages.size(), failures + 1);
    EXPECT_NE(v.failurePages.back()[1].find(std::string("?k=") + r.kind + "&"), std::string::npos) << v.failurePages.back()[1];
  }
}

TEST_F(HostTest, AFailedLoadShowsItsPageWhoseCallsAreFewAndBoundToTheAddress) {
  startShown({"https://news.example/"});
  const TabId id = win().active;
  auto& v = viewOf(id);
  const platform::ViewId view = win().tab(id)->view;
  const std::string down = "https://down.example/a?b=c d";
  v.observer->onLoadStarted(view, down);
  v.observer->onLoadFailed(view, {down, platform::LoadError::NameNotFound});
  v.observer->onLoadFinished(view, down, true);
  fake.runPending();
  ASSERT_EQ(v.failurePages.size(), 1u);
  EXPECT_EQ(v.failurePages[0][0], down);
  EXPECT_EQ(v.failurePages[0][1],
            "mirevo://localhost/pages/neterror.html?k=name&u=https%3A%2F%2Fdown.example%2Fa%3Fb%3Dc+d");
  EXPECT_NE(v.failurePages[0][2].find("<html"), std::string::npos);
  // The failure page's own load starts and ends; no visit is recorded for the site.
  v.observer->onLoadStarted(view, down);
  v.observer->onLoadFinished(view, down, false);
  fake.runPending();
  for (const auto& entry : browser->history().entries()) EXPECT_NE(entry.url, down);

  auto replies = [&] {
    return std::count_if(v.scripts.begin(), v.scripts.end(),
                         [](const std::string& s) { return s.find("__vxReply(") != std::string::npos; });
  };
  auto call = [&](const std::string& cmd, int n) {
    event(ev::TabIpc{id, "mirevo://localhost", json{{"kind", "page"}, {"cmd", cmd}, {"args", json::object()}, {"id", n}}.dump()});
  };
  // Settings changes and the rest of the internal calls are not the failure page's to make.
  const auto scripts = replies();
  event(ev::TabIpc{id, "mirevo://localhost", R"({"kind":"page","cmd":"setSettings","args":{"theme":"light"},"id":1})"});
  EXPECT_EQ(browser->settings().record()["theme"], "dark");
  EXPECT_EQ(replies(), scripts);
  call("getSettings", 2);
  EXPECT_EQ(replies(), scripts + 1);
  const auto loads = v.loads.size();
  call("retryLoad", 3);
  ASSERT_EQ(v.loads.size(), loads + 1);
  EXPECT_EQ(v.loads.back(), down);
  // Once the tab has gone on to another address, the calls stop.
  v.observer->onLoadStarted(view, down);
  fake.runPending();
  call("getSettings", 4);
  call("retryLoad", 5);
  EXPECT_EQ(replies(), scripts + 2) << "only the answers to calls 2 and 3";
  EXPECT_EQ(v.loads.size(), loads + 1);

  // A certificate problem: opening anyway needs the parent's PIN while the lock holds.
  event(ev::TabIpc{id, "mirevo://localhost", R"({"kind":"page","cmd":"trustCertificate","id":6})"});
  EXPECT_TRUE(v.trusted.empty()) << "not a certificate failure";
  v.observer->onLoadFailed(view, {down, platform::LoadError::Certificate});
  fake.runPending();
  EXPECT_EQ(v.failurePages.back()[1].substr(0, 52), "mirevo://localhost/pages/neterror.html?k=certificate");
  send({{"cmd", "settings"}});
  const TabId settingsTab = win().active;
  event(ev::TabIpc{settingsTab, "mirevo://localhost",
                   R"({"kind":"page","cmd":"setPin","args":{"current":"","pin":"1234"},"id":7})"});
  clock += 600000;
  send({{"cmd", "activate"}, {"id", id}});
  event(ev::TabIpc{id, "mirevo://localhost", R"({"kind":"page","cmd":"trustCertificate","id":8})"});
  EXPECT_TRUE(v.trusted.empty());
  EXPECT_TRUE(win().pinPrompt);
  send({{"cmd", "unlock"}, {"pin", "1234"}});
  ASSERT_EQ(v.trusted.size(), 1u);
  EXPECT_EQ(v.trusted[0], down);
  EXPECT_EQ(v.loads.back(), down);
}

TEST_F(HostTest, PopUpsToBlockedSitesOpenNothing) {
  startShown();
  const TabId id = win().active;
  const auto before = win().tabs.size();
  event(ev::NewWindow{id, "https://www.pornhub.com/x"});
  EXPECT_EQ(win().tabs.size(), before);
  event(ev::NewWindow{id, "https://en.wikipedia.org/"});
  EXPECT_EQ(win().tabs.size(), before + 1);
}
}  // namespace
}  // namespace mirevo::host::testing
