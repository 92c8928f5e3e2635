// Page messages and chrome commands as a hostile page or a broken chrome could send them:
// any bytes, in either world, from a web page's tab and from one of the browser's own
// pages. The browser must neither crash nor hang, whatever arrives.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/settings/settings_defaults.h"
#include "host/browser.h"
#include "platform/fake/fake_platform.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;

namespace {

struct World {
  platform::FakePlatform fake;
  std::unique_ptr<host::Browser> browser;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "mirevo-page-message-fuzz";

  World() {
    std::filesystem::create_directories(dir);
    host::Options o;
    o.dataDir = dir;
    o.addresses = {"https://a.example/", "mirevo://localhost/pages/settings.html"};
    o.settings.emplace(dir, settings::defaults());
    o.clock = [] { return 1'700'000'000'000.0; };
    o.tickThread = false;
    o.readOnly = true;  // nothing reaches the disk, whatever the messages ask for
    o.exit = [] {};
    o.relaunch = [] {};
    o.engineVersion = "fuzz";
    browser = std::make_unique<host::Browser>(fake, platform::threadUrlParser(), std::move(o));
    browser->start();
    fake.runPending();
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  if (!w.browser->current() || w.browser->current()->tabs.size() < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto& tabs = w.browser->current()->tabs;
  const host::TabId web = tabs.front().id;
  const host::TabId own = tabs.back().id;
  // The first byte picks the sender; the rest is the message.
  const std::uint8_t pick = size ? data[0] : 0;
  const std::string body = size ? text.substr(1) : text;
  switch (pick % 4) {
    case 0: w.browser->handle(host::ev::TabIpc{web, "https://a.example", body, true, true, 0}); break;
    case 1:
      // A relaunch ends this browser; every other internal call must leave it working.
      if (body.find("relaunch") == std::string::npos) {
        w.browser->handle(host::ev::TabIpc{own, "mirevo://localhost", body, true, false, 0});
      }
      break;
    case 2: w.browser->handle(host::ev::TabIpc{web, "https://b.example", body, false, true, 9}); break;
    default: break;  // chrome commands could close every window; the page paths are the target here
  }
  w.fake.runPending();
  return 0;
}
