#include "host/icon_cache.h"

#include "core/imgcache/icon_host.h"
#include "core/imgcache/icon_kind.h"
#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"
#include "host/site_name.h"

namespace mirevo::host {

namespace {

bool isWebAddress(std::string_view url) {
  return text::startsWith(url, "http://") || text::startsWith(url, "https://");
}

origin::OriginResponse noIcon() {
  origin::OriginResponse r;
  r.status = 404;
  r.reason = "Not Found";
  r.headers = {{"Content-Type", "text/plain"}, {"Cache-Control", "no-cache"}};
  return r;
}

origin::OriginResponse iconResponse(imgcache::Icon icon) {
  origin::OriginResponse r;
  r.headers = {{"Content-Type", std::move(icon.contentType)}, {"Cache-Control", "no-cache"}};
  r.ownedBody = std::move(icon.bytes);
  return r;
}

}  // namespace

// One icon download in flight: the site it is for, the address asked now, how many
// redirects led there, and the route request waiting for it (null for a page's report).
struct IconCache::Download {
  std::string host;
  std::string url;
  int redirects = 0;
  std::shared_ptr<origin::OriginResponder> responder;
};

IconCache::IconCache(const url::Parser& parser, Wiring wiring)
    : parser_(parser),
      wiring_(std::move(wiring)),
      files_(wiring_.dataDir),
      alive_(std::make_shared<IconCache*>(this)) {
  if (!wiring_.fetch) wiring_.fetch = imgcache::fetchIcon;
}

IconCache::~IconCache() {
  *alive_ = nullptr;
  workers_.stop();
}

bool IconCache::tryAttempt(const std::string& host) {
  std::lock_guard lock(mutex_);
  return attempted_.insert(host).second;
}

bool IconCache::attempted(const std::string& host) const {
  std::lock_guard lock(mutex_);
  return attempted_.count(host) != 0;
}

void IconCache::markKnown(const std::string& host, bool cached) {
  std::lock_guard lock(mutex_);
  known_[host] = cached;
}

void IconCache::pageReportedIcon(std::string_view pageUrl, std::string_view iconUrl) {
  if (wiring_.readOnly || !isWebAddress(iconUrl)) return;
  auto host = imgcache::normaliseIconHost(hostOf(parser_, pageUrl));
  if (!host) return;
  {
    std::lock_guard lock(mutex_);
    if (attempted_.count(*host)) return;
    if (auto it = known_.find(*host); it != known_.end() && it->second) return;
  }
  const std::string address(iconUrl);
  if (wiring_.blocked && wiring_.blocked(address)) return;
  workers_.start([this, host = *host, address](const std::atomic<bool>& cancel) {
    // Only a missing file is fetched: a cached icon is never refreshed. A good one is
    // remembered, so that the site's further reports start no thread at all.
    if (files_.read(host)) {
      markKnown(host, true);
      return;
    }
    std::error_code ec;
    if (std::filesystem::exists(files_.fileOf(host), ec) || !tryAttempt(host)) return;
    runDownload(Download{host, address, 0, nullptr}, cancel);
  });
}

void IconCache::answerRoute(const std::string& rest, bool internalReferer,
                            std::shared_ptr<origin::OriginResponder> responder) {
  auto host = imgcache::normaliseIconHost(rest);
  if (!host) {
    responder->respond(noIcon());
    return;
  }
  const std::string address = "https://" + *host + "/favicon.ico";
  // Decided here, on the main thread, where the protection state lives.
  const bool mayDownload = internalReferer && !(wiring_.blocked && wiring_.blocked(address));
  workers_.start([this, host = *host, address, mayDownload, responder](const std::atomic<bool>& cancel) {
    if (auto icon = files_.read(host)) {
      markKnown(host, true);
      responder->respond(iconResponse(std::move(*icon)));
      return;
    }
    if (!mayDownload || !tryAttempt(host)) {
      responder->respond(noIcon());
      return;
    }
    runDownload(Download{host, address, 0, responder}, cancel);
  });
}

// On a worker thread: one request, then its outcome.
void IconCache::runDownload(Download d, const std::atomic<bool>& cancel) {
  imgcache::IconReply reply = wiring_.fetch(imgcache::IconRequest{d.url, wiring_.proxy}, cancel);
  if (cancel) {
    if (d.responder) d.responder->respond(noIcon());
    return;
  }
  finishDownload(std::move(d), std::move(reply));
}

void IconCache::finishDownload(Download d, imgcache::IconReply reply) {
  using Kind = imgcache::IconReply::Kind;
  if (reply.kind == Kind::Redirect) {
    // The next address is checked on the main thread before anyone is asked for it.
    std::weak_ptr<IconCache*> token = alive_;
    auto responder = d.responder;
    const bool posted = wiring_.post && wiring_.post([token, d, location = reply.location]() mutable {
      auto self = token.lock();
      if (self && *self) {
        (*self)->followRedirect(std::move(d), location);
      } else if (d.responder) {
        d.responder->respond(noIcon());
      }
    });
    if (!posted && responder) responder->respond(noIcon());
    return;
  }
  auto type = reply.kind == Kind::Body ? imgcache::iconContentType(reply.body) : std::nullopt;
  if (!type) {
    if (d.responder) d.responder->respond(noIcon());
    return;
  }
  const bool written = !wiring_.readOnly && files_.write(d.host, reply.body);
  if (written) markKnown(d.host, true);
  if (d.responder) d.responder->respond(iconResponse(imgcache::Icon{std::string(*type), std::move(reply.body)}));
  if (written && wiring_.post && wiring_.stored) {
    std::weak_ptr<IconCache*> token = alive_;
    wiring_.post([token, host = d.host] {
      auto self = token.lock();
      if (self && *self) (*self)->wiring_.stored(host);
    });
  }
}

void IconCache::followRedirect(Download d, const std::string& location) {
  auto target = parser_.parse(location, d.url);
  const bool ok = target && (target->scheme() == "http" || target->scheme() == "https") &&
                  d.redirects < kMaxRedirects && !(wiring_.blocked && wiring_.blocked(target->href));
  if (!ok) {
    if (d.responder) d.responder->respond(noIcon());
    return;
  }
  d.url = target->href;
  ++d.redirects;
  workers_.start([this, d = std::move(d)](const std::atomic<bool>& cancel) mutable { runDownload(std::move(d), cancel); });
}

std::string IconCache::shownIcon(std::string_view reportedIcon, std::string_view pageHost) const {
  if (text::startsWith(reportedIcon, "data:image/") || origin::isInternal(reportedIcon)) {
    return std::string(reportedIcon);
  }
  if (!isWebAddress(reportedIcon)) return {};
  auto host = imgcache::normaliseIconHost(pageHost);
  if (!host) return {};
  std::optional<bool> cached;
  {
    std::lock_guard lock(mutex_);
    if (auto it = known_.find(*host); it != known_.end()) cached = it->second;
  }
  if (!cached) {
    // Looked at once per site and run; later writes of this cache update the answer.
    cached = files_.read(*host).has_value();
    // A download that wrote the file meanwhile has said so already; its word stands.
    std::lock_guard lock(mutex_);
    cached = known_.emplace(*host, *cached).first->second;
  }
  if (!*cached) return {};
  return std::string(origin::kInternalPrefix) + "favicon/" + *host;
}

}  // namespace mirevo::host
