#pragma once
// A browser on the fake platform, with a clock the test moves and no tick thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pin/pin_lock.h"
#include "core/settings/settings_defaults.h"
#include "host/browser.h"
#include "host/pages.h"
#include "platform/fake/fake_platform.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "common/temp_dir.h"

namespace mirevo::host::testing {

using nlohmann::json;

class HostTest : public ::testing::Test {
 protected:
  mirevo::testing::TempDir dir;
  platform::FakePlatform fake;
  double clock = 1'700'000'000'000.0;
  bool exited = false;
  int relaunched = 0;
  bool readOnly = false;
  bool extensionsEnabled = false;  // the extensions flag of the run
  std::string guardTemplate;       // the picture guard sheet's template tabs are given (none)
  std::vector<std::vector<std::string>> settingsChanges;  // changed keys of each effective patch
  std::unique_ptr<Browser> browser;

  // Starts the browser with the defaults changed by `settings` (merged into the record).
  void start(std::vector<std::string> addresses = {}, const json& settings = json::object()) {
    Options o;
    o.dataDir = dir.path();
    o.addresses = std::move(addresses);
    settings::Record record = settings::defaults();
    for (const auto& [k, v] : settings.items()) record[k] = v;
    o.settings.emplace(dir.path(), record);
    o.clock = [this] { return clock; };
    o.tickThread = false;
    // Site icons are never fetched from the network in unit tests.
    o.iconFetch = [](const imgcache::IconRequest&, const std::atomic<bool>&) { return imgcache::IconReply{}; };
    o.readOnly = readOnly;
    o.extensionsEnabled = extensionsEnabled;
    o.scripts.guardSheetTemplate = guardTemplate;
    o.exit = [this] { exited = true; };
    o.relaunch = [this] { ++relaunched; };
    o.settingsChanged = [this](const settings::Record&, const std::vector<std::string>& keys) {
      settingsChanges.push_back(keys);
    };
    o.engineVersion = "2.50-test";
    browser = std::make_unique<Browser>(fake, platform::threadUrlParser(), std::move(o));
    browser->start();
    fake.runPending();
  }

  // Starts and closes the start-up splash, so tab views may show.
  void startShown(std::vector<std::string> addresses = {}, const json& settings = json::object()) {
    start(std::move(addresses), settings);
    send({{"cmd", "overlay"}, {"open", false}});
  }

  const Window& win() const { return *browser->current(); }
  platform::WindowId winId() const { return browser->current()->id; }

  void send(const json& command) {
    browser->handle(ev::ShellIpc{winId(), command.dump()});
    fake.runPending();
  }
  void event(const UserEvent& e) {
    browser->handle(e);
    fake.runPending();
  }
  // A page message from the browser's own page scripts (their script world), not from the
  // page's own scripts.
  static ev::TabIpc fromPageScript(TabId tab, std::string origin, std::string body, bool top = true) {
    return ev::TabIpc{tab, std::move(origin), std::move(body), top, true, top ? 0u : 7u};
  }
  // What a reply or event for the page's own world starts with.
  inline static const std::string kOnlyInternal = std::string(host::kInternalOnly);
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock += 1000;
      event(ev::Tick{});
    }
  }

  std::vector<TabId> tabIds() const {
    std::vector<TabId> ids;
    for (const auto& t : win().tabs) ids.push_back(t.id);
    return ids;
  }
  const Tab& tab(TabId id) const { return *win().tab(id); }
  platform::FakePlatform::View& viewOf(TabId id) {
    for (const Window* w : browser->windows()) {
      if (const Tab* t = w->tab(id)) return *fake.view(t->view);
    }
    throw std::runtime_error("no such tab");
  }
  platform::FakePlatform::View& chromeOf(const Window& w) { return *fake.view(w.chrome); }
  // Scripts the chrome of `w` received that start with `prefix`.
  std::vector<std::string> chromeScripts(const Window& w, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& s : chromeOf(w).scripts) {
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }
  // The last snapshot pushed to the chrome of `w`.
  json lastSnapshot(const Window& w) {
    const std::string prefix = "window.VXShell && VXShell.update(";
    auto pushes = chromeScripts(w, prefix);
    if (pushes.empty()) return nullptr;
    const std::string& s = pushes.back();
    return json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 1));
  }
  TabId newTab(const std::string& address) {
    send({{"cmd", "bmOpen"}, {"url", address}, {"newTab", true}});
    return win().active;
  }
  void setPin(const std::string& pinText) {
    pin::PinLock lock(dir.path());
    ASSERT_EQ(lock.setPin(pinText), pin::SetPinStatus::Saved);
  }
};

}  // namespace mirevo::host::testing
