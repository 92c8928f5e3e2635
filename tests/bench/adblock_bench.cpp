// The ad check runs in the web process for every sub-resource request of every page, and every
// new web process builds the ad rules from the host's text before its first request. Both are
// measured with the shipped rules and with 100 000 synthetic hosts and 10 000 synthetic paths
// added. The per-request benchmarks time each request on its own and report the median (p50)
// and the 99th percentile (p99) in nanoseconds; `timer_ns` is what one pair of clock reads
// costs, and is included in both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>

#include "core/adblock/ad_check.h"
#include "core/adblock/request_kind.h"
#include "core/filter/host_names.h"
#include "core/filter/rule_lists.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace {
using namespace mirevo;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSyntheticHosts = 100'000;
constexpr std::size_t kSyntheticPaths = 10'000;
constexpr std::size_t kRequests = 4096;

std::string randomLabel(std::mt19937& rng, int from = 5, int to = 14) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> length(from, to), pick(0, 35);
  std::string label;
  for (int i = length(rng); i > 0; --i) label += kChars[pick(rng)];
  return label;
}

struct Request {
  url::Url url;
  std::string pageHost;
  adblock::RequestKind kind;
};

struct Workload {
  std::string ruleText;                     // what the host hands to a web process
  std::vector<std::string> baseAds;         // the base rule file's ad hosts
  std::vector<std::string_view> baseAdViews;
  adblock::AdRules rules;
  filter::FilterSettings settings;
  std::vector<Request> requests;
};

// A mix like real pages: most requests go to the page's own site or to ordinary CDNs and APIs,
// some to listed ad hosts, some hold ad paths; a few pages are on the user's ad allow list.
Workload makeWorkload(bool synthetic) {
  std::mt19937 rng(7);
  Workload w;
  nlohmann::json file = nlohmann::json::parse(adblock::shippedAdRuleText());
  std::vector<std::string> adHosts = file["hosts"].get<std::vector<std::string>>();
  if (synthetic) {
    for (std::size_t i = 0; i < kSyntheticHosts; ++i) {
      std::string host = randomLabel(rng) + "." + randomLabel(rng, 2, 3);
      file["hosts"].push_back(host);
      if (i % 100 == 0) adHosts.push_back(host);
    }
    for (std::size_t i = 0; i < kSyntheticPaths; ++i) file["patterns"].push_back("/" + randomLabel(rng, 6, 16) + "/");
  }
  w.ruleText = file.dump();
  for (auto h : filter::loadShippedRuleLists()->ads.entries()) w.baseAds.emplace_back(h);
  for (const auto& h : w.baseAds) w.baseAdViews.push_back(h);
  w.rules = adblock::buildAdRules(w.ruleText, w.baseAdViews);
  w.settings = filter::filterSettingsFrom(
      {{"blockAds", true}, {"adAllowSites", {"allowed-news.test", "shop.example", "video.example.org"}}});

  const std::vector<std::string> pages = {"news.example.com", "www.blog.example.co.uk", "shop.example",
                                          "forum.example.net", "allowed-news.test"};
  const std::vector<std::string_view> patternPaths = {"/ads.js", "/pagead/show_ads.js", "/collect?v=2&tid=UA-1",
                                                      "/gtag/js?id=G-1", "/banner_300x250.png", "/tr?id=42&ev=x"};
  std::uniform_int_distribution<int> mix(0, 99), kindOf(1, 4);
  std::uniform_int_distribution<std::size_t> pickPage(0, pages.size() - 1), pickAd(0, adHosts.size() - 1),
      pickPath(0, patternPaths.size() - 1);
  const url::Parser& parser = platform::canonicalUrlParser();
  for (std::size_t i = 0; i < kRequests; ++i) {
    const std::string& page = pages[pickPage(rng)];
    const int m = mix(rng);
    std::string address;
    if (m < 55) {
      address = "https://static." + std::string(filter::registrableSite(page)) + "/assets/" + randomLabel(rng) +
                ".js?v=" + std::to_string(i);
    } else if (m < 80) {
      address = "https://cdn." + randomLabel(rng) + ".net/lib/" + randomLabel(rng) + "/" + randomLabel(rng) +
                ".min.js?ver=" + randomLabel(rng);
    } else if (m < 93) {
      address = "https://" + (m % 2 ? "pixel." : std::string()) + adHosts[pickAd(rng)] + "/" + randomLabel(rng);
    } else {
      address = "https://cdn." + randomLabel(rng) + ".com" + std::string(patternPaths[pickPath(rng)]);
    }
    w.requests.push_back({*parser.parse(address), page, static_cast<adblock::RequestKind>(kindOf(rng))});
  }
  return w;
}

const Workload& workload(bool synthetic) {
  static const Workload shipped = makeWorkload(false);
  static const Workload big = makeWorkload(true);
  return synthetic ? big : shipped;
}

std::int64_t nanos(Clock::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }

void reportPercentiles(benchmark::State& st, std::vector<std::int64_t>& samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  st.counters["p50_ns"] = static_cast<double>(samples[samples.size() / 2]);
  st.counters["p99_ns"] = static_cast<double>(samples[samples.size() * 99 / 100]);
  std::vector<std::int64_t> timer;
  for (int i = 0; i < 1000; ++i) {
    const auto t0 = Clock::now();
    timer.push_back(nanos(Clock::now() - t0));
  }
  std::sort(timer.begin(), timer.end());
  st.counters["timer_ns"] = static_cast<double>(timer[timer.size() / 2]);
}

// What the web process does per request once the engine's address is parsed: the ads-apply
// test for the page, then the ad check.
void BM_AdCheckPerRequest(benchmark::State& st) {
  const Workload& w = workload(st.range(0) != 0);
  std::vector<std::int64_t> samples;
  samples.reserve(1 << 20);
  std::size_t i = 0, blocked = 0;
  for (auto _ : st) {
    const Request& r = w.requests[i++ % kRequests];
    const auto t0 = Clock::now();
    const auto verdict = adblock::decideAdRequest(w.rules, w.settings, r.url, r.pageHost, r.kind);
    const auto t1 = Clock::now();
    blocked += verdict != adblock::AdVerdict::kNone;
    if (samples.size() < samples.capacity()) samples.push_back(nanos(t1 - t0));
  }
  reportPercentiles(st, samples);
  st.counters["blocked_share"] = static_cast<double>(blocked) / static_cast<double>(std::max<std::size_t>(i, 1));
}
BENCHMARK(BM_AdCheckPerRequest)->ArgName("synthetic")->Arg(0)->Arg(1);

// Telling the request's kind from its headers, also done per request.
void BM_ClassifyRequest(benchmark::State& st) {
  const adblock::RequestFacts facts[] = {
      {"https://cdn.example.net/lib/app.min.js?ver=3", "GET", "script", "*/*", "", "https://news.example.com/"},
      {"http://cdn.example.net/f/font.woff2", "GET", "", "*/*", "", "http://news.example.com/"},
      {"http://ads.example.net/frame.html", "GET", "", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
       "", "http://news.example.com/a/long/article/address.html"},
      {"https://cdn.example.net/x.png", "GET", "image", "image/webp,image/avif,*/*;q=0.5", "", "https://news.example.com/"},
  };
  std::size_t i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(adblock::classifyRequest(facts[i++ & 3]));
}
BENCHMARK(BM_ClassifyRequest);

// A request whose query is 100 kB long: compared whole, so that padding hides no pattern.
void BM_AdCheckHugeQuery(benchmark::State& st) {
  const Workload& w = workload(false);
  const url::Url u = *platform::canonicalUrlParser().parse("https://cdn.example.net/x.js?q=" +
                                                            std::string(100'000, 'a') + "&from=/adserver");
  for (auto _ : st) {
    benchmark::DoNotOptimize(adblock::decideAdRequest(w.rules, w.settings, u, "news.example.com",
                                                      adblock::RequestKind::kScript));
  }
}
BENCHMARK(BM_AdCheckHugeQuery)->Unit(benchmark::kMicrosecond);

// Building the ad rules from the text the host publishes, as every new web process does.
void BM_LoadAdRules(benchmark::State& st) {
  const Workload& w = workload(st.range(0) != 0);
  for (auto _ : st) benchmark::DoNotOptimize(adblock::buildAdRules(w.ruleText, w.baseAdViews));
}
BENCHMARK(BM_LoadAdRules)->ArgName("synthetic")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
