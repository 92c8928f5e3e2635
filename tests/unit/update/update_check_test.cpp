// The update check as the browser runs it: the automatic check after start (only a newer
// version is heard of), and the settings page's check, whose result reaches that page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/file_server.h"
#include "core/settings/settings_defaults.h"
#include "host/update_check.h"
#include "unit/host/host_fixture.h"

namespace mirevo::host::testing {
namespace {

using mirevo::testing::FileServer;

constexpr const char* kNewer = R"({"version":"0.2.0","url":"https://mirevo.example/get"})";

struct Posted {
  std::mutex m;
  std::vector<UserEvent> events;
  std::size_t size() {
    std::lock_guard lock(m);
    return events.size();
  }
};

UpdateCheck::Wiring wiring(Posted& posted, std::chrono::milliseconds delay) {
  UpdateCheck::Wiring w;
  w.post = [&posted](UserEvent e) {
    std::lock_guard lock(posted.m);
    posted.events.push_back(std::move(e));
    return true;
  };
  w.version = "0.1.0";
  w.automaticDelay = delay;
  return w;
}

TEST(UpdateCheckAutomatic, OnlyANewerVersionIsHeardOf) {
  FileServer server;
  server.put("/newer.json", kNewer);
  server.put("/same.json", R"({"version":"v0.1.0","url":"https://mirevo.example/get"})");
  server.put("/bad.json", R"({"version":"0.2.0","url":"http://mirevo.example/get"})");
  settings::Record record = settings::defaults();
  for (const char* path : {"/same.json", "/bad.json", "/missing.json", "/newer.json"}) {
    Posted posted;
    {
      UpdateCheck check(wiring(posted, std::chrono::milliseconds(1)));
      record["updateUrl"] = server.url(path);
      EXPECT_TRUE(check.startAutomatic(record));
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (server.countOf(path) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }  // joins the thread
    if (std::string(path) == "/newer.json") {
      ASSERT_EQ(posted.events.size(), 1u);
      const auto* update = std::get_if<ev::Update>(&posted.events[0]);
      ASSERT_NE(update, nullptr);
      EXPECT_EQ(update->version, "0.2.0");
      EXPECT_EQ(update->url, "https://mirevo.example/get");
    } else {
      EXPECT_TRUE(posted.events.empty()) << path;
    }
  }

  // No feed: nothing is scheduled.
  Posted posted;
  UpdateCheck check(wiring(posted, std::chrono::milliseconds(1)));
  for (const char* address : {"", "   ", "http://feed.example/latest.json"}) {
    record["updateUrl"] = address;
    EXPECT_FALSE(check.startAutomatic(record)) << address;
  }
}

TEST(UpdateCheckAutomatic, ClosingTheBrowserDoesNotWaitForTheDelay) {
  FileServer server;
  server.put("/newer.json", kNewer);
  settings::Record record = settings::defaults();
  record["updateUrl"] = server.url("/newer.json");
  Posted posted;
  const auto started = std::chrono::steady_clock::now();
  {
    UpdateCheck check(wiring(posted, std::chrono::seconds(20)));
    EXPECT_TRUE(check.startAutomatic(record));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(posted.size(), 0u);
  EXPECT_EQ(server.countOf("/newer.json"), 0u);
}

class UpdateHostTest : public HostTest {
 protected:
  FileServer server;

  // Asks from the settings page and waits for the page's `vx-update` event.
  std::string checkFromPage(TabId page) {
    event(ev::TabIpc{page, "mirevo://localhost", R"({"kind":"page","cmd":"checkUpdate","id":3})"});
    // The reply comes first; a check that needs no fetch (no feed) may already have answered
    // by the time the posted work runs, so the reply need not be the last script.
    const auto& scripts = viewOf(page).scripts;
    const std::string reply = kOnlyInternal + R"(window.__vxReply && __vxReply(3, {"started":true}))";
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), reply), scripts.end());
    const std::string prefix = kOnlyInternal + "window.dispatchEvent(new CustomEvent('vx-update', { detail: ";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      fake.runPending();
      for (const auto& s : viewOf(page).scripts) {
        if (s.rfind(prefix, 0) == 0) {
          std::string detail = s.substr(prefix.size(), s.size() - prefix.size() - 4);
          viewOf(page).scripts.clear();  // `s` goes with them
          return detail;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "(no event)";
  }
};

TEST_F(UpdateHostTest, TheSettingsPageHearsTheResultOfItsCheck) {
  server.put("/feed.json", kNewer);
  server.put("/old.json", R"({"version":"0.0.9","url":"https://mirevo.example/get"})");
  server.put("/garbage.json", "<html>");
  startShown();
  send({{"cmd", "settings"}});
  const TabId page = win().active;
  struct Case {
    std::string updateUrl;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {server.url("/feed.json"), R"({"state":"newer","url":"https://mirevo.example/get","version":"0.2.0"})"},
      {server.url("/old.json"), R"({"state":"current","version":"0.1.0"})"},
      {server.url("/garbage.json"), R"({"state":"failed"})"},
      {server.url("/missing.json"), R"({"state":"failed"})"},
      {"", R"({"state":"nofeed"})"},
      {"http://feed.example/", R"({"state":"nofeed"})"},
  };
  for (const auto& c : cases) {
    send({{"cmd", "setSettings"}, {"patch", {{"updateUrl", c.updateUrl}}}});
    EXPECT_EQ(checkFromPage(page), c.detail) << c.updateUrl;
  }
  // Only the manual check's own page hears it, and no alert is raised for it.
  for (const auto& a : browser->alertLog().alerts) EXPECT_NE(a.key, "update");
}

TEST_F(UpdateHostTest, TheUpdateEventRaisesTheAlertThatOpensTheDownloadPage) {
  startShown();
  event(ev::Update{"0.2.0", "https://mirevo.example/get"});
  ASSERT_FALSE(browser->alertLog().alerts.empty());
  EXPECT_EQ(browser->alertLog().alerts.back(),
            (alerts::Alert{"info", "Update available", "Mirevo **0.2.0** is ready. Click to open the download page.",
                           "update", "open:https://mirevo.example/get", 0}));
}

TEST_F(UpdateHostTest, AResultForATabThatLeftTheBrowsersPagesIsNotShownToTheWebPage) {
  startShown({"https://a.example/"});
  const TabId tab = win().active;
  event(ev::UpdateChecked{tab, R"({"state":"newer","version":"9","url":"https://x.example/"})"});
  // The event is guarded: it runs only while the tab shows one of the browser's pages.
  ASSERT_FALSE(viewOf(tab).scripts.empty());
  EXPECT_EQ(viewOf(tab).scripts.back().rfind(kOnlyInternal, 0), 0u);
  EXPECT_TRUE(viewOf(tab).pageScripts.empty());
  // A malformed result is dropped.
  const std::size_t n = viewOf(tab).scripts.size();
  event(ev::UpdateChecked{tab, "{"});
  EXPECT_EQ(viewOf(tab).scripts.size(), n);
}

}  // namespace
}  // namespace mirevo::host::testing
