#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/assets/asset_tree.h"
#include "core/origin/origin_server.h"

using namespace mirevo::origin;

namespace {

class Capture final : public OriginResponder {
 public:
  void respond(OriginResponse r) override { response = std::move(r); ++calls; }
  OriginResponse response;
  int calls = 0;
};

struct RecordingRoutes final : NetworkRoutes {
  void siteIcon(std::string rest, bool internalReferer, std::shared_ptr<OriginResponder>) override {
    icon = rest;
    referer = internalReferer;
  }
  void imageProxy(std::optional<std::string> address, int waitMs, std::shared_ptr<OriginResponder>) override {
    proxied = address.value_or("<none>");
    wait = waitMs;
  }
  std::string icon, proxied;
  bool referer = false;
  int wait = 0;
};

OriginResponse serve(OriginServer& server, const std::string& url, bool routeFlag = false,
                     std::vector<std::pair<std::string, std::string>> headers = {}) {
  auto capture = std::make_shared<Capture>();
  server.handle(OriginRequest{url, std::move(headers), routeFlag}, capture);
  EXPECT_LE(capture->calls, 1);
  return capture->response;
}

class OriginServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("origin-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "models" / "nudenet");
    std::ofstream(dir / "models" / "nudenet" / "model.json") << "{\"ok\":1}";
    std::ofstream(dir / "secret.json") << "secret";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

}  // namespace

TEST_F(OriginServerTest, BareOriginServesTheNewTabPage) {
  OriginServer server(dir, nullptr);
  const auto newtab = mirevo::assets::bytes("pages/newtab.html");
  ASSERT_TRUE(newtab);
  for (const char* url : {"mirevo://localhost", "mirevo://localhost/", "mirevo://localhost//"}) {
    auto r = serve(server, url);
    EXPECT_EQ(r.status, 200) << url;
    EXPECT_EQ(r.body(), *newtab) << url;
  }
}

TEST_F(OriginServerTest, HeadersFollowTheContentType) {
  OriginServer server(dir, nullptr);
  auto html = serve(server, "mirevo://localhost/pages/newtab.html?u=x#frag");
  EXPECT_EQ(html.status, 200);
  EXPECT_EQ(html.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(html.header("Cache-Control"), "no-cache");
  EXPECT_EQ(html.header("Content-Security-Policy"), "frame-ancestors 'self'; img-src 'self' data: blob:");
  EXPECT_EQ(html.header("X-Frame-Options"), "SAMEORIGIN");

  auto css = serve(server, "mirevo://localhost/fonts/figtree/400.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.header("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(css.header("X-Frame-Options"), "");
  EXPECT_EQ(css.headers.size(), 2u);
}

TEST_F(OriginServerTest, MissingFilesDirectoriesAndForeignHostsAre404) {
  OriginServer server(dir, nullptr);
  for (const char* url : {"mirevo://localhost/ui", "mirevo://localhost/pages/", "mirevo://localhost/nope.html",
                          "mirevo://localhost.evil/pages/newtab.html", "mirevo://other/pages/newtab.html",
                          "mirevo://localhost/%70ages/newtab.html"}) {
    auto r = serve(server, url);
    EXPECT_EQ(r.status, 404) << url;
    EXPECT_EQ(r.body(), "Not found") << url;
    EXPECT_EQ(r.header("Content-Type"), "text/plain") << url;
    EXPECT_EQ(r.header("Cache-Control"), "no-cache") << url;
  }
}

TEST(ContentType, ByExactExtension) {
  struct Case { const char* path; const char* type; } cases[] = {
      {"a/b.html", "text/html; charset=utf-8"}, {"x.mjs", "text/javascript; charset=utf-8"},
      {"x.json", "application/json"},           {"x.woff2", "font/woff2"},
      {"x.PNG", "application/octet-stream"},   {"x.tar.wasm", "application/wasm"},
      {"group1-shard1of1", "application/octet-stream"}, {"png", "image/png"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.path), c.type) << c.path;
}

TEST_F(OriginServerTest, ModelFilesOnlyForTheAiViewAndOnlyInsideModels) {
  OriginServer server(dir, nullptr);
  auto ok = serve(server, "mirevo://localhost/ext-models/nudenet/model.json", true);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body(), "{\"ok\":1}");
  EXPECT_EQ(ok.header("Content-Type"), "application/json");
  // A tab asks the tree, which holds no such file.
  EXPECT_EQ(serve(server, "mirevo://localhost/ext-models/nudenet/model.json", false).status, 404);
  for (const char* name : {"../secret.json", "nudenet/../../secret.json", "%2e%2e/secret.json", "/etc/passwd",
                           "a\\b", "x y.json", "", "nudenet/missing.bin"}) {
    EXPECT_EQ(serve(server, std::string("mirevo://localhost/ext-models/") + name, true).status, 404) << name;
  }
}

TEST_F(OriginServerTest, NetworkRoutesAreHandedOver) {
  RecordingRoutes routes;
  OriginServer server(dir, &routes);
  serve(server, "mirevo://localhost/favicon/example.com", false, {{"Referer", "mirevo://localhost/pages/newtab.html"}});
  EXPECT_EQ(routes.icon, "example.com");
  EXPECT_TRUE(routes.referer);
  serve(server, "mirevo://localhost/favicon/a.test", false, {{"referer", "https://evil.test/"}});
  EXPECT_FALSE(routes.referer);

  serve(server, "mirevo://localhost/proxy?u=https%3A%2F%2Fi.test%2Fa.png&u=second", true);
  EXPECT_EQ(routes.proxied, "https://i.test/a.png");
  EXPECT_EQ(routes.wait, 400);
  serve(server, "mirevo://localhost/proxy?w&x=1", true);
  EXPECT_EQ(routes.proxied, "<none>");
  EXPECT_EQ(routes.wait, 8000);

  // Without the route flag the proxy is just a missing file.
  routes.proxied.clear();
  EXPECT_EQ(serve(server, "mirevo://localhost/proxy?u=x", false).status, 404);
  EXPECT_EQ(routes.proxied, "");
}

TEST_F(OriginServerTest, NetworkRoutesWithoutOwnerAre404) {
  OriginServer server(dir, nullptr);
  EXPECT_EQ(serve(server, "mirevo://localhost/favicon/example.com").status, 404);
  EXPECT_EQ(serve(server, "mirevo://localhost/proxy?u=x", true).status, 404);
}
