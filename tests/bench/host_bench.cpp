// The host's hot paths: the snapshot of a busy window, one loop pass for a title change, and
// the suggestions for one keystroke in the address bar.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "core/settings/settings_defaults.h"
#include "host/browser.h"
#include "platform/fake/fake_platform.h"
#include "common/temp_dir.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace {

using namespace mirevo;

// A window of 100 web tabs in 10 groups, with 400 bookmarks in the store.
struct BusyWindow {
  BusyWindow() {
    const std::filesystem::path dir = scratch.path();
    host::Options o;
    o.dataDir = dir;
    o.tickThread = false;
    o.exit = [] {};
    o.settings.emplace(dir, settings::defaults());
    for (int i = 0; i < 20; ++i) o.addresses.push_back("https://site" + std::to_string(i) + ".example/page");
    browser = std::make_unique<host::Browser>(fake, platform::threadUrlParser(), std::move(o));
    browser->start();
    for (int i = 20; i < 100; ++i) {
      browser->command("bmOpen", {{"url", "https://site" + std::to_string(i) + ".example/page"}, {"newTab", true}});
    }
    const auto& tabs = browser->current()->tabs;
    for (int g = 0; g < 10; ++g) {
      browser->command("tabGroup", {{"id", tabs[std::size_t(g * 10)].id}, {"group", "new"}, {"name", "Group"}});
      const auto groupId = browser->current()->groups.back().id;
      for (int k = 1; k < 10; ++k) {
        browser->command("tabGroup", {{"id", browser->current()->tabs[std::size_t(g * 10 + k)].id}, {"group", groupId}});
      }
    }
    fake.runPending();
  }
  ~BusyWindow() { browser.reset(); }
  testing::TempDir scratch;  // declared first: it outlives the browser that writes into it
  platform::FakePlatform fake;
  std::unique_ptr<host::Browser> browser;
};

void BM_SnapshotOf100Tabs(benchmark::State& state) {
  BusyWindow w;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = w.browser->snapshot(*w.browser->current()).dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SnapshotOf100Tabs);

void BM_TitleEventPass(benchmark::State& state) {
  BusyWindow w;
  const auto id = w.browser->current()->tabs[57].id;
  int n = 0;
  for (auto _ : state) {
    w.browser->handle(host::ev::Title{id, "Title " + std::to_string(++n)});
    // The chrome's script queue of the fake grows with every push; keep it small.
    state.PauseTiming();
    w.fake.view(w.browser->current()->chrome)->scripts.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TitleEventPass);

// A keystroke whose text matches every tab and all 5000 history entries.
void BM_SuggestKeystroke(benchmark::State& state) {
  BusyWindow w;
  const auto id = w.browser->current()->tabs[3].id;
  for (int i = 0; i < 5000; ++i) {
    w.browser->handle(host::ev::PageLoad{id, true, "https://visit" + std::to_string(i) + ".example/page"});
    w.browser->handle(host::ev::PageLoad{id, false, ""});
  }
  w.fake.runPending();
  for (auto _ : state) {
    w.browser->command("suggest", {{"q", "example"}, {"seq", 1}});
    state.PauseTiming();
    w.fake.view(w.browser->current()->chrome)->scripts.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SuggestKeystroke);

}  // namespace
