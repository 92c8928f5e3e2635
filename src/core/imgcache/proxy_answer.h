#pragma once
// The image proxy's answer for the AI view: a picture copy when there is one (waiting for a
// copy that is being read, up to the wait limit), else a miss that tells the AI engine
// whether it may load the picture itself (404: an ordinary public address) or must never
// load it (403: not a web address, or a host on this machine or the local network).
// The proxy never fetches anything itself.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/imgcache/copy_store.h"
#include "core/imgcache/public_address.h"
#include "core/origin/origin_types.h"
#include "core/url/url.h"

namespace mirevo::imgcache {

inline constexpr int kProxyPollMs = 15;

struct ProxyEnv {
  const url::Parser& parser;
  Resolver resolve = resolveHost;
  // Milliseconds of a monotonic clock, and a sleep; tests replace both.
  std::function<double()> now;
  std::function<void(int ms)> sleep;
  const std::atomic<bool>* cancel = nullptr;  // a cancelled wait ends as a miss
};

// The status of a miss for `address` as requested: 403 when it does not parse, is not http
// or https, has no host, names a local host (isLocalHostName) or resolves to no address or
// to any address that is not public; 404 otherwise.
int missStatus(const std::string& address, const ProxyEnv& env);

// The answer to `/proxy` (run on a thread of its own): 400 without an address or for one
// that is not http or https; 200 with the copy's content type and bytes; else the miss.
// Every answer carries the origin's common headers; misses are "text/plain" and empty.
origin::OriginResponse answerProxy(const CopyStore& store, const std::optional<std::string>& address, int waitMs,
                                   const ProxyEnv& env);

}  // namespace mirevo::imgcache
