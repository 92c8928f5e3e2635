// The family DNS checker on the navigation path: what a navigation costs when the host's
// verdict is already known (it must add nothing measurable over the checker being off),
// reading one resolver answer, and how long a navigation waits on a resolver that never
// answers (the 2.5-second limit; run with --benchmark_filter=Silent to see it alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/dns/doh_answer.h"
#include "core/settings/settings_defaults.h"
#include "host/family_dns.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "common/doh_server.h"
#include "common/temp_dir.h"

namespace {

using namespace mirevo;

// A checker whose cache holds 4000 verdicts, one of them the host the navigations go to.
struct Checker {
  explicit Checker(const char* familyDns) {
    std::string hosts;
    for (int i = 0; i < 3999; ++i) hosts += "\"site" + std::to_string(i) + ".example\":[false,1699999999000],";
    hosts += R"("news.example":[false,1699999999000],"adult.example":[true,1699999999000])";
    dir.write("dns-cache.json", R"({"provider":"cloudflare","hosts":{)" + hosts + "}}");
    host::FamilyDns::Wiring w;
    w.dataDir = dir.path();
    w.clock = [] { return 1'700'000'000'000.0; };
    w.post = [](host::UserEvent) { return true; };
    w.resolveNavigation = [](platform::NavigationId, bool) {};
    w.lookup = [](const std::string&, const std::string&, const std::atomic<bool>&) { return dns::Outcome::Allowed; };
    dns = std::make_unique<host::FamilyDns>(platform::canonicalUrlParser(), std::move(w));
    settings::Record r = settings::defaults();
    r["familyDns"] = familyDns;
    dns->configure(r);
  }
  testing::TempDir dir;
  std::unique_ptr<host::FamilyDns> dns;
};

constexpr const char* kAddress = "https://www.news.example/2024/05/story.html?ref=front#comments";

void BM_NavigationCheckerOff(benchmark::State& state) {
  Checker c("off");
  platform::NavigationId id = 0;
  for (auto _ : state) benchmark::DoNotOptimize(c.dns->onNavigation(++id, kAddress));
}
BENCHMARK(BM_NavigationCheckerOff);

void BM_NavigationCachedVerdict(benchmark::State& state) {
  Checker c("cloudflare");
  platform::NavigationId id = 0;
  for (auto _ : state) {
    if (c.dns->onNavigation(++id, kAddress) != platform::NavigationVerdict::Allow) state.SkipWithError("not cached");
  }
}
BENCHMARK(BM_NavigationCachedVerdict);

void BM_ReadResolverAnswer(benchmark::State& state) {
  const std::string body =
      R"({"Status":0,"TC":false,"RD":true,"RA":true,"AD":false,"CD":false,"Question":[{"name":"adult.example",)"
      R"("type":1}],"Answer":[{"name":"adult.example","type":1,"TTL":60,"data":"0.0.0.0"}],)"
      R"("Comment":["EDE(17): Filtered"]})";
  for (auto _ : state) benchmark::DoNotOptimize(dns::readAnswer(body));
}
BENCHMARK(BM_ReadResolverAnswer);

// From the navigation's deferral to the result that releases it, with a resolver that
// accepts the connection and never answers.
void BM_HeldNavigationSilentResolver(benchmark::State& state) {
  testing::DohServer server;
  server.setMode(testing::DohServer::Mode::Silent);
  testing::TempDir dir;
  std::mutex m;
  std::condition_variable cv;
  bool reported = false;
  host::FamilyDns::Wiring w;
  w.dataDir = dir.path();
  w.clock = [] { return 1'700'000'000'000.0; };
  w.post = [&](host::UserEvent) {
    std::lock_guard lock(m);
    reported = true;
    cv.notify_all();
    return true;
  };
  w.resolveNavigation = [](platform::NavigationId, bool) {};
  host::FamilyDns checker(platform::canonicalUrlParser(), std::move(w));
  settings::Record r = settings::defaults();
  r["familyDnsCloudflareUrl"] = server.endpoint();
  checker.configure(r);
  for (auto _ : state) {
    reported = false;
    checker.onNavigation(1, "https://slow.example/");
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return reported; });
  }
}
BENCHMARK(BM_HeldNavigationSilentResolver)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
