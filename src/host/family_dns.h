#pragma once
// The family DNS checker: before a tab's document reaches a site for the first time, a
// family-filtering resolver is asked whether the site is unsafe. Its whole state lives here.
//
// The engine cannot hold a single request, so a document waits as a deferred navigation
// decision: onNavigation() answers Defer and starts the lookup; when the verdict arrives,
// every navigation waiting for that host is resolved as allowed. A blocked host is first
// added to blockedHosts() and announced, and the host publishes that set to the web
// processes before the navigations go on; there the document of a blocked host is refused
// before any byte is requested, the tab going to the blocked page and a frame staying empty.
// So a blocked host is never contacted, and the refusal happens where a tab's top document
// can be told from a frame.
//
// Lookups run on short-lived threads, one per host in flight, which post one `DnsResult`
// each and touch nothing else. Everything else runs on the main thread.
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/dns/doh_answer.h"
#include "core/dns/verdict_cache.h"
#include "core/settings/settings_reads.h"
#include "core/url/url.h"
#include "host/events.h"
#include "platform/platform.h"

namespace mirevo::host {

class FamilyDns {
 public:
  // One lookup of `host` at `endpoint`, run on a lookup thread. It must give up soon after
  // `cancel` turns true (the checker is going away).
  using Lookup =
      std::function<dns::Outcome(const std::string& endpoint, const std::string& host, const std::atomic<bool>& cancel)>;

  struct Wiring {
    std::filesystem::path dataDir;
    std::function<double()> clock;  // milliseconds since 1970-01-01 UTC
    // Hands an event to the main thread; any thread may call it. Lookup threads post
    // `DnsResult`; a new blocked verdict posts `DnsBlocked`, whose handler sends the tabs
    // already showing the host to the blocked page (see takeLetThrough()).
    std::function<bool(UserEvent)> post;
    // Answers a navigation that onNavigation() deferred (always with allow = true: see above).
    std::function<void(platform::NavigationId, bool allow)> resolveNavigation;
    // Called after blockedHosts() changed, before any navigation waiting for the change is
    // resolved: the set must reach the web processes first.
    std::function<void()> blockedHostsChanged;
    Lookup lookup;          // empty: the DNS-over-HTTPS lookup with libcurl
    bool readOnly = false;  // never write `dns-cache.json`
  };

  FamilyDns(const url::Parser& parser, Wiring wiring);
  // Stops the running lookups and waits for their threads (each ends within ~50 ms).
  ~FamilyDns();
  FamilyDns(const FamilyDns&) = delete;
  FamilyDns& operator=(const FamilyDns&) = delete;

  // Follows the settings (`familyDns` and the two endpoint settings); called once at start
  // and after every settings change. A new provider first saves the old provider's unsaved
  // verdicts, then clears the verdicts and loads the cached ones of the new provider that
  // are younger than 24 hours. Turning the checker off lets every waiting navigation go.
  void configure(const settings::Record& settings);

  bool enabled() const { return !endpoint_.empty(); }
  const std::string& provider() const { return provider_; }

  // The decision on a document navigation of a tab (any frame), `url` as the engine gives it.
  // Allow: the checker is off or paused, the address has no host name to ask about (not
  // http or https, an IP address), or the host has a verdict (a blocked one is refused in
  // the web process). Defer: the host has no verdict yet; the navigation waits for it, and
  // a lookup starts unless one is running for the host. `tab` is the tab navigating.
  platform::NavigationVerdict onNavigation(platform::NavigationId id, std::string_view url, TabId tab = 0);

  // The `DnsResult` handler: stores the verdict (nothing on a failure, which counts towards
  // the pause) and lets the host's waiting navigations go.
  void onResult(const ev::DnsResult& result);

  // The `prewarm` page call: looks up the hosts of at most the first 24 strings of `urls`
  // that have no verdict and no running lookup. Does nothing while off or paused.
  void prewarm(const nlohmann::json& urls);

  // Writes `dns-cache.json` when verdicts changed since the last save (the tick every 30
  // seconds, and at exit). A failed write is retried at the next save.
  void save();

  // The hosts with a blocked verdict, in normal form (filter::normaliseHost).
  const std::set<std::string>& blockedHosts() const { return blocked_; }

  // The tabs whose waiting navigations the blocked verdict of `host` just let go, once (the
  // `DnsBlocked` handler asks). Their documents are refused in the web process, which
  // reports each top document as blocked itself; the handler leaves these tabs alone, so
  // that a tab is not sent to the blocked page (and counted) twice.
  std::vector<TabId> takeLetThrough(const std::string& host);

  // --- Read access for tests and diagnostics ---
  std::optional<bool> verdict(const std::string& host) const;
  std::size_t waiting(const std::string& host) const;
  bool inFlight(const std::string& host) const { return inFlight_.count(host) != 0; }
  std::size_t lookupsRunning() const { return inFlight_.size(); }
  double pausedUntil() const { return pauseUntil_; }
  unsigned failures() const { return failures_; }
  bool dirty() const { return dirty_; }

  // After this many failed lookups in a row, hosts without a verdict pass unchecked for a
  // minute, so that an unreachable resolver does not slow every new site by the time-out.
  static constexpr unsigned kFailuresBeforePause = 3;
  static constexpr double kPauseMs = 60'000;
  static constexpr std::size_t kPrewarmMax = 24;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  double now() const { return clock_(); }
  bool paused() const { return now() < pauseUntil_; }
  // The host to ask about for a web address, or "" when there is none.
  std::string hostToCheck(std::string_view url) const;
  void startLookup(const std::string& host);
  // Lets every navigation waiting for `host` go; returns their tabs.
  std::vector<TabId> releaseWaiting(const std::string& host);
  void releaseAll();
  void reapWorkers();
  void addBlocked(const std::string& host);
  void publishIfChanged(const std::set<std::string>& before);

  const url::Parser& parser_;
  std::filesystem::path dataDir_;
  std::function<double()> clock_;
  std::function<bool(UserEvent)> post_;
  std::function<void(platform::NavigationId, bool)> resolve_;
  std::function<void()> blockedHostsChanged_;
  Lookup lookup_;
  bool readOnly_ = false;

  std::string provider_;  // the `familyDns` value
  std::string endpoint_;  // "" while off
  // Bumped by every provider change; a lookup started before it gives no verdict.
  std::uint64_t generation_ = 0;

  dns::Verdicts verdicts_;
  std::set<std::string> blocked_;
  struct Held {
    platform::NavigationId id = 0;
    TabId tab = 0;
  };
  std::unordered_map<std::string, std::vector<Held>> waiting_;
  std::unordered_map<std::string, std::vector<TabId>> letThrough_;  // until takeLetThrough()
  std::unordered_map<std::string, std::uint64_t> inFlight_;  // host -> generation of its lookup
  double pauseUntil_ = 0;
  unsigned failures_ = 0;
  bool dirty_ = false;

  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<Worker> workers_;
};

}  // namespace mirevo::host
