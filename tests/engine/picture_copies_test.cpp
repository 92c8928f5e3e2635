// Picture copies and site icons on the real engine: what a tab shows is copied from the
// engine's own responses, the AI view reads the copies through the image proxy, and a page's
// icon reaches its tab in the chrome from the icon cache.
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "core/assets/asset_tree.h"
#include "core/fs/files.h"
#include "core/imgcache/copy_store.h"
#include "core/imgcache/icon_download.h"
#include "core/inject/page_script.h"
#include "core/origin/internal_origin.h"
#include "core/origin/origin_server.h"
#include "core/settings/settings_store.h"
#include "core/text/utf8.h"
#include "core/webproc/channel.h"
#include "engine_harness.h"
#include "host/browser.h"
#include "host/image_routes.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// Two 2x2 pictures, red and blue.
const std::string kRed(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00\x00"
    "\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03"
    "\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);
const std::string kBlue(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00\x00"
    "\x00\xfd\xd4\x9a\x73\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63\x60\x60\xf8\x0f\x46\x60\x0a\x00\x17\xf6\x03\xfd"
    "\x7e\xeb\x37\xf3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    72);

// The routes answer from threads of their own; holding the main context here makes their
// answers reach the engine through the main loop, as they do in the running program.
struct MainContextHold {
  MainContextHold() { g_main_context_acquire(nullptr); }
  ~MainContextHold() { g_main_context_release(nullptr); }
};

// The internal origin with the site-icon and image-proxy routes of `routes`; everything
// else is answered as the harness answers it.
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

struct SinkHold {
  explicit SinkHold(platform::ResponseSink* sink) : previous(enginePlatform().responseSink()) {
    enginePlatform().setResponseSink(sink);
  }
  ~SinkHold() { enginePlatform().setResponseSink(previous); }
  platform::ResponseSink* previous;
};

struct Views : platform::ViewObserver, platform::WindowObserver {
  Views() { window = enginePlatform().createWindow(platform::WindowSpec{}, this); }
  ~Views() override { enginePlatform().destroyWindow(window); }
  platform::ViewId open(platform::ViewRole role, const std::string& url) {
    platform::ViewSpec spec;
    spec.role = role;
    spec.window = window;
    spec.url = url;
    spec.bounds = {0, 0, 800, 600};
    std::string error;
    const platform::ViewId v = enginePlatform().createView(spec, this, &error);
    EXPECT_NE(v, 0u) << error;
    return v;
  }
  platform::WindowId window = 0;
};

const char* kPage =
    "<!doctype html><title>Pictures</title>"
    "<img src='/red.png'><img src='/r1'><img src='/logo.svg'>";

void servePictures() {
  // The test proxy speaks no TLS: plain HTTP pages are shown as they are.
  auto record = settings::recordFromText(std::nullopt);
  record.update({{"warnInsecure", false}});
  enginePlatform().publishState(webproc::kStateSettings, record.dump());
  auto& proxy = testProxy();
  proxy.add("http://pics.test/page.html", kPage);
  proxy.add("http://pics.test/red.png", kRed, "image/png");
  proxy.addRedirect("http://pics.test/r1", "/r2");
  proxy.addRedirect("http://pics.test/r2", "http://cdn.pics.test/blue.png");
  proxy.add("http://cdn.pics.test/blue.png", kBlue, "image/png");
  proxy.add("http://pics.test/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml");
  proxy.add("http://pics.test/later.png", kBlue, "image/png");
}

TEST(PictureCopiesOnEngine, WhatATabShowsIsCopiedFromTheEnginesOwnResponses) {
  servePictures();
  imgcache::CopyStore store(platform::canonicalUrlParser());
  SinkHold sink(&store);
  Views views;
  views.open(platform::ViewRole::Tab, "http://pics.test/page.html");
  ASSERT_TRUE(spinUntil([&] {
    return store.find("http://pics.test/red.png").state == imgcache::CopyStore::State::Stored &&
           store.redirectCount() >= 2 && !store.isPending("http://cdn.pics.test/blue.png");
  }));
  const auto red = store.find("http://pics.test/red.png");
  EXPECT_EQ(red.copy.contentType, "image/png");
  EXPECT_EQ(red.copy.bytes.view(), kRed);
  // Both redirects are known, so a copy of the picture would be found from the page's address.
  EXPECT_EQ(store.find("http://pics.test/r1").address, "http://cdn.pics.test/blue.png");
  EXPECT_EQ(store.find("http://pics.test/logo.svg").state, imgcache::CopyStore::State::Missing);
  EXPECT_EQ(store.find("http://pics.test/page.html").state, imgcache::CopyStore::State::Missing);

  // A view nobody watches leaves no copies.
  Views other;
  other.open(platform::ViewRole::Chrome, "http://pics.test/later.png");
  spinFor(1500);
  EXPECT_EQ(store.find("http://pics.test/later.png").state, imgcache::CopyStore::State::Missing);
}

TEST(PictureCopiesOnEngine, TheAiViewReadsCopiesThroughTheImageProxy) {
  MainContextHold hold;
  servePictures();
  testProxy().clearLog();
  host::IconCache::Wiring wiring;
  wiring.dataDir = std::filesystem::temp_directory_path() / "mirevo-engine-no-icons";
  wiring.readOnly = true;
  host::IconCache icons(platform::threadUrlParser(), std::move(wiring));
  // Names of the test proxy resolve to what the test says: the public pictures site, and a
  // router on the local network.
  imgcache::Resolver resolve = [](const std::string& host, const std::atomic<bool>&)
      -> std::optional<std::vector<imgcache::IpAddress>> {
    if (host == "pics.test" || host == "cdn.pics.test") return std::vector{*imgcache::IpAddress::parse("93.184.216.34")};
    if (host == "router.test") return std::vector{*imgcache::IpAddress::parse("192.168.1.5")};
    return imgcache::resolveHost(host, std::atomic<bool>{false});
  };
  host::ImageRoutes routes(icons, platform::threadUrlParser(), {}, resolve);
  RoutesOrigin origin(&routes);
  SinkHold sink(&routes.copies());

  Views views;
  views.open(platform::ViewRole::Tab, "http://pics.test/page.html");
  ASSERT_TRUE(spinUntil([&] {
    return routes.copies().find("http://pics.test/red.png").state == imgcache::CopyStore::State::Stored;
  }));

  addInternalPage("test/ai-proxy.html", R"(<!doctype html><script>
    window.results = {};
    async function read(name, u, w) {
      const r = await fetch('/proxy?u=' + encodeURIComponent(u) + (w ? '&w=1' : ''), {cache: 'no-store'});
      const bytes = new Uint8Array(await r.arrayBuffer());
      results[name] = r.status + ' ' + r.headers.get('content-type') + ' ' + bytes.length;
    }
    (async () => {
      await read('copy', 'http://pics.test/red.png');
      await read('none', 'http://pics.test/later.png');
      // No copy yet of an ordinary public picture: the AI view loads it itself, as a picture,
      // and asks again, waiting for the copy.
      await new Promise((done) => { const i = new Image(); i.onload = i.onerror = done; i.src = 'http://pics.test/later.png'; });
      await read('loaded', 'http://pics.test/later.png', true);
      await read('router', 'http://router.test/admin.png');
      await read('local', 'http://localhost:9/x.png');
      await read('ftp', 'ftp://pics.test/red.png');
      results.done = true;
    })();
  </script>)");
  const platform::ViewId ai = views.open(platform::ViewRole::Ai, "");
  enginePlatform().watchResponses(ai);
  enginePlatform().loadUrl(ai, std::string(origin::kInternalPrefix) + "test/ai-proxy.html");
  ASSERT_TRUE(spinUntil([&] { return evaluate(ai, "window.results && results.done === true") == "true"; }, 30000));
  EXPECT_EQ(evaluate(ai, "results.copy"), "\"200 image/png 73\"");
  EXPECT_EQ(evaluate(ai, "results.none"), "\"404 text/plain 0\"");
  EXPECT_EQ(evaluate(ai, "results.loaded"), "\"200 image/png 72\"");
  EXPECT_EQ(evaluate(ai, "results.router"), "\"403 text/plain 0\"");
  EXPECT_EQ(evaluate(ai, "results.local"), "\"403 text/plain 0\"");
  EXPECT_EQ(evaluate(ai, "results.ftp"), "\"400 text/plain 0\"");
  // Nothing was loaded from the router on the page's behalf.
  EXPECT_FALSE(testProxy().sawHost("router.test"));
  routes.waitIdle();
}

TEST(PictureCopiesOnEngine, APagesIconReachesItsTabFromTheCache) {
  MainContextHold hold;
  testProxy().add("http://icons.test/",
                  "<!doctype html><title>Icons</title><link rel=icon href='/img/favicon-32.png'><p>site");
  testProxy().add("http://icons.test/img/favicon-32.png", kRed, "image/png");
  testProxy().clearLog();

  mirevo::testing::TempDir data;
  host::Options o;
  o.dataDir = data.path();
  auto record = settings::recordFromText(std::nullopt);
  // The test proxy speaks no TLS.
  record.update({{"warnInsecure", false}, {"customBlock", nlohmann::json::array({"blocked.test"})}});
  o.settings.emplace(data.path(), record);
  o.addresses = {"http://icons.test/"};
  o.scripts = inject::shippedTabScripts("");
  o.tickThread = false;
  o.aiView = false;
  o.exit = [] {};
  o.proxyUrl = testProxy().proxyUrl();
  host::Browser browser(enginePlatform(), platform::threadUrlParser(), std::move(o));
  RoutesOrigin origin(&browser.networkRoutes());
  browser.start();

  const platform::ViewId chrome = browser.current()->chrome;
  const std::string shownIcon =
      "(() => { const i = document.querySelector('.tab-icon.has-img img'); return i ? i.getAttribute('src') : ''; })()";
  EXPECT_TRUE(spinUntil([&] { return evaluate(chrome, shownIcon) == "\"mirevo://localhost/favicon/icons.test\""; },
                        30000))
      << evaluate(chrome, shownIcon);
  EXPECT_EQ(fs::readFile(data.path() / "favicons" / "icons.test"), kRed);
  const auto requests = testProxy().requestsFor("http://icons.test/img/favicon-32.png");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.at("user-agent"), imgcache::kIconUserAgent);
  EXPECT_EQ(requests[0].headers.at("accept"), "image/*");
  EXPECT_EQ(requests[0].headers.count("cookie"), 0u);

  // The browser's own pages may ask for the icon of a site not cached yet; never for a
  // blocked one.
  testProxy().clearLog();
  evaluate(chrome, "for (const h of ['fresh.test', 'blocked.test']) new Image().src = '/favicon/' + h; 1");
  EXPECT_TRUE(spinUntil([&] { return testProxy().sawHost("fresh.test"); }, 15000));
  spinFor(500);
  EXPECT_FALSE(testProxy().sawHost("blocked.test"));

  for (const auto* w : browser.windows()) enginePlatform().destroyWindow(w->id);
}

}  // namespace
