// The hidden AI view on the real engine: it runs at full speed although nobody sees it
// (timers, animation frames, WebGL), and a page's pictures travel page -> host -> AI view ->
// host -> page, judged by the real models from the copies the tab's own loads left behind.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdio>
#include <filesystem>

#include "common/temp_dir.h"
#include "core/assets/asset_tree.h"
#include "core/fs/files.h"
#include "core/origin/internal_origin.h"
#include "core/origin/origin_server.h"
#include "core/settings/settings_store.h"
#include "core/text/utf8.h"
#include "engine_harness.h"
#include "host/browser.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// Counts, for one second, zero-delay timer callbacks and animation frames, and asks for a
// WebGL context: what the engine takes away from a page it thinks nobody sees.
const char* kProbePage = R"(<!doctype html><title>probe</title><script>
  window.probe = null;
  window.addEventListener('load', () => {
    const start = performance.now();
    let timers = 0, frames = 0;
    const tick = () => { timers++; if (performance.now() - start < 1000) setTimeout(tick, 0); };
    const frame = () => { frames++; if (performance.now() - start < 1000) requestAnimationFrame(frame); };
    setTimeout(tick, 0);
    requestAnimationFrame(frame);
    const gl = document.createElement('canvas').getContext('webgl');
    setTimeout(() => { window.probe = { timers, frames, webgl: !!gl, hidden: document.hidden }; }, 1300);
  });
</script>)";

struct Probe {
  int timers = -1;
  int frames = -1;
  bool webgl = false;
  bool hidden = true;
};

Probe readProbe(platform::ViewId view) {
  Probe p;
  if (!spinUntil([&] { return evaluate(view, "window.probe !== null && window.probe !== undefined") == "true"; }, 30000)) {
    return p;
  }
  p.timers = std::stoi(evaluate(view, "probe.timers"));
  p.frames = std::stoi(evaluate(view, "probe.frames"));
  p.webgl = evaluate(view, "probe.webgl") == "true";
  p.hidden = evaluate(view, "probe.hidden") == "true";
  return p;
}

struct Window : platform::ViewObserver, platform::WindowObserver {
  Window() { id = enginePlatform().createWindow(platform::WindowSpec{}, this); }
  ~Window() override { enginePlatform().destroyWindow(id); }
  platform::ViewId open(platform::ViewRole role, const std::string& url, bool visible) {
    platform::ViewSpec spec;
    spec.role = role;
    spec.window = id;
    spec.url = url;
    spec.bounds = {0, 0, 400, 300};
    spec.visible = visible;
    std::string error;
    const platform::ViewId v = enginePlatform().createView(spec, this, &error);
    EXPECT_NE(v, 0u) << error;
    return v;
  }
  platform::WindowId id = 0;
};

TEST(AiViewOnEngine, TheHiddenViewIsNotThrottled) {
  addInternalPage("test/ai-probe.html", kProbePage);
  const std::string url = std::string(origin::kInternalPrefix) + "test/ai-probe.html";
  Window window;
  // For comparison: a tab view the user cannot see, which the engine slows down.
  const platform::ViewId hiddenTab = window.open(platform::ViewRole::Tab, url, false);
  const Probe tab = readProbe(hiddenTab);
  const platform::ViewId ai = window.open(platform::ViewRole::Ai, url, false);
  const Probe view = readProbe(ai);
  std::printf("[ figures  ] one second: AI view %d timers, %d frames; hidden tab %d timers, %d frames\n", view.timers,
              view.frames, tab.timers, tab.frames);
  enginePlatform().destroyView(ai);
  enginePlatform().destroyView(hiddenTab);

  EXPECT_FALSE(view.hidden) << "the page believes it is seen";
  EXPECT_TRUE(view.webgl);
  // A throttled page gets a few timers a second and no frames; the margins are wide, so a
  // busy machine does not fail this.
  EXPECT_GE(view.timers, 50);
  EXPECT_GE(view.frames, 5);
  EXPECT_GE(view.timers, 4 * std::max(tab.timers, 1)) << "the probe tells throttled from not";
}

// The internal origin with the browser's image-proxy route; the rest as the harness answers.
class RoutesOrigin final : public origin::OriginHandler {
 public:
  explicit RoutesOrigin(origin::NetworkRoutes* routes)
      : previous_(enginePlatform().originHandler()), server_(std::filesystem::temp_directory_path(), routes) {
    enginePlatform().setOriginHandler(this);
  }
  ~RoutesOrigin() override { enginePlatform().setOriginHandler(previous_); }
  void handle(const origin::OriginRequest& request, std::shared_ptr<origin::OriginResponder> responder) override {
    auto path = origin::OriginServer::routePath(request.url);
    if (path && (*path == "proxy" || text::startsWith(*path, "favicon/"))) server_.handle(request, std::move(responder));
    else previous_->handle(request, std::move(responder));
  }

 private:
  origin::OriginHandler* previous_;
  origin::OriginServer server_;
};

// The routes answer from threads of their own; holding the main context makes their answers
// reach the engine through the main loop, as in the running program.
struct MainContextHold {
  MainContextHold() { g_main_context_acquire(nullptr); }
  ~MainContextHold() { g_main_context_release(nullptr); }
};

std::string picture(const std::string& name) {
  // The benchmark's pictures, in the source tree.
  const std::filesystem::path root = MIREVO_SOURCE_TREE;
  auto bytes = fs::readFile(root / "tools/bench-ai/pictures" / name);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes.value_or("");
}

// Stands in for the screening script on the page's side of the channel: once the page has
// loaded, it asks the host about each picture as the screening script does, in the
// browser's own script world, and writes each verdict where the test can read it.
const char* kAskingScript = R"((function () {
  if (window !== window.top || !window.ipc) return;
  const ids = { cat: 1, coffee: 2, woman: 3 };
  const asks = {};
  const ask = (id) => window.ipc.postMessage(JSON.stringify({ kind: 'ext', id, msg: asks[id] }));
  // A picture that waited too long in a busy engine's queue is answered "busy" and asked
  // again, as the screening script does; so is one whose judging failed on a machine so busy
  // that a wait inside ran out (the test below still finds whether the copy was used).
  let retries = 20;
  window.__vxReply = function (id, res) {
    const again = res && (res.verdict === 'busy' || res.verdict === 'error');
    if (again && retries-- > 0) { setTimeout(() => ask(id), 500); return; }
    document.documentElement.setAttribute('data-verdict-' + id, res && res.verdict ? res.verdict : 'none');
  };
  addEventListener('load', function () {
    for (const img of document.images) {
      asks[ids[img.id]] = { type: 'orvex:classify',
        url: img.src, cacheId: img.src, noCache: false, mode: 'porda', sensitivity: 'med', cover: 'body',
        hide: null, urgent: true, video: false };
      ask(ids[img.id]);
    }
  });
})();)";

TEST(AiViewOnEngine, APagesPicturesAreJudgedByTheRealModelsFromTheirCopies) {
  MainContextHold hold;
  auto& proxy = testProxy();
  proxy.add("http://gallery.test/",
            "<!doctype html><title>Gallery</title>"
            "<img id=cat src='/chelsea.jpg' width=300 height=200>"
            "<img id=coffee src='/coffee.jpg' width=300 height=200>"
            "<img id=woman src='/people-astronaut.jpg' width=300 height=300>");
  proxy.add("http://gallery.test/chelsea.jpg", picture("chelsea.jpg"), "image/jpeg");
  proxy.add("http://gallery.test/coffee.jpg", picture("coffee.jpg"), "image/jpeg");
  proxy.add("http://gallery.test/people-astronaut.jpg", picture("people-astronaut.jpg"), "image/jpeg");
  proxy.clearLog();

  mirevo::testing::TempDir data;
  host::Options o;
  o.dataDir = data.path();
  auto record = settings::recordFromText(std::nullopt);
  record.update({{"warnInsecure", false}});  // the test proxy speaks no TLS
  o.settings.emplace(data.path(), record);
  o.addresses = {"http://gallery.test/"};
  o.scripts.pageScripts = {kAskingScript};
  o.scripts.internalPageScripts = {assets::text("inject/internal.js")};
  o.tickThread = false;
  o.exit = [] {};
  o.proxyUrl = proxy.proxyUrl();
  host::Browser browser(enginePlatform(), platform::threadUrlParser(), std::move(o));
  RoutesOrigin origin(&browser.networkRoutes());
  browser.start();
  const platform::ViewId tab = browser.current()->tabs.at(0).view;

  const std::string verdicts =
      "[1, 2, 3].map((id) => document.documentElement.getAttribute('data-verdict-' + id) || '').join(' ')";
  const auto judged = [&] {
    const std::string v = evaluate(tab, verdicts);
    return v.size() > 2 && v.find("  ") == std::string::npos && v[1] != ' ' && v[v.size() - 2] != ' ';
  };
  // The models load and judge on a shared machine without a GPU: minutes, not seconds.
  const bool done = spinUntil(judged, 300000);
  const auto figures = browser.snapshot(*browser.current())["ai"];
  std::printf("[ figures  ] verdicts %s; relay %s\n", evaluate(tab, verdicts).c_str(), figures.dump().c_str());
  ASSERT_TRUE(done) << evaluate(tab, verdicts);

  // The cat and the coffee are safe; the woman is covered, whole or in a redrawn copy.
  const std::string v = evaluate(tab, verdicts);
  EXPECT_TRUE(v == "\"safe safe regions\"" || v == "\"safe safe unsafe\"") << v;
  EXPECT_TRUE(figures["ready"].get<bool>());
  EXPECT_EQ(figures["busy"].get<std::uint64_t>(), 0u);
  EXPECT_GE(figures["done"].get<std::uint64_t>(), 4u) << "three verdicts and the warm-up";
  // The AI view read the pictures from the tab's copies: the site saw each picture once.
  for (const char* name : {"chelsea.jpg", "coffee.jpg", "people-astronaut.jpg"}) {
    EXPECT_EQ(proxy.requestsFor(std::string("http://gallery.test/") + name).size(), 1u) << name;
  }
  for (const auto* w : browser.windows()) enginePlatform().destroyWindow(w->id);
}

}  // namespace
