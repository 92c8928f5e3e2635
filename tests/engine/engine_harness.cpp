#include "engine_harness.h"

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "core/assets/asset_tree.h"
#include "core/origin/origin_server.h"
#include "core/settings/settings_store.h"
#include "core/webproc/channel.h"
#include "test_proxy.h"

namespace mirevo::test {

namespace {

class TestOrigin final : public origin::OriginHandler {
 public:
  TestOrigin() : server_(std::filesystem::temp_directory_path(), nullptr) {}
  void handle(const origin::OriginRequest& request, std::shared_ptr<origin::OriginResponder> responder) override {
    auto path = origin::OriginServer::routePath(request.url);
    {
      std::lock_guard lock(mutex_);
      if (path) {
        auto it = pages_.find(*path);
        if (it != pages_.end()) {
          origin::OriginResponse r;
          r.headers = {{"Content-Type", it->second.first}, {"Cache-Control", "no-cache"}};
          r.ownedBody = it->second.second;
          responder->respond(std::move(r));
          return;
        }
      }
    }
    server_.handle(request, std::move(responder));
  }
  void add(const std::string& path, const std::string& body, const std::string& type) {
    std::lock_guard lock(mutex_);
    pages_[path] = {type, body};
  }

 private:
  origin::OriginServer server_;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
};

TestOrigin& testOrigin() {
  static TestOrigin origin;
  return origin;
}

}  // namespace

platform::WebKitPlatform& enginePlatform() {
  static platform::WebKitPlatform* p = [] {
    auto* platform = new platform::WebKitPlatform();
    platform::EnvironmentSpec spec;
    spec.extensionDir = MIREVO_WEBEXT_DIR;
    spec.ephemeral = true;
    // Every request goes through the logging proxy, as a real site's would go to the network.
    spec.proxyUrl = testProxy().proxyUrl();
    std::string error;
    if (!platform->prepareEnvironment(spec, &error)) throw std::runtime_error(error);
    platform->setOriginHandler(&testOrigin());
    // Web processes hold back every page until they know the protection state; tests that
    // run without the host give them the shipped lists and the default settings.
    platform->publishState(webproc::kStateRules,
                           nlohmann::json{{"base", assets::text("data/blocklists.json")},
                                          {"extra", assets::text("data/blocklists-extra.json")}}
                               .dump());
    platform->publishState(webproc::kStateSettings, settings::recordFromText(std::nullopt).dump());
    return platform;
  }();
  return *p;
}

void addInternalPage(const std::string& path, const std::string& body, const std::string& type) {
  testOrigin().add(path, body, type);
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

void spinFor(int ms) {
  spinUntil([] { return false; }, ms);
}

std::string evaluate(platform::ViewId view, const std::string& script, int timeoutMs) {
  bool finished = false;
  std::string out;
  enginePlatform().runScript(view, script, [&](std::optional<std::string> r) {
    out = r.value_or("");
    finished = true;
  });
  spinUntil([&] { return finished; }, timeoutMs);
  return out;
}

}  // namespace mirevo::test
