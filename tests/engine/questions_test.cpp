// Permission and download questions and the developer tools dock on the real engine: a
// page's getUserMedia waits for the answer in the information bar, a risky download waits
// for "Keep file" and lands in the download folder, and developer tools dock under the tab.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>

#include "core/fs/files.h"
#include "engine_browser.h"
#include "engine_harness.h"
#include "test_server.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

constexpr const char* kCameraPage =
    "<!doctype html><title>Camera</title><script>"
    "window.result = 'pending';"
    "navigator.mediaDevices.getUserMedia({video: true}).then("
    "  (s) => { window.result = 'granted:' + s.getVideoTracks().length; s.getTracks().forEach((t) => t.stop()); },"
    "  (e) => { window.result = 'refused:' + e.name; });"
    "</script>";

// The tab's view with the engine's stand-in camera (the test machine has none).
platform::ViewId cameraReadyView(EngineBrowser& e) {
  const platform::ViewId view = e.browser->current()->activeTab()->view;
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(enginePlatform().widget(view)));
  webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  return view;
}

int toplevelCount() {
  GList* all = gtk_window_list_toplevels();
  const int n = static_cast<int>(g_list_length(all));
  g_list_free(all);
  return n;
}

std::string question(EngineBrowser& e, const char* key) {
  const auto& q = e.browser->questions().queue();
  return q.empty() ? std::string() : q.front().value(key, std::string());
}

TEST(QuestionsOnEngine, GetUserMediaWaitsForTheAnswerAndFollowsIt) {
  TestServer server;
  server.add("/cam", kCameraPage);
  EngineBrowser e({"about:blank"});
  const platform::ViewId view = cameraReadyView(e);

  enginePlatform().loadUrl(view, server.url("/cam"));
  ASSERT_TRUE(spinUntil([&] { return question(e, "kind") == "camera"; }));
  EXPECT_EQ(question(e, "host"), "127.0.0.1");
  spinFor(300);
  EXPECT_EQ(evaluate(view, "window.result"), "\"pending\"");

  e.browser->command("infobarAnswer", {{"id", question(e, "id")}, {"yes", true}});
  EXPECT_TRUE(spinUntil([&] { return evaluate(view, "window.result") == "\"granted:1\""; }));
  EXPECT_FALSE(e.browser->questions().waiting());
  EXPECT_EQ(e.browser->settings().record()["sitePerms"], nlohmann::json::array({"127.0.0.1 camera allow"}));

  // The remembered answer decides the next request without a question.
  enginePlatform().reload(view);
  EXPECT_TRUE(spinUntil([&] { return evaluate(view, "window.result") == "\"granted:1\""; }));
  EXPECT_FALSE(e.browser->questions().waiting());
}

TEST(QuestionsOnEngine, BlockRefusesGetUserMedia) {
  TestServer server;
  server.add("/cam", kCameraPage);
  EngineBrowser e({"about:blank"});
  const platform::ViewId view = cameraReadyView(e);
  enginePlatform().loadUrl(view, server.url("/cam"));
  ASSERT_TRUE(spinUntil([&] { return question(e, "kind") == "camera"; }));
  e.browser->command("infobarAnswer", {{"id", question(e, "id")}, {"yes", false}});
  EXPECT_TRUE(spinUntil([&] { return evaluate(view, "window.result") == "\"refused:NotAllowedError\""; }));
  EXPECT_EQ(e.browser->stats().record().value("permsBlocked", 0), 1);
}

TEST(QuestionsOnEngine, AllowedLocationGivesAPositionOrAPlainReason) {
  TestServer server;
  server.add("/geo",
             "<!doctype html><script>window.result = 'pending';"
             "navigator.geolocation.getCurrentPosition(() => { window.result = 'position'; },"
             "  (e) => { window.result = 'error:' + e.message; });</script>");
  EngineBrowser e({"about:blank"});
  const platform::ViewId view = e.browser->current()->activeTab()->view;
  enginePlatform().loadUrl(view, server.url("/geo"));
  ASSERT_TRUE(spinUntil([&] { return question(e, "kind") == "location"; }));
  e.browser->command("infobarAnswer", {{"id", question(e, "id")}, {"yes", true}});
  std::string result;
  ASSERT_TRUE(spinUntil([&] {
    result = evaluate(view, "window.result");
    return result != "\"pending\"";
  }));
  // Without the system's location service the page hears why, in words, and no dot shows.
  if (result != "\"position\"") {
    EXPECT_NE(result.find("Location is not available on this computer"), std::string::npos) << result;
    spinFor(200);
    EXPECT_EQ(e.browser->current()->activeTab()->dev & 8, 0);
  }
}

// The tab's location dot comes from the engine's own location requests, not from the page.
TEST(QuestionsOnEngine, TheLocationDotShowsWhilePositionsFlowToAnAllowedPage) {
  enginePlatform().useFixedLocation(23.8103, 90.4125);
  TestServer server;
  server.add("/watch",
             "<!doctype html><script>window.result = 'pending';"
             "window.watch = navigator.geolocation.watchPosition("
             "  (p) => { window.result = 'position:' + p.coords.latitude.toFixed(2); },"
             "  (e) => { window.result = 'error:' + e.message; });</script>");
  server.add("/plain", "<!doctype html><title>plain</title>plain");
  EngineBrowser e({"about:blank"});
  const platform::ViewId view = e.browser->current()->activeTab()->view;
  const auto dot = [&] { return (e.browser->current()->activeTab()->dev & 8) != 0; };

  enginePlatform().loadUrl(view, server.url("/watch"));
  ASSERT_TRUE(spinUntil([&] { return question(e, "kind") == "location"; }));
  EXPECT_FALSE(dot()) << "asking alone never counts";
  e.browser->command("infobarAnswer", {{"id", question(e, "id")}, {"yes", true}});
  ASSERT_TRUE(spinUntil([&] { return evaluate(view, "window.result") == "\"position:23.81\""; }));
  EXPECT_TRUE(spinUntil(dot));

  // The page stops watching: the dot goes a few seconds later.
  evaluate(view, "navigator.geolocation.clearWatch(window.watch), 1");
  EXPECT_TRUE(spinUntil([&] { return !dot(); }, 10000));

  // A new page does not inherit the old one's use.
  enginePlatform().loadUrl(view, server.url("/watch"));
  ASSERT_TRUE(spinUntil([&] { return evaluate(view, "window.result") == "\"position:23.81\""; }));
  EXPECT_TRUE(spinUntil(dot));
  enginePlatform().loadUrl(view, server.url("/plain"));
  EXPECT_TRUE(spinUntil([&] { return !dot(); }, 3000));
}

TEST(QuestionsOnEngine, RiskyDownloadWaitsForKeepFileAndSafeOnesDoNot) {
  TestServer server;
  const std::string program(100000, 'M');
  server.add("/setup.exe", program, "application/x-msdownload");
  server.add("/data.bin", "plain bytes", "application/octet-stream");
  EngineBrowser e({"about:blank"});
  const auto folder = e.data.path() / "Downloads";
  enginePlatform().setDownloadFolder(folder.string());
  const platform::ViewId view = e.browser->current()->activeTab()->view;

  enginePlatform().loadUrl(view, server.url("/data.bin"));
  EXPECT_TRUE(spinUntil([&] { return fs::readFile(folder / "data.bin").value_or("") == "plain bytes"; }));
  EXPECT_FALSE(e.browser->questions().waiting());

  enginePlatform().loadUrl(view, server.url("/setup.exe"));
  ASSERT_TRUE(spinUntil([&] { return question(e, "type") == "download"; }));
  EXPECT_EQ(question(e, "name"), "setup.exe");
  spinFor(300);
  EXPECT_FALSE(std::filesystem::exists(folder / "setup.exe"));

  e.browser->command("infobarAnswer", {{"id", question(e, "id")}, {"yes", true}});
  EXPECT_TRUE(spinUntil([&] {
    auto list = e.browser->questions().downloadList();
    return !list.empty() && list.back()["state"] == "done";
  }));
  EXPECT_EQ(fs::readFile(folder / "setup.exe").value_or(""), program);

  // The same address again is asked again; "Do not download" leaves nothing behind.
  enginePlatform().loadUrl(view, server.url("/setup.exe"));
  ASSERT_TRUE(spinUntil([&] { return question(e, "type") == "download"; }));
  e.browser->command("infobarAnswer", {{"id", question(e, "id")}, {"yes", false}});
  spinFor(500);
  EXPECT_FALSE(std::filesystem::exists(folder / "setup (1).exe"));
  EXPECT_EQ(e.browser->stats().record().value("downloadsStopped", 0), 1);
  enginePlatform().setDownloadFolder("");
}

TEST(QuestionsOnEngine, DeveloperToolsDockUnderTheTab) {
  TestServer server;
  server.add("/page", "<!doctype html><title>Inspected</title><p>hello");
  EngineBrowser e({server.url("/page")});
  e.browser->command("overlay", {{"open", false}});
  const host::Window* w = e.browser->current();
  const host::TabId tab = w->active;
  const platform::ViewId view = w->activeTab()->view;
  const int toplevels = toplevelCount();

  e.browser->command("devtools", nlohmann::json::object());
  // The inspector's own page starts in a process of its own first: give it time on a busy machine.
  ASSERT_TRUE(spinUntil([&] { return e.browser->current()->dock.count(tab) > 0; }, 60000));
  GtkWidget* tools = enginePlatform().devtoolsWidget(view);
  ASSERT_NE(tools, nullptr);
  // Inside the browser window, below the tab with room for the header; no window of its own.
  EXPECT_EQ(gtk_widget_get_toplevel(tools), gtk_widget_get_toplevel(enginePlatform().widget(view)));
  EXPECT_EQ(toplevelCount(), toplevels);
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(tools) && gtk_widget_get_allocated_height(tools) > 100; }));
  GtkAllocation page{}, dock{};
  gtk_widget_get_allocation(enginePlatform().widget(view), &page);
  gtk_widget_get_allocation(tools, &dock);
  EXPECT_EQ(dock.y, page.y + page.height + 30);
  EXPECT_EQ(dock.x, page.x);
  EXPECT_EQ(dock.width, page.width);

  e.browser->command("devtoolsClose", nlohmann::json::object());
  EXPECT_TRUE(spinUntil([&] { return !enginePlatform().devtoolsOpen(view) && !enginePlatform().devtoolsWidget(view); }));
  EXPECT_EQ(e.browser->current()->dock.count(tab), 0u);
}

}  // namespace
