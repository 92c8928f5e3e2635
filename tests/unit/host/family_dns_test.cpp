// The family DNS checker's state machine: holds, verdicts, failures and the pause, provider
// changes with the cache, prewarm, and the whole path against a resolver on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings_defaults.h"
#include "host/family_dns.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "common/doh_server.h"
#include "common/temp_dir.h"

namespace mirevo::host {
namespace {

using nlohmann::json;
using platform::NavigationVerdict;
using namespace std::chrono_literals;

// Answers from a table, counting the questions; runs on the lookup threads.
struct TableLookup {
  std::mutex m;
  std::map<std::string, dns::Outcome> answers;  // default: Allowed
  std::map<std::string, int> asked;
  std::vector<std::string> endpoints;

  dns::Outcome operator()(const std::string& endpoint, const std::string& host) {
    std::lock_guard lock(m);
    ++asked[host];
    endpoints.push_back(endpoint);
    auto it = answers.find(host);
    return it == answers.end() ? dns::Outcome::Allowed : it->second;
  }
  int total() {
    std::lock_guard lock(m);
    int n = 0;
    for (const auto& [h, c] : asked) n += c;
    return n;
  }
  int of(const std::string& host) {
    std::lock_guard lock(m);
    return asked.count(host) ? asked[host] : 0;
  }
};

class FamilyDnsTest : public ::testing::Test {
 protected:
  mirevo::testing::TempDir dir;
  double clock = 1'700'000'000'000.0;
  TableLookup table;
  bool useTable = true;
  bool readOnly = false;

  std::mutex m;
  std::condition_variable arrived;
  std::deque<ev::DnsResult> results;        // posted by lookup threads, not handled yet
  std::vector<std::string> blockedEvents;   // DnsBlocked hosts
  std::vector<std::string> log;             // "publish" and "resolve:<id>" in call order
  std::unique_ptr<FamilyDns> dns;

  void make(const json& settings = json::object()) {
    FamilyDns::Wiring w;
    w.dataDir = dir.path();
    w.clock = [this] { return clock; };
    w.post = [this](UserEvent e) {
      std::lock_guard lock(m);
      if (auto* r = std::get_if<ev::DnsResult>(&e)) results.push_back(*r);
      if (auto* b = std::get_if<ev::DnsBlocked>(&e)) blockedEvents.push_back(b->host);
      arrived.notify_all();
      return true;
    };
    w.resolveNavigation = [this](platform::NavigationId id, bool allow) {
      log.push_back((allow ? "resolve:" : "refuse:") + std::to_string(id));
    };
    w.blockedHostsChanged = [this] { log.push_back("publish"); };
    if (useTable) {
      w.lookup = [this](const std::string& endpoint, const std::string& host, const std::atomic<bool>&) {
        return table(endpoint, host);
      };
    }
    w.readOnly = readOnly;
    dns = std::make_unique<FamilyDns>(platform::canonicalUrlParser(), std::move(w));
    configure(settings);
  }
  void configure(const json& settings) {
    settings::Record r = settings::defaults();
    for (const auto& [k, v] : settings.items()) r[k] = v;
    dns->configure(r);
  }

  NavigationVerdict nav(platform::NavigationId id, const std::string& url, TabId tab = 0) {
    return dns->onNavigation(id, url, tab);
  }

  // Waits until `n` lookups have reported and hands their results to the checker in order.
  void deliver(std::size_t n = 1) {
    std::vector<ev::DnsResult> batch;
    {
      std::unique_lock lock(m);
      ASSERT_TRUE(arrived.wait_for(lock, 20s, [&] { return results.size() >= n; })) << "lookups never reported";
      for (std::size_t i = 0; i < n; ++i) {
        batch.push_back(results.front());
        results.pop_front();
      }
    }
    for (const auto& r : batch) dns->onResult(r);
  }
  std::vector<std::string> takeLog() { return std::exchange(log, {}); }
};

TEST_F(FamilyDnsTest, FirstVisitWaitsForTheVerdictLaterVisitsDoNot) {
  make();
  EXPECT_EQ(nav(1, "https://news.example/a"), NavigationVerdict::Defer);
  EXPECT_TRUE(dns->inFlight("news.example"));
  deliver();
  EXPECT_EQ(takeLog(), std::vector<std::string>{"resolve:1"});
  EXPECT_EQ(dns->verdict("news.example"), false);
  EXPECT_TRUE(dns->dirty());
  EXPECT_FALSE(dns->inFlight("news.example"));
  // Decided from memory: the same host in any spelling, no second question.
  EXPECT_EQ(nav(2, "https://www.NEWS.example./b?c"), NavigationVerdict::Allow);
  EXPECT_EQ(table.of("news.example"), 1);
  EXPECT_EQ(table.endpoints.at(0), "https://family.cloudflare-dns.com/dns-query");
}

TEST_F(FamilyDnsTest, ABlockedHostIsPublishedBeforeItsNavigationsGoOn) {
  make();
  table.answers["adult.example"] = dns::Outcome::Blocked;
  // Two frames of the same new host at once: one lookup, both held, both released by it.
  EXPECT_EQ(nav(7, "https://adult.example/", 3), NavigationVerdict::Defer);
  EXPECT_EQ(nav(8, "https://adult.example/frame", 4), NavigationVerdict::Defer);
  EXPECT_EQ(dns->waiting("adult.example"), 2u);
  deliver();
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"publish", "resolve:7", "resolve:8"}));
  EXPECT_EQ(dns->blockedHosts(), std::set<std::string>{"adult.example"});
  // The tabs already on their way there are refused in the web process; the others on the
  // host are for the `DnsBlocked` handler.
  EXPECT_EQ(blockedEvents, std::vector<std::string>{"adult.example"});
  EXPECT_EQ(dns->takeLetThrough("adult.example"), (std::vector<TabId>{3, 4}));
  EXPECT_TRUE(dns->takeLetThrough("adult.example").empty());
  EXPECT_EQ(table.of("adult.example"), 1);
  // Known now: the web processes refuse it; nothing is asked or announced again.
  EXPECT_EQ(nav(9, "https://adult.example/again"), NavigationVerdict::Allow);
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(FamilyDnsTest, OnlyNamedWebHostsAreChecked) {
  make();
  for (const char* url : {"mirevo://localhost/pages/newtab.html", "about:blank", "file:///tmp/page.html",
                          "data:text/html,hi", "http://192.168.1.1/", "http://[::1]:8080/", "https://1.1.1.1/",
                          "not a url", ""}) {
    EXPECT_EQ(nav(1, url), NavigationVerdict::Allow) << url;
  }
  EXPECT_EQ(nav(2, "http://intranet/"), NavigationVerdict::Defer);
  deliver();
  EXPECT_EQ(table.total(), 1);
}

TEST_F(FamilyDnsTest, ThreeFailuresInARowPauseChecking) {
  make();
  table.answers = {{"a.example", dns::Outcome::Failed}, {"b.example", dns::Outcome::Failed},
                   {"c.example", dns::Outcome::Failed}, {"d.example", dns::Outcome::Failed}};
  // A success resets the count.
  nav(1, "https://a.example/");
  deliver();
  nav(2, "https://b.example/");
  deliver();
  nav(3, "https://ok.example/");
  deliver();
  EXPECT_EQ(dns->failures(), 0u);
  EXPECT_EQ(dns->pausedUntil(), 0);

  nav(4, "https://c.example/");
  deliver();
  nav(5, "https://d.example/");
  deliver();
  nav(6, "https://a.example/");  // not cached: asked again
  deliver();
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"resolve:1", "resolve:2", "resolve:3", "resolve:4", "resolve:5",
                                                 "resolve:6"}));
  EXPECT_FALSE(dns->verdict("a.example"));
  EXPECT_EQ(dns->pausedUntil(), clock + 60'000);
  EXPECT_EQ(dns->failures(), 0u);

  // For a minute new hosts pass without a question, and nothing is cached for them.
  EXPECT_EQ(nav(7, "https://new.example/"), NavigationVerdict::Allow);
  dns->prewarm(json::array({"https://other.example/"}));
  clock += 59'999;
  EXPECT_EQ(nav(8, "https://new.example/"), NavigationVerdict::Allow);
  EXPECT_EQ(dns->lookupsRunning(), 0u);
  EXPECT_EQ(table.of("new.example") + table.of("other.example"), 0);
  EXPECT_FALSE(dns->verdict("new.example"));
  clock += 1;
  EXPECT_EQ(nav(9, "https://new.example/"), NavigationVerdict::Defer);
  deliver();
}

TEST_F(FamilyDnsTest, OffMeansNoHoldNoLookupNoPrewarm) {
  make({{"familyDns", "off"}});
  EXPECT_FALSE(dns->enabled());
  EXPECT_EQ(nav(1, "https://adult.example/"), NavigationVerdict::Allow);
  dns->prewarm(json::array({"https://a.example/", "https://b.example/"}));
  EXPECT_EQ(dns->lookupsRunning(), 0u);
  EXPECT_EQ(table.total(), 0);
}

TEST_F(FamilyDnsTest, TurningOffLetsWaitingNavigationsGo) {
  make();
  nav(1, "https://a.example/");
  configure({{"familyDns", "off"}});
  EXPECT_EQ(takeLog(), std::vector<std::string>{"resolve:1"});
  deliver();  // the old lookup reports; nothing is kept
  EXPECT_FALSE(dns->verdict("a.example"));
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(FamilyDnsTest, ProviderChangeClearsVerdictsAndLoadsOnlyThatProvidersCache) {
  make();
  table.answers["adult.example"] = dns::Outcome::Blocked;
  nav(1, "https://adult.example/");
  deliver();
  nav(2, "https://news.example/");
  deliver();
  takeLog();
  // Unsaved: the switch keeps them on disk for cloudflare before it forgets them.
  configure({{"familyDns", "adguard"}});
  EXPECT_EQ(takeLog(), std::vector<std::string>{"publish"});
  EXPECT_TRUE(dns->blockedHosts().empty());
  EXPECT_FALSE(dns->verdict("news.example"));
  EXPECT_EQ(nav(3, "https://news.example/"), NavigationVerdict::Defer);
  deliver();
  EXPECT_EQ(table.endpoints.back(), "https://family.adguard-dns.com/resolve");

  configure({{"familyDns", "cloudflare"}});  // adguard's verdict is saved, replacing cloudflare's
  EXPECT_FALSE(dns->verdict("adult.example"));
  EXPECT_FALSE(dns->verdict("news.example"));
  configure({{"familyDns", "adguard"}});
  EXPECT_EQ(dns->verdict("news.example"), false);

  // The same provider again changes nothing.
  nav(4, "https://late.example/");
  configure({{"familyDns", "adguard"}});
  EXPECT_EQ(dns->waiting("late.example"), 1u);
  deliver();
}

TEST_F(FamilyDnsTest, CachedVerdictsDecideAtOnceFromTheFirstNavigation) {
  const double day = 86'400'000;
  dir.write("dns-cache.json",
            R"({"provider":"cloudflare","hosts":{"adult.example":[true,)" +
                std::to_string(static_cast<long long>(clock - 1000)) + R"(],"news.example":[false,)" +
                std::to_string(static_cast<long long>(clock - day + 1)) + R"(],"old.example":[false,)" +
                std::to_string(static_cast<long long>(clock - day)) + R"(],"future.example":[false,)" +
                std::to_string(static_cast<long long>(clock + 1)) + "]}}");
  make();
  EXPECT_EQ(takeLog(), std::vector<std::string>{"publish"});
  EXPECT_EQ(dns->blockedHosts(), std::set<std::string>{"adult.example"});
  EXPECT_EQ(nav(1, "https://adult.example/"), NavigationVerdict::Allow);
  EXPECT_EQ(nav(2, "https://news.example/"), NavigationVerdict::Allow);
  EXPECT_EQ(nav(3, "https://old.example/"), NavigationVerdict::Defer);
  EXPECT_EQ(nav(4, "https://future.example/"), NavigationVerdict::Defer);
  deliver(2);
  EXPECT_EQ(table.total(), 2);
}

TEST_F(FamilyDnsTest, DamagedCacheLoadsEmptyAndIsRewritten) {
  dir.write("dns-cache.json", R"({"provider":"cloudflare","hosts":{"adult.exa)");
  make();
  EXPECT_TRUE(dns->blockedHosts().empty());
  EXPECT_TRUE(dns->dirty());
  dns->save();
  EXPECT_EQ(dir.read("dns-cache.json"), R"({"hosts":{},"provider":"cloudflare"})");
  EXPECT_FALSE(dns->dirty());
}

TEST_F(FamilyDnsTest, SaveWritesOnlyChangesAndRetriesAFailedWrite) {
  make();
  dns->save();
  EXPECT_FALSE(dir.exists("dns-cache.json"));
  nav(1, "https://news.example/");
  deliver();
  // The file cannot be written: the verdicts stay in memory and the next save retries.
  dir.write("dns-cache.json/blocker", "a folder where the file should be");
  dns->save();
  EXPECT_TRUE(dns->dirty());
  EXPECT_EQ(dns->verdict("news.example"), false);
  std::filesystem::remove_all(dir / "dns-cache.json");
  dns->save();
  EXPECT_FALSE(dns->dirty());
  EXPECT_NE(dir.read("dns-cache.json").find("\"news.example\":[false,"), std::string::npos);
}

TEST_F(FamilyDnsTest, ReadOnlyNeverWrites) {
  readOnly = true;
  make();
  nav(1, "https://news.example/");
  deliver();
  dns->save();
  configure({{"familyDns", "adguard"}});
  EXPECT_FALSE(dir.exists("dns-cache.json"));
}

TEST_F(FamilyDnsTest, PrewarmAsksAtMost24NewHosts) {
  make();
  nav(1, "https://known.example/");
  deliver();
  json urls = json::array({"https://known.example/x", 5, nullptr, "https://WWW.Known.example/", "not a url",
                           "mirevo://localhost/pages/newtab.html"});
  for (int i = 0; i < 30; ++i) urls.push_back("https://site" + std::to_string(i) + ".example/");
  dns->prewarm(urls);
  // The first 24 strings are looked at: 4 give nothing to ask, so 20 new sites are asked.
  EXPECT_EQ(dns->lookupsRunning(), 20u);
  deliver(20);
  EXPECT_EQ(table.of("known.example"), 1);
  EXPECT_EQ(table.total(), 21);
  EXPECT_EQ(dns->verdict("site19.example"), false);
  EXPECT_FALSE(dns->verdict("site20.example"));
  dns->prewarm(json::array({"https://site0.example/"}));  // known: nothing
  dns->prewarm(json::object({{"urls", "https://x.example/"}}));  // not a list: nothing
  EXPECT_EQ(dns->lookupsRunning(), 0u);
}

TEST_F(FamilyDnsTest, AVerdictFromTheReplacedProviderIsNotKept) {
  make();
  table.answers["adult.example"] = dns::Outcome::Blocked;
  nav(1, "https://adult.example/");
  configure({{"familyDns", "adguard"}});
  // Waiting under the new provider for the lookup still running: it goes on unchecked.
  EXPECT_EQ(nav(2, "https://adult.example/"), NavigationVerdict::Defer);
  deliver();
  EXPECT_EQ(table.of("adult.example"), 1);
  EXPECT_FALSE(dns->verdict("adult.example"));
  EXPECT_TRUE(dns->blockedHosts().empty());
  EXPECT_EQ(dns->failures(), 0u);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"resolve:1", "resolve:2"}));
  EXPECT_EQ(nav(3, "https://adult.example/"), NavigationVerdict::Defer);
  deliver();
  EXPECT_EQ(dns->verdict("adult.example"), true);
}

// The whole path with the real lookup: a host that the resolver answers with 0.0.0.0 is
// known blocked before its navigation goes on, and only the resolver was asked.
TEST_F(FamilyDnsTest, RealLookupAgainstALocalResolver) {
  mirevo::testing::DohServer server;
  server.resolve("blocked.test", "0.0.0.0");
  useTable = false;
  make({{"familyDnsCloudflareUrl", server.endpoint()}});
  EXPECT_EQ(nav(1, "http://blocked.test/page"), NavigationVerdict::Defer);
  EXPECT_EQ(nav(2, "http://fine.test/"), NavigationVerdict::Defer);
  deliver(2);
  // The blocked host reaches the web processes before its navigation goes on.
  const auto order = takeLog();
  ASSERT_EQ(order.size(), 3u);
  const auto publish = std::find(order.begin(), order.end(), "publish");
  const auto blocked = std::find(order.begin(), order.end(), "resolve:1");
  ASSERT_NE(publish, order.end());
  ASSERT_NE(blocked, order.end());
  EXPECT_LT(publish, blocked);
  EXPECT_EQ(dns->blockedHosts(), std::set<std::string>{"blocked.test"});
  EXPECT_EQ(dns->verdict("fine.test"), false);
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(FamilyDnsTest, GoingAwayDoesNotWaitForASilentResolver) {
  mirevo::testing::DohServer server;
  server.setMode(mirevo::testing::DohServer::Mode::Silent);
  useTable = false;
  make({{"familyDnsCloudflareUrl", server.endpoint()}});
  EXPECT_EQ(nav(1, "https://slow.example/"), NavigationVerdict::Defer);
  while (server.requestCount() == 0) std::this_thread::sleep_for(5ms);
  const auto start = std::chrono::steady_clock::now();
  dns.reset();
  // The lookup's own limit is 2.5 s; cancelling ends it long before.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  std::lock_guard lock(m);
  EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace mirevo::host
