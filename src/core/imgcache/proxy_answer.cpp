#include "core/imgcache/proxy_answer.h"

#include "core/text/utf8.h"

namespace mirevo::imgcache {

namespace {

origin::OriginResponse plain(int status, const char* reason) {
  origin::OriginResponse r;
  r.status = status;
  r.reason = reason;
  r.headers = {{"Content-Type", "text/plain"}, {"Cache-Control", "no-cache"}};
  return r;
}

const std::atomic<bool>& cancelFlag(const ProxyEnv& env) {
  static const std::atomic<bool> kNotCancelled{false};
  return env.cancel ? *env.cancel : kNotCancelled;
}

bool cancelled(const ProxyEnv& env) { return cancelFlag(env).load(std::memory_order_relaxed); }

}  // namespace

int missStatus(const std::string& address, const ProxyEnv& env) {
  constexpr int kNever = 403, kNoCopyYet = 404;
  auto url = env.parser.parse(address);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->hostname.empty()) return kNever;
  if (isLocalHostName(url->hostname)) return kNever;
  std::string host = url->hostname;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  auto addresses = env.resolve(host, cancelFlag(env));
  if (!addresses || addresses->empty()) return kNever;
  for (const auto& ip : *addresses) {
    if (!isPublicAddress(ip)) return kNever;
  }
  return kNoCopyYet;
}

origin::OriginResponse answerProxy(const CopyStore& store, const std::optional<std::string>& address, int waitMs,
                                   const ProxyEnv& env) {
  if (!address || !(text::startsWith(*address, "http://") || text::startsWith(*address, "https://"))) {
    return plain(400, "Bad Request");
  }
  const double deadline = env.now() + waitMs;
  for (;;) {
    auto found = store.find(*address);
    if (found.state == CopyStore::State::Stored) {
      origin::OriginResponse r;
      r.headers = {{"Content-Type", found.copy.contentType}, {"Cache-Control", "no-cache"}};
      // The one copy of the picture's bytes: into the answer.
      r.ownedBody.assign(found.copy.bytes.view());
      return r;
    }
    if (found.state != CopyStore::State::Pending || env.now() >= deadline || cancelled(env)) break;
    env.sleep(kProxyPollMs);
  }
  if (cancelled(env)) return plain(404, "Not Found");
  return missStatus(*address, env) == 403 ? plain(403, "Forbidden") : plain(404, "Not Found");
}

}  // namespace mirevo::imgcache
