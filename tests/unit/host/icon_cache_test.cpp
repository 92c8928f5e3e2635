// The site-icon cache: filled from pages' reports and from the browser's own pages through
// the icon route, each site tried once per run, refused hosts never contacted; and in the
// browser, a page's icon reaching its tab from the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "common/temp_dir.h"
#include "core/fs/files.h"
#include "host/icon_cache.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "unit/host/host_fixture.h"

namespace mirevo::host::testing {
namespace {

using imgcache::IconReply;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "icon";

IconReply body(std::string bytes) {
  IconReply r;
  r.kind = IconReply::Kind::Body;
  r.status = 200;
  r.body = std::move(bytes);
  return r;
}

IconReply redirect(std::string location) {
  IconReply r;
  r.kind = IconReply::Kind::Redirect;
  r.status = 301;
  r.location = std::move(location);
  return r;
}

// Network replies by address, and every address asked for (any thread).
struct FakeNetwork {
  std::mutex mutex;
  std::map<std::string, IconReply> replies;
  std::vector<std::string> asked;
  std::vector<std::string> proxies;

  imgcache::IconFetch fetch() {
    return [this](const imgcache::IconRequest& request, const std::atomic<bool>&) {
      std::lock_guard lock(mutex);
      asked.push_back(request.url);
      proxies.push_back(request.proxy);
      auto it = replies.find(request.url);
      return it == replies.end() ? IconReply{} : it->second;
    };
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex);
    return asked;
  }
};

class Capture final : public origin::OriginResponder {
 public:
  void respond(origin::OriginResponse r) override {
    std::lock_guard lock(mutex_);
    response_ = std::move(r);
    ++calls_;
  }
  std::optional<origin::OriginResponse> response() {
    std::lock_guard lock(mutex_);
    return response_;
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::optional<origin::OriginResponse> response_;
  int calls_ = 0;
};

class IconCacheTest : public ::testing::Test {
 protected:
  mirevo::testing::TempDir dir;
  FakeNetwork net;
  std::set<std::string> refused;  // addresses the protection refuses
  std::vector<std::string> blockChecks;
  std::vector<std::string> stored;
  std::mutex tasksMutex;
  std::deque<std::function<void()>> tasks;
  std::unique_ptr<IconCache> cache;

  void make(bool readOnly = false) {
    IconCache::Wiring w;
    w.dataDir = dir.path();
    w.readOnly = readOnly;
    w.proxy = "http://proxy.test:3128";
    w.blocked = [this](const std::string& address) {
      blockChecks.push_back(address);
      return refused.count(address) != 0;
    };
    w.post = [this](std::function<void()> task) {
      std::lock_guard lock(tasksMutex);
      tasks.push_back(std::move(task));
      return true;
    };
    w.stored = [this](const std::string& host) { stored.push_back(host); };
    w.fetch = net.fetch();
    cache = std::make_unique<IconCache>(platform::threadUrlParser(), std::move(w));
  }
  void SetUp() override { make(); }

  // Lets the downloads finish, running what they post on "the main thread" (this one).
  void settle() {
    for (;;) {
      cache->waitIdle();
      std::deque<std::function<void()>> now;
      {
        std::lock_guard lock(tasksMutex);
        now.swap(tasks);
      }
      if (now.empty()) return;
      for (auto& t : now) t();
    }
  }
  origin::OriginResponse route(const std::string& rest, bool internal) {
    auto capture = std::make_shared<Capture>();
    cache->answerRoute(rest, internal, capture);
    settle();
    EXPECT_EQ(capture->calls(), 1) << rest;
    return capture->response().value_or(origin::OriginResponse{});
  }
  std::optional<std::string> file(const std::string& host) { return fs::readFile(dir / ("favicons/" + host)); }
};

TEST_F(IconCacheTest, APageReportFillsTheCacheOncePerSite) {
  net.replies["https://cdn.test/i.png"] = body(kPng);
  EXPECT_EQ(cache->shownIcon("https://cdn.test/i.png", "www.site.test"), "");
  cache->pageReportedIcon("https://www.Site.test/page", "https://cdn.test/i.png");
  settle();
  EXPECT_EQ(net.requests(), std::vector<std::string>{"https://cdn.test/i.png"});
  EXPECT_EQ(net.proxies.front(), "http://proxy.test:3128");
  EXPECT_EQ(file("site.test"), kPng);  // the bytes exactly as downloaded, under the plain host
  EXPECT_EQ(stored, std::vector<std::string>{"site.test"});
  EXPECT_EQ(cache->shownIcon("https://cdn.test/i.png", "www.site.test"), "mirevo://localhost/favicon/site.test");
  EXPECT_EQ(cache->shownIcon("https://other.test/x.ico", "SITE.test."), "mirevo://localhost/favicon/site.test");

  // Another report for the same site asks nobody.
  cache->pageReportedIcon("https://site.test/other", "https://cdn.test/j.png");
  settle();
  EXPECT_EQ(net.requests().size(), 1u);
}

TEST_F(IconCacheTest, WhatAPageReportNeverDownloads) {
  refused.insert("https://blocked.test/i.png");
  dir.write("favicons/cached.test", kPng);
  struct Case {
    const char* page;
    const char* icon;
  };
  const Case cases[] = {
      {"https://a.test/", "data:image/png;base64,AAAA"},  // not a web address
      {"https://b.test/", "ftp://b.test/i.png"},
      {"http://localhost:8000/", "http://localhost:8000/i.png"},  // no icon file for such a host
      {"http://192.168.1.1/", "http://192.168.1.1/i.png"},
      {"https://c.test/", "https://blocked.test/i.png"},  // the icon's host is refused
      {"https://cached.test/", "https://cached.test/new.png"},  // a cached icon is never refreshed
  };
  for (const auto& c : cases) cache->pageReportedIcon(c.page, c.icon);
  settle();
  EXPECT_TRUE(net.requests().empty());
  EXPECT_EQ(file("cached.test"), kPng);

  // Nothing is written in a run that may not write.
  make(true);
  net.replies["https://d.test/i.png"] = body(kPng);
  cache->pageReportedIcon("https://d.test/", "https://d.test/i.png");
  settle();
  EXPECT_TRUE(net.requests().empty());
  EXPECT_FALSE(file("d.test"));
}

TEST_F(IconCacheTest, AFailedSiteIsNotTriedAgainInTheSameRun) {
  const std::pair<const char*, IconReply> failures[] = {
      {"https://html.test/favicon.ico", body("<!doctype html><title>Not found</title>")},
      {"https://big.test/favicon.ico", body(kPng + std::string(500 * 1024, 'x'))},
      {"https://down.test/favicon.ico", IconReply{}},
  };
  for (const auto& [url, reply] : failures) net.replies[url] = reply;
  for (const char* host : {"html.test", "big.test", "down.test"}) {
    cache->pageReportedIcon(std::string("https://") + host + "/", std::string("https://") + host + "/favicon.ico");
    settle();
    EXPECT_FALSE(file(host)) << host;
    EXPECT_TRUE(cache->attempted(host));
    // Neither a second report nor the browser's own page asks again.
    cache->pageReportedIcon(std::string("https://") + host + "/", std::string("https://") + host + "/favicon.ico");
    EXPECT_EQ(route(host, true).status, 404);
  }
  EXPECT_EQ(net.requests().size(), 3u);
  EXPECT_TRUE(stored.empty());
}

TEST_F(IconCacheTest, TheRouteServesCachedIconsAndAsksOnlyForTheBrowsersOwnPages) {
  const std::string svg = "\n\n<svg xmlns='http://www.w3.org/2000/svg'></svg>";
  dir.write("favicons/cached.test", svg);
  auto r = route("WWW.Cached.test.", false);  // any page may read what is cached
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "image/svg+xml");
  EXPECT_EQ(r.header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.body(), svg);

  // A web page never makes the browser download anything.
  net.replies["https://new.test/favicon.ico"] = body(kPng);
  r = route("new.test", false);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_EQ(r.body(), "");
  EXPECT_TRUE(net.requests().empty());
  EXPECT_FALSE(cache->attempted("new.test"));

  // The browser's own page does, once.
  r = route("new.test", true);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "image/png");
  EXPECT_EQ(r.body(), kPng);
  EXPECT_EQ(file("new.test"), kPng);
  EXPECT_EQ(net.requests(), std::vector<std::string>{"https://new.test/favicon.ico"});
  EXPECT_EQ(route("new.test", true).status, 200);  // from the file now
  EXPECT_EQ(net.requests().size(), 1u);

  // Hosts that name no icon file, and refused hosts, are never asked.
  refused.insert("https://blocked.test/favicon.ico");
  for (const char* rest : {"localhost", "10.0.0.1", "a/../../b.test", "blocked.test", ""}) {
    EXPECT_EQ(route(rest, true).status, 404) << rest;
  }
  EXPECT_EQ(net.requests().size(), 1u);
}

TEST_F(IconCacheTest, RedirectsAreFollowedOnlyToAllowedHostsAndNotForever) {
  net.replies["https://apex.test/favicon.ico"] = redirect("https://www.apex.test/favicon.ico");
  net.replies["https://www.apex.test/favicon.ico"] = redirect("/static/icon.png");
  net.replies["https://www.apex.test/static/icon.png"] = body(kPng);
  EXPECT_EQ(route("apex.test", true).status, 200);
  EXPECT_EQ(file("apex.test"), kPng);
  EXPECT_EQ(blockChecks.back(), "https://www.apex.test/static/icon.png");  // each hop was checked

  // A redirect to a refused host goes no further.
  net.replies["https://shady.test/favicon.ico"] = redirect("https://blocked.test/i.ico");
  refused.insert("https://blocked.test/i.ico");
  EXPECT_EQ(route("shady.test", true).status, 404);

  // Nor does a redirect to something that is no web address.
  net.replies["https://odd.test/favicon.ico"] = redirect("file:///etc/passwd");
  EXPECT_EQ(route("odd.test", true).status, 404);

  // Five redirects are followed, a sixth is not.
  for (int i = 0; i < 6; ++i) {
    net.replies["https://loop.test/" + std::to_string(i)] = redirect("/" + std::to_string(i + 1));
  }
  net.replies["https://loop.test/favicon.ico"] = redirect("/0");
  net.replies["https://loop.test/6"] = body(kPng);
  net.asked.clear();
  EXPECT_EQ(route("loop.test", true).status, 404);
  EXPECT_EQ(net.requests().size(), 6u);
  for (const auto& url : net.requests()) EXPECT_NE(url, "https://loop.test/6");
  EXPECT_FALSE(file("loop.test"));
  for (const auto& url : net.requests()) {
    EXPECT_TRUE(url.find("blocked.test") == std::string::npos && url.find("file:") == std::string::npos) << url;
  }
}

TEST_F(IconCacheTest, WhatTheChromeIsGivenToShow) {
  dir.write("favicons/cached.test", kPng);
  struct Case {
    const char* reported;
    const char* host;
    const char* shown;
  };
  const Case cases[] = {
      {"data:image/png;base64,AA", "a.test", "data:image/png;base64,AA"},
      {"https://cached.test/f.ico", "cached.test", "mirevo://localhost/favicon/cached.test"},
      {"https://cached.test/f.ico", "uncached.test", ""},  // never straight from the web
      {"", "cached.test", ""},
      {"blob:https://cached.test/1", "cached.test", ""},
      {"https://x.test/f.ico", "127.0.0.1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cache->shownIcon(c.reported, c.host), c.shown) << c.reported;
}

// --- In the browser ---

class BrowserIconTest : public HostTest {
 protected:
  FakeNetwork net;
  // The browser's download threads use `net`: they end before it goes.
  void TearDown() override { browser.reset(); }

  // HostTest::start with the fake network behind the icon downloads.
  void startWithIcons(std::vector<std::string> addresses, const json& settings = json::object()) {
    Options o;
    o.dataDir = dir.path();
    o.addresses = std::move(addresses);
    settings::Record record = settings::defaults();
    for (const auto& [k, v] : settings.items()) record[k] = v;
    o.settings.emplace(dir.path(), record);
    o.clock = [this] { return clock; };
    o.tickThread = false;
    o.exit = [this] { exited = true; };
    o.engineVersion = "2.50-test";
    o.iconFetch = net.fetch();
    browser = std::make_unique<Browser>(fake, platform::threadUrlParser(), std::move(o));
    browser->start();
    fake.runPending();
    send({{"cmd", "overlay"}, {"open", false}});
  }
  // Runs the main thread's tasks until `done` holds (downloads run on threads of their own).
  bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      fake.runPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fake.runPending();
    return done();
  }
  void meta(TabId id, const std::string& origin, const std::string& icon) {
    event(fromPageScript(id, origin, json({{"kind", "meta"}, {"url", "ignored"}, {"favicon", icon}}).dump()));
  }
};

TEST_F(BrowserIconTest, APagesIconAppearsInItsTabFromTheCache) {
  net.replies["https://site.test/icon.png"] = body(kPng);
  startWithIcons({"https://site.test/"});
  const TabId id = win().active;
  viewOf(id).url = "https://site.test/";
  event(ev::PageLoad{id, false, "https://site.test/"});
  EXPECT_EQ(lastSnapshot(win())["tabs"][0]["favicon"], "");
  meta(id, "https://site.test", "https://site.test/icon.png");
  ASSERT_TRUE(eventually([&] { return lastSnapshot(win())["tabs"][0]["favicon"] != ""; }));
  EXPECT_EQ(lastSnapshot(win())["tabs"][0]["favicon"], "mirevo://localhost/favicon/site.test");
  EXPECT_EQ(tab(id).favicon, "https://site.test/icon.png");

  // The chrome reads it through the route, which answers from the file.
  auto capture = std::make_shared<Capture>();
  browser->networkRoutes().siteIcon("site.test", true, capture);
  ASSERT_TRUE(eventually([&] { return capture->calls() == 1; }));
  EXPECT_EQ(capture->response()->status, 200);
  EXPECT_EQ(capture->response()->body(), kPng);
  EXPECT_EQ(net.requests().size(), 1u);
}

TEST_F(BrowserIconTest, PrivateTabsInternalPagesAndBlockedHostsFetchNothing) {
  net.replies["https://site.test/icon.png"] = body(kPng);
  startWithIcons({"https://site.test/"}, {{"customBlock", json::array({"blocked.test"})}});
  const TabId id = win().active;
  viewOf(id).url = "https://site.test/";
  meta(id, "https://site.test", "https://blocked.test/icon.png");

  send({{"cmd", "privateTab"}});
  const TabId priv = win().active;
  ASSERT_NE(priv, id);
  viewOf(priv).url = "https://site.test/";
  meta(priv, "https://site.test", "https://site.test/icon.png");

  const TabId internal = newTab("mirevo://localhost/pages/settings.html");
  viewOf(internal).url = "mirevo://localhost/pages/settings.html";
  meta(internal, "mirevo://localhost", "https://site.test/icon.png");

  // The browser's own page asking for a blocked site's icon gets no download either.
  auto capture = std::make_shared<Capture>();
  browser->networkRoutes().siteIcon("blocked.test", true, capture);
  ASSERT_TRUE(eventually([&] { return capture->calls() == 1; }));
  EXPECT_EQ(capture->response()->status, 404);

  // An ordinary report afterwards is the only download there is.
  net.replies["https://other.test/i.png"] = body(kPng);
  const TabId web = newTab("https://other.test/");
  viewOf(web).url = "https://other.test/";
  meta(web, "https://other.test", "https://other.test/i.png");
  ASSERT_TRUE(eventually([&] { return fs::readFile(dir / "favicons/other.test").has_value(); }));
  EXPECT_EQ(net.requests(), std::vector<std::string>{"https://other.test/i.png"});
  EXPECT_FALSE(fs::readFile(dir / "favicons/site.test"));
}

}  // namespace
}  // namespace mirevo::host::testing
