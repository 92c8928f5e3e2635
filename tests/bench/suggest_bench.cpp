// The address bar's suggestions are rebuilt on every keystroke, on the main thread: a full
// history (5000 visits over 700 sites), 500 bookmarks, the shipped rule lists, and a
// one-letter and a six-letter query. The one-letter query matches most site names (the
// visited-site counts do the most work); the six-letter one matches page titles deep in
// the lists.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/assets/asset_tree.h"
#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/suggest/calculator.h"
#include "core/suggest/suggestions.h"
#include "core/url/serialised_url.h"

namespace {
using namespace mirevo;

struct Lists {
  filter::FilterState filter;
  stores::EntryList history, bookmarks;
  std::vector<suggest::TabInfo> tabs;
};

const Lists& lists() {
  static const Lists shared = [] {
    Lists l;
    l.filter.lists = std::make_shared<const filter::RuleLists>(
        filter::loadRuleLists(assets::text("data/blocklists.json"), assets::text("data/blocklists-extra.json")));
    filter::rebuildFilterState(l.filter, {{"blockAdult", true}, {"blockBypass", true}, {"filterLevel", "medium"}});
    const char* words[] = {"news", "recipes", "garden", "school", "travel", "sports", "weather", "science"};
    for (int i = 0; i < 5000; ++i) {
      const std::string site = "www.s" + std::to_string(i % 700) + "-" + words[i % 8] + ".example";
      l.history.push_back({"https://" + site + "/articles/" + std::to_string(i) + "?ref=home",
                           "A page about " + std::string(words[(i / 8) % 8]) + " number " + std::to_string(i), 1e12 + i, ""});
    }
    for (int i = 0; i < 500; ++i) {
      l.bookmarks.push_back({"https://b" + std::to_string(i) + ".example/saved/" + std::to_string(i),
                             "Saved " + std::string(words[i % 8]) + " page " + std::to_string(i), 1e12 + i, ""});
    }
    for (int i = 0; i < 20; ++i) l.tabs.push_back({"Tab " + std::to_string(i), std::uint32_t(i + 1), "https://t" + std::to_string(i) + ".example/"});
    return l;
  }();
  return shared;
}

// The host's own site-name and rule-check functions.
suggest::Sources sources(const Lists& l) {
  suggest::Sources s;
  s.bookmarks = l.bookmarks;
  s.history = l.history;
  s.tabs = l.tabs;
  s.siteName = [](std::string_view address) {
    auto u = url::readSerialisedUrl(address);
    return u ? filter::normaliseHost(u->hostname) : std::string();
  };
  s.blocked = [&l](std::string_view site) { return filter::ruleCheck(l.filter, site).has_value(); };
  return s;
}

// query 0: one letter; 1: six letters that match titles; 2: six letters that match nothing,
// so every bookmark and history entry is read.
void BM_SuggestionList(benchmark::State& state) {
  static constexpr const char* kQueries[] = {"s", "garden", "qqqqqq"};
  const suggest::Sources s = sources(lists());
  const char* query = kQueries[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(suggest::buildSuggestions(query, s));
}
BENCHMARK(BM_SuggestionList)->ArgName("query")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Calculator(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(suggest::calculate("((12.5 + 7) * 3 - 4 / 8) ^ 2 % of 250"));
}
BENCHMARK(BM_Calculator);

}  // namespace
