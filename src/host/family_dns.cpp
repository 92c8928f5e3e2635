#include "host/family_dns.h"

#include <system_error>
#include <utility>

#include "core/dns/doh_lookup.h"
#include "core/dns/endpoints.h"
#include "core/filter/host_names.h"
#include "core/url/serialised_url.h"

namespace mirevo::host {
namespace {

dns::Outcome defaultLookup(const std::string& endpoint, const std::string& host, const std::atomic<bool>& cancel) {
  return dns::lookup(endpoint, host, &cancel);
}

std::optional<bool> filteredOf(dns::Outcome outcome) {
  switch (outcome) {
    case dns::Outcome::Allowed: return false;
    case dns::Outcome::Blocked: return true;
    case dns::Outcome::Failed: break;
  }
  return std::nullopt;
}

}  // namespace

FamilyDns::FamilyDns(const url::Parser& parser, Wiring wiring)
    : parser_(parser),
      dataDir_(std::move(wiring.dataDir)),
      clock_(std::move(wiring.clock)),
      post_(std::move(wiring.post)),
      resolve_(std::move(wiring.resolveNavigation)),
      blockedHostsChanged_(std::move(wiring.blockedHostsChanged)),
      lookup_(wiring.lookup ? std::move(wiring.lookup) : Lookup(defaultLookup)),
      readOnly_(wiring.readOnly) {}

FamilyDns::~FamilyDns() {
  cancel_->store(true);
  for (auto& w : workers_) {
    if (w.thread.joinable()) w.thread.join();
  }
}

void FamilyDns::configure(const settings::Record& settings) {
  endpoint_ = dns::endpointFor(settings);
  const std::string provider = settings::readText(settings, "familyDns");
  if (provider == provider_ && generation_ != 0) return;

  // The file holds one provider's verdicts; keep what the old one found before they go.
  if (dns::isProvider(provider_)) save();
  const std::set<std::string> before = blocked_;
  provider_ = provider;
  ++generation_;
  verdicts_.clear();
  blocked_.clear();
  letThrough_.clear();
  dirty_ = false;
  if (dns::isProvider(provider_)) {
    auto cache = dns::loadCache(dataDir_, provider_, now());
    verdicts_ = std::move(cache.verdicts);
    for (const auto& [host, v] : verdicts_) {
      if (v.blocked) blocked_.insert(host);
    }
    // A damaged file is replaced at the next save, even if nothing new is learnt.
    dirty_ = cache.state == dns::CacheState::Damaged;
  }
  publishIfChanged(before);
  if (!enabled()) releaseAll();
}

std::string FamilyDns::hostToCheck(std::string_view url) const {
  // Addresses the engine or a page already serialised are read in one pass; the full
  // parser is needed only for the rest.
  std::optional<url::Url> parsed = url::readSerialisedUrl(url);
  if (!parsed) parsed = parser_.parse(url);
  if (!parsed) return {};
  const std::string scheme = parsed->scheme();
  if (scheme != "http" && scheme != "https") return {};
  // An address has no name for a resolver to judge (and a local one must not leave the
  // machine); family filters work on names.
  if (filter::isIpAddress(parsed->hostname)) return {};
  return filter::normaliseHost(parsed->hostname);
}

platform::NavigationVerdict FamilyDns::onNavigation(platform::NavigationId id, std::string_view url, TabId tab) {
  if (!enabled()) return platform::NavigationVerdict::Allow;
  const std::string host = hostToCheck(url);
  if (host.empty() || verdicts_.count(host) || paused()) return platform::NavigationVerdict::Allow;
  waiting_[host].push_back({id, tab});
  if (!inFlight_.count(host)) startLookup(host);
  return platform::NavigationVerdict::Defer;
}

void FamilyDns::startLookup(const std::string& host) {
  reapWorkers();
  inFlight_[host] = generation_;
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread t([lookup = lookup_, post = post_, cancel = cancel_, done, endpoint = endpoint_, host] {
      const dns::Outcome outcome = lookup(endpoint, host, *cancel);
      if (!cancel->load()) post(ev::DnsResult{host, filteredOf(outcome)});
      done->store(true);
    });
    workers_.push_back({std::move(t), std::move(done)});
  } catch (const std::system_error&) {
    // No thread today: the same as a lookup that failed.
    post_(ev::DnsResult{host, std::nullopt});
  }
}

void FamilyDns::reapWorkers() {
  std::erase_if(workers_, [](Worker& w) {
    if (!w.done->load()) return false;
    w.thread.join();
    return true;
  });
}

void FamilyDns::onResult(const ev::DnsResult& result) {
  const std::string& host = result.host;
  auto running = inFlight_.find(host);
  const bool current = running != inFlight_.end() && running->second == generation_;
  if (running != inFlight_.end()) inFlight_.erase(running);
  // A verdict of the provider that was replaced meanwhile is not this provider's: it is
  // neither kept nor counted, and whoever waited for it goes on unchecked, as after a failure.
  if (!current || !enabled()) {
    releaseWaiting(host);
    return;
  }
  if (!result.filtered) {
    if (++failures_ >= kFailuresBeforePause) {
      failures_ = 0;
      pauseUntil_ = now() + kPauseMs;
    }
    releaseWaiting(host);
    return;
  }
  failures_ = 0;
  verdicts_[host] = dns::Verdict{*result.filtered, now()};
  dirty_ = true;
  if (!*result.filtered) {
    releaseWaiting(host);
    return;
  }
  addBlocked(host);
  letThrough_[host] = releaseWaiting(host);
  post_(ev::DnsBlocked{host});
}

std::vector<TabId> FamilyDns::takeLetThrough(const std::string& host) {
  auto it = letThrough_.find(host);
  if (it == letThrough_.end()) return {};
  std::vector<TabId> tabs = std::move(it->second);
  letThrough_.erase(it);
  return tabs;
}

void FamilyDns::addBlocked(const std::string& host) {
  if (blocked_.insert(host).second && blockedHostsChanged_) blockedHostsChanged_();
}

void FamilyDns::publishIfChanged(const std::set<std::string>& before) {
  if (before != blocked_ && blockedHostsChanged_) blockedHostsChanged_();
}

std::vector<TabId> FamilyDns::releaseWaiting(const std::string& host) {
  std::vector<TabId> tabs;
  auto it = waiting_.find(host);
  if (it == waiting_.end()) return tabs;
  const std::vector<Held> held = std::move(it->second);
  waiting_.erase(it);
  for (const Held& h : held) {
    resolve_(h.id, true);
    tabs.push_back(h.tab);
  }
  return tabs;
}

void FamilyDns::releaseAll() {
  auto all = std::move(waiting_);
  waiting_.clear();
  for (const auto& [host, held] : all) {
    for (const Held& h : held) resolve_(h.id, true);
  }
}

void FamilyDns::prewarm(const nlohmann::json& urls) {
  if (!enabled() || paused() || !urls.is_array()) return;
  std::size_t taken = 0;
  for (const auto& item : urls) {
    if (!item.is_string()) continue;
    if (taken++ == kPrewarmMax) break;
    const std::string host = hostToCheck(item.get_ref<const std::string&>());
    if (host.empty() || verdicts_.count(host) || inFlight_.count(host)) continue;
    startLookup(host);
  }
}

void FamilyDns::save() {
  if (!dirty_ || readOnly_ || !dns::isProvider(provider_)) return;
  if (dns::saveCache(dataDir_, provider_, verdicts_)) dirty_ = false;
}

std::optional<bool> FamilyDns::verdict(const std::string& host) const {
  auto it = verdicts_.find(host);
  if (it == verdicts_.end()) return std::nullopt;
  return it->second.blocked;
}

std::size_t FamilyDns::waiting(const std::string& host) const {
  auto it = waiting_.find(host);
  return it == waiting_.end() ? 0 : it->second.size();
}

}  // namespace mirevo::host
