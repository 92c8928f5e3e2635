// The rule check runs for every navigation and document request, the navigation check for
// every top-level navigation: both are measured with the shipped lists and with 100 000
// synthetic hosts in each of the adult, gambling and dating sets.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <random>

#include "core/assets/asset_tree.h"
#include "core/filter/rule_check.h"
#include "core/filter/search_terms.h"
#include "core/protect/navigation_check.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace {
using namespace mirevo;

constexpr std::size_t kSyntheticPerSet = 100'000;

std::string randomLabel(std::mt19937& rng) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> length(5, 14), pick(0, 35);
  std::string label;
  for (int i = length(rng); i > 0; --i) label += kChars[pick(rng)];
  return label;
}

struct Workload {
  filter::FilterState state;
  std::vector<std::string> hosts;  // as the URL parser gives them
  std::vector<std::string> urls;
  std::vector<url::Url> parsed;
  std::vector<std::string> carrying;  // allowed addresses that each carry two more
};

// A mix like real browsing: mostly ordinary sites and their subdomains, some listed sites,
// some keyword hosts, some searches.
Workload makeWorkload(bool synthetic) {
  std::mt19937 rng(42);
  nlohmann::json base = nlohmann::json::parse(assets::text("data/blocklists.json"));
  std::vector<std::string> listed;
  for (const char* set : {"adult", "gambling", "dating"}) {
    for (const auto& h : base[set]) listed.push_back(h.get<std::string>());
    if (!synthetic) continue;
    for (std::size_t i = 0; i < kSyntheticPerSet; ++i) {
      std::string host = randomLabel(rng) + "." + randomLabel(rng).substr(0, 3);
      base[set].push_back(host);
      if (i % 1000 == 0) listed.push_back(host);
    }
  }
  Workload w;
  w.state.lists = std::make_shared<const filter::RuleLists>(
      filter::loadRuleLists(base.dump(), assets::text("data/blocklists-extra.json")));
  filter::rebuildFilterState(w.state, {{"blockAdult", true},
                                       {"blockBypass", true},
                                       {"filterLevel", "high"},
                                       {"safeSearch", true},
                                       {"blockSearchWords", true},
                                       {"warnInsecure", true},
                                       {"warnFake", true},
                                       {"customBlock", {"blocked.example", "another.example"}}});
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<std::size_t> pickListed(0, listed.size() - 1);
  for (int i = 0; i < 1024; ++i) {
    std::string host;
    switch (kind(rng)) {
      case 0: case 1: host = listed[pickListed(rng)]; break;
      case 2: host = "cdn." + listed[pickListed(rng)]; break;
      case 3: host = "my" + randomLabel(rng) + "porn.net"; break;
      default: host = "www." + randomLabel(rng) + ".news." + randomLabel(rng) + ".com"; break;
    }
    w.hosts.push_back(host);
    w.urls.push_back(i % 8 == 0 ? "https://www.google.com/search?q=" + randomLabel(rng) + "+recipes&safe=active"
                                : "https://" + host + "/articles/" + randomLabel(rng) + "?id=" + std::to_string(i));
    w.parsed.push_back(*platform::canonicalUrlParser().parse(w.urls.back()));
    // An archive copy of an ordinary page, reached through a translator: the archive in the
    // query, encoded once, the page in the archive's path, encoded twice.
    w.carrying.push_back("https://translate.google.com/translate?sl=auto&tl=en&u=https%3A%2F%2Fweb.archive.org%2Fweb%2F2020%2F"
                         "https%253A%252F%252Fwww." + randomLabel(rng) + ".com%252Farticles%252F" + randomLabel(rng));
  }
  return w;
}

const Workload& workload(bool synthetic) {
  static const Workload shipped = makeWorkload(false);
  static const Workload big = makeWorkload(true);
  return synthetic ? big : shipped;
}

void BM_RuleCheck(benchmark::State& st) {
  const Workload& w = workload(st.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(filter::ruleCheck(w.state, w.hosts[i++ & 1023]));
  }
}
BENCHMARK(BM_RuleCheck)->ArgName("synthetic100k")->Arg(0)->Arg(1);

// The navigation check on an address the caller has already parsed (the request hooks get
// the engine's parsed address).
void BM_NavigationCheckParsed(benchmark::State& st) {
  const Workload& w = workload(st.range(0) != 0);
  std::size_t i = 0;
  for (auto _ : st) {
    const std::size_t k = i++ & 1023;
    benchmark::DoNotOptimize(protect::navigationCheck(w.state, w.urls[k], w.parsed[k], nullptr));
  }
}
BENCHMARK(BM_NavigationCheckParsed)->ArgName("synthetic100k")->Arg(0)->Arg(1);

// The whole navigation check of an engine-serialised address, parsing included.
void BM_NavigationCheckText(benchmark::State& st) {
  const Workload& w = workload(st.range(0) != 0);
  const url::Parser& parser = platform::canonicalUrlParser();
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(protect::navigationCheck(w.state, w.urls[i++ & 1023], parser, nullptr));
  }
}
BENCHMARK(BM_NavigationCheckText)->ArgName("synthetic100k")->Arg(0)->Arg(1);

// The same for an allowed address that carries two others (goal: at most 10 µs).
void BM_NavigationCheckTwoCarried(benchmark::State& st) {
  const Workload& w = workload(false);
  const url::Parser& parser = platform::canonicalUrlParser();
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(protect::navigationCheck(w.state, w.carrying[i++ & 1023], parser, nullptr));
  }
}
BENCHMARK(BM_NavigationCheckTwoCarried);

// A hostile address of 2 MB full of names that read like hosts: what its bounds cost.
void BM_NavigationCheckHostile(benchmark::State& st) {
  const Workload& w = workload(false);
  std::string address = "https://archive.example/";
  for (int i = 0; address.size() < 2'000'000; ++i) address += "s" + std::to_string(i) + ".example.com/";
  const auto parsed = platform::canonicalUrlParser().parse(address);
  for (auto _ : st) benchmark::DoNotOptimize(protect::navigationCheck(w.state, address, parsed, nullptr));
}
BENCHMARK(BM_NavigationCheckHostile)->Unit(benchmark::kMicrosecond);

// The search-term check of one query: ordinary searches (which the disguise reading skips
// after one pass) and disguised ones.
void BM_SearchTerms(benchmark::State& st) {
  static const std::vector<std::string> ordinary = {"cheap flights to london", "how to bake sourdough bread",
                                                    "weather tomorrow", "python list comprehension",
                                                    "battle of monte cassino", "mp3 player b12 vitamin"};
  static const std::vector<std::string> disguised = {"p0rn", "s3x v1de0", "p o r n hub", "n\u00fcde pics",
                                                     "poooorn", "c4sino online"};
  const auto& queries = st.range(0) ? disguised : ordinary;
  std::size_t i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(filter::queryHasBlockedTerm(queries[i++ % queries.size()], 1));
}
BENCHMARK(BM_SearchTerms)->ArgName("disguised")->Arg(0)->Arg(1);
}  // namespace

namespace {
// One address through each parser: the URL Standard parser (JavaScript on its own thread) that
// typed and page-given addresses need, and the fast one for addresses the engine serialised.
void BM_UrlParse(benchmark::State& st) {
  const Workload& w = workload(false);
  const url::Parser& parser = st.range(0) ? platform::threadUrlParser() : platform::canonicalUrlParser();
  std::size_t i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(parser.parse(w.urls[i++ & 1023]));
}
BENCHMARK(BM_UrlParse)->ArgName("standard")->Arg(0)->Arg(1);
}  // namespace
