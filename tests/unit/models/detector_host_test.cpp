// The detector download as the browser runs it: started by the setting, progress to the
// chrome and the browser's own pages (at most four records a second), the alert and the
// warm-up when it is done, the page call `modelStatus`, and a new try after a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/file_server.h"
#include "core/models/detector_files.h"
#include "core/settings/settings_defaults.h"
#include "host/detector_download.h"
#include "unit/host/host_fixture.h"

namespace mirevo::host::testing {
namespace {

using mirevo::testing::FileServer;

class DetectorHostTest : public HostTest {
 protected:
  FileServer server;

  void SetUp() override {
    for (std::string_view name : models::kDetectorFiles) server.put("/m/" + std::string(name), "data of " + std::string(name));
  }
  json settingsWith(bool precise) {
    return {{"preciseParts", precise}, {std::string(models::kDetectorUrlKey), server.url("/m/")}};
  }
  // Runs the loop until `done` holds (the download runs on a thread of its own).
  template <typename F>
  bool waitFor(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      fake.runPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::vector<std::string> progressCalls() {
    return chromeScripts(win(), "window.VXShell && VXShell.modelProgress && VXShell.modelProgress(");
  }
  static std::string progressCall(const std::string& record) {
    return "window.VXShell && VXShell.modelProgress && VXShell.modelProgress(" + record + ")";
  }
  bool settled() {
    auto calls = progressCalls();
    return !calls.empty() && calls.back().find("\"downloading\"") == std::string::npos;
  }
  json pageCall(TabId page, const std::string& cmd) {
    event(ev::TabIpc{page, "mirevo://localhost", R"({"kind":"page","cmd":")" + cmd + R"(","id":1})"});
    const std::string prefix = kOnlyInternal + "window.__vxReply && __vxReply(1, ";
    const std::string& s = viewOf(page).scripts.back();
    EXPECT_EQ(s.rfind(prefix, 0), 0u) << s;
    return json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 1));
  }
  platform::ViewId aiView() {
    for (platform::ViewId id = 1; id < 200; ++id) {
      if (auto* v = fake.view(id); v && v->spec.role == platform::ViewRole::Ai) return id;
    }
    return 0;
  }
};

TEST_F(DetectorHostTest, SwitchingTheSettingOnDownloadsTheDetectorAndWarmsItUp) {
  startShown({"https://a.example/"}, settingsWith(false));
  const TabId web = win().active;
  send({{"cmd", "settings"}});
  const TabId page = win().active;
  // The AI view is ready, so the warm-up can name the detector once it is there.
  fake.view(aiView())->observer->onMessage(aiView(), {R"({"kind":"aiReady"})", "mirevo://localhost/ai/ai.html", true});
  fake.runPending();
  // The start-up page is in, so the warm-up is no longer held.
  event(ev::PageLoad{web, false, "https://a.example/"});
  EXPECT_EQ(pageCall(page, "modelStatus"), json({{"precise", false}, {"downloading", false}}));

  send({{"cmd", "setSettings"}, {"patch", {{"preciseParts", true}}}});
  EXPECT_EQ(pageCall(page, "modelStatus"), json({{"precise", false}, {"downloading", true}}));
  ASSERT_TRUE(waitFor([&] { return settled(); }));

  // The clock stood still: one record while bytes arrived, then the end.
  EXPECT_EQ(progressCalls(), (std::vector<std::string>{progressCall(R"({"mb":0,"state":"downloading"})"),
                                                       progressCall(R"({"state":"ready"})")}));
  EXPECT_TRUE(models::detectorPresent(dir.path()));
  ASSERT_FALSE(browser->alertLog().alerts.empty());
  EXPECT_EQ(browser->alertLog().alerts.back(),
            (alerts::Alert{"success", "Ready", "The **precise body-part detector** is downloaded and switched on.",
                           "model", "", 0}));
  const std::string& preload = fake.view(aiView())->scripts.back();
  EXPECT_NE(preload.find(R"("precise":true)"), std::string::npos) << preload;
  EXPECT_EQ(preload.rfind("window.__vxAi && __vxAi(0, ", 0), 0u) << preload;

  // The browser's own pages hear the progress; web pages do not.
  std::size_t heard = 0;
  for (const auto& s : viewOf(page).scripts) {
    heard += s.find("orvex:modelProgress") != std::string::npos && s.rfind(kOnlyInternal, 0) == 0;
  }
  EXPECT_EQ(heard, 2u);
  for (const auto& s : viewOf(web).scripts) EXPECT_EQ(s.find("orvex:modelProgress"), std::string::npos);
  for (const auto& s : viewOf(web).pageScripts) EXPECT_EQ(s.find("orvex:modelProgress"), std::string::npos);
  EXPECT_EQ(pageCall(page, "modelStatus"), json({{"precise", true}, {"downloading", false}}));

  // Present: switching it off and on downloads nothing more.
  const std::size_t asked = server.requests().size();
  send({{"cmd", "setSettings"}, {"patch", {{"preciseParts", false}}}});
  send({{"cmd", "setSettings"}, {"patch", {{"preciseParts", true}}}});
  EXPECT_EQ(pageCall(page, "modelStatus"), json({{"precise", true}, {"downloading", false}}));
  EXPECT_EQ(server.requests().size(), asked);
}

TEST(DetectorDownloadProgress, ByteCountsPassAtMostFourTimesASecond) {
  mirevo::testing::TempDir dir;
  double now = 0;
  std::vector<UserEvent> posted;
  std::mutex m;
  DetectorDownload::Wiring w;
  w.dataDir = dir.path();
  w.clock = [&] { return now; };
  w.post = [&](UserEvent e) {
    std::lock_guard lock(m);
    posted.push_back(std::move(e));
    return true;
  };
  // The worker's own reports are not fed back here; the test feeds its own.
  w.fetch = [](const std::string&, const net::GetOptions&) { return net::GetResult{}; };
  DetectorDownload download(w);
  settings::Record record = settings::defaults();
  record["preciseParts"] = true;
  ASSERT_TRUE(download.start(record));
  EXPECT_FALSE(download.start(record)) << "one download at a time";

  std::vector<double> passed;
  for (double t : {0.0, 100.0, 249.0, 250.0, 300.0, 499.0, 500.0, 520.0, 1000.0}) {
    now = t;
    if (download.onProgress(ev::ModelProgress{std::uint64_t(t) << 20, {}}).record) passed.push_back(t);
  }
  EXPECT_EQ(passed, (std::vector<double>{0, 250, 500, 1000}));
  EXPECT_EQ(download.lastRecord(), json({{"state", "downloading"}, {"mb", 1000}}));

  const auto done = download.onProgress(ev::ModelProgress{kModelDownloadComplete, {}});
  EXPECT_TRUE(done.finished);
  EXPECT_EQ(done.record, json({{"state", "ready"}}));
  EXPECT_FALSE(download.downloading());
  EXPECT_FALSE(download.lastRecord().has_value());
  // Reports of a download already settled are dropped.
  EXPECT_FALSE(download.onProgress(ev::ModelProgress{5, {}}).record);
  EXPECT_FALSE(download.onProgress(ev::ModelProgress{0, "late"}).record);
}

TEST_F(DetectorHostTest, AFailedDownloadSaysWhyAndIsTriedAgainWhenSwitchedOnAgain) {
  FileServer::File missing;
  missing.status = 404;
  server.put("/m/group1-shard2of5.bin", missing);
  start({}, settingsWith(true));
  ASSERT_TRUE(waitFor([&] { return settled(); }));
  EXPECT_EQ(progressCalls().back(),
            progressCall(R"({"error":"group1-shard2of5.bin: the server answered HTTP 404","state":"error"})"));
  EXPECT_FALSE(models::detectorPresent(dir.path()));
  EXPECT_EQ(server.countOf("/m/group1-shard2of5.bin"), 1u);

  // A reloaded chrome still shows the failure.
  chromeOf(win()).scripts.clear();
  send({{"cmd", "shellReady"}});
  EXPECT_EQ(progressCalls(),
            std::vector<std::string>{
                progressCall(R"({"error":"group1-shard2of5.bin: the server answered HTTP 404","state":"error"})")});

  server.put("/m/group1-shard2of5.bin", "data of group1-shard2of5.bin");
  chromeOf(win()).scripts.clear();
  send({{"cmd", "setSettings"}, {"patch", {{"preciseParts", false}}}});
  send({{"cmd", "setSettings"}, {"patch", {{"preciseParts", true}}}});
  ASSERT_TRUE(waitFor([&] { return settled(); }));
  EXPECT_EQ(progressCalls().back(), progressCall(R"({"state":"ready"})"));
  EXPECT_TRUE(models::detectorPresent(dir.path()));
  EXPECT_EQ(server.countOf("/m/model.json"), 1u) << "a complete file stays";
  EXPECT_EQ(server.countOf("/m/group1-shard2of5.bin"), 2u);
}

TEST_F(DetectorHostTest, AReadOnlyLaunchDownloadsNothing) {
  readOnly = true;
  start({}, settingsWith(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  fake.runPending();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(progressCalls().empty());
}

}  // namespace
}  // namespace mirevo::host::testing
