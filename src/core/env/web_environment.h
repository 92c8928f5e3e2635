#pragma once
// How the engine environment follows the settings that are read once at start-up: the
// secure-DNS decision (with its reachability probe) and the proxy address.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings_reads.h"
#include "core/url/url.h"

namespace mirevo::env {

// The published DNS-over-HTTPS query endpoint of the resolver that `familyDns` names:
// AdGuard's or Cloudflare's family filter, else Cloudflare's public resolver.
std::string resolverFor(std::string_view familyDns);

struct SecureDns {
  std::string state;     // "on", "off" or "fallback"
  std::string mode;      // "strict", "off" or "auto"
  std::string resolver;  // the template for strict mode, "" otherwise
  bool probed = false;
};

// Asks `url` (with the query for a reserved example name) within `timeoutMs`; true when the
// resolver answered with status 200.
using ResolverProbe = std::function<bool(const std::string& url, long timeoutMs)>;

// The real probe: an HTTPS GET with "accept: application/dns-json" through libcurl.
bool probeResolver(const std::string& url, long timeoutMs);

// The secure-DNS decision from `secureDns` and `familyDns`: "strict" is on without a probe,
// "off" is off, anything else probes the resolver for 0.8 s and falls back to automatic
// mode (state "fallback") when it does not answer 200.
SecureDns decideSecureDns(const settings::Record& settings, const ResolverProbe& probe);

// The proxy of the `proxyServer` setting as "scheme://host[:port]", or nothing when the
// value is not usable: it must be an absolute http, https, socks4 or socks5 URL with a host,
// no user name or password, no blank, double quote, comma or semicolon, a path of "" or "/"
// and no query.
std::optional<std::string> usableProxy(std::string_view setting, const url::Parser& parser);

}  // namespace mirevo::env
