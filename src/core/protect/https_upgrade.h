#pragma once
// Plain-HTTP addresses of public hosts are loaded over HTTPS instead; when the HTTPS form
// fails soon after, the user is asked before the plain page opens. The state here is per
// process and in memory only; every function is pure apart from the state it is handed.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/filter/filter_state.h"
#include "core/url/url.h"

namespace mirevo::protect {

// False for hosts that cannot have a public certificate: empty, "localhost" and the local
// suffixes (".localhost", ".local", ".lan", ".home", ".internal"), single labels, and the
// private, loopback, link-local and unspecified IPv4 and IPv6 addresses.
bool isPublicHost(std::string_view host);

// An upgrade the navigation check made: the host (ASCII lower case) and the address before.
struct PendingUpgrade {
  std::string host;
  std::string httpUrl;

  bool operator==(const PendingUpgrade&) const = default;
};

class HttpsUpgrades {
 public:
  // True when the user chose, in this run, to open the host's registrable site over HTTP.
  bool plainAllowed(std::string_view host) const;

  // The `allowInsecure` choice for an "http://" address: refused (false) when the host is
  // empty or the rule check blocks it; otherwise the host's registrable site is allowed over
  // plain HTTP for the rest of the run and the caller loads the address.
  bool allowPlain(const filter::FilterState& state, const url::Url& httpUrl);

  // The registrable sites allowed over plain HTTP, in byte order (to hand a copy of this
  // state to another process).
  std::vector<std::string> plainSites() const { return {plainSites_.begin(), plainSites_.end()}; }
  // Replaces the allowed sites with `sites` (registrable sites as plainSites() gives them).
  void setPlainSites(const std::vector<std::string>& sites) { plainSites_ = {sites.begin(), sites.end()}; }

  // Remembers an upgrade; a new upgrade of the same host replaces the old one.
  void record(const PendingUpgrade& upgrade, std::int64_t nowMs);

  // After a failed navigation of a tab whose page host is `pageHost` (normalised): the
  // "http://" address to ask about, when an upgrade of that host happened less than 25
  // seconds ago; the caller posts `Blocked` {tab, that address, "insecure"}, whose effects
  // (filter::blockedEffects) only show the question page. Nothing leaves the failure to the
  // ordinary error page.
  std::optional<std::string> failedUpgrade(std::string_view pageHost, std::int64_t nowMs) const;

 private:
  struct Entry {
    std::int64_t atMs = 0;
    std::string httpUrl;
  };
  std::set<std::string, std::less<>> plainSites_;
  std::map<std::string, Entry, std::less<>> pending_;
};

// The upgrade of a plain-HTTP address, when it applies: the HTTPS address to load instead
// and the pending upgrade to record. Nothing for other schemes, hosts that are not public
// and sites allowed over plain HTTP. `upgrades` may be null (no site allowed).
struct Upgrade {
  std::string httpsUrl;
  PendingUpgrade pending;
};
std::optional<Upgrade> httpsUpgrade(const url::Url& url, const HttpsUpgrades* upgrades);

inline constexpr std::string_view kHttpsUpgradedCounter = "httpsUpgraded";

}  // namespace mirevo::protect
