#pragma once
// The browser's host on the real engine, in a data folder of its own, for engine tests.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "core/assets/asset_tree.h"
#include "core/adblock/ad_style.h"
#include "core/inject/page_script.h"
#include "core/settings/settings_store.h"
#include "core/webproc/channel.h"
#include "engine_harness.h"
#include "host/browser.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace mirevo::test {

struct EngineBrowser {
  // `prepare` may put files into the data folder before the browser starts.
  explicit EngineBrowser(std::vector<std::string> addresses, const nlohmann::json& settingsPatch = nlohmann::json::object(),
                         const std::function<void(const std::filesystem::path&)>& prepare = {},
                         bool withPageScripts = true) {
    if (prepare) prepare(data.path());
    host::Options o;
    o.dataDir = data.path();
    if (!settingsPatch.empty()) {
      auto record = settings::recordFromText(std::nullopt);
      record.update(settingsPatch);
      o.settings.emplace(data.path(), record);
    }
    o.addresses = std::move(addresses);
    if (withPageScripts) o.scripts = inject::shippedTabScripts(adblock::shippedAdStyleSheet());
    o.tickThread = false;
    // The real models take long to load; the tests of the AI view start their own.
    o.aiView = false;
    o.exit = [this] { exited = true; };
    browser = std::make_unique<host::Browser>(enginePlatform(), platform::threadUrlParser(), std::move(o));
    browser->start();
  }
  ~EngineBrowser() {
    for (const auto* w : browser->windows()) enginePlatform().destroyWindow(w->id);
    // The web processes outlive this browser: what its family DNS refused must not follow
    // the next test.
    enginePlatform().publishState(webproc::kStateDnsBlocked, "[]");
  }
  // Waits until the chrome page has loaded, drawn its first snapshot and closed its splash
  // (tab views stay hidden under the splash).
  bool chromeReady() {
    return spinUntil([&] {
      const auto* w = browser->current();
      return w && !w->overlay && evaluate(w->chrome, "document.querySelectorAll('#tabstrip .tab').length") != "0";
    }, 30000);
  }
  const host::Tab* tab(host::TabId id) const {
    for (const auto* w : browser->windows()) {
      if (const auto* t = w->tab(id)) return t;
    }
    return nullptr;
  }
  testing::TempDir data;
  bool exited = false;
  std::unique_ptr<host::Browser> browser;
};

}  // namespace mirevo::test
