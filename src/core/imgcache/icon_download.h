#pragma once
// One HTTP request for a site icon, with libcurl. Redirects are not followed here: the icon
// cache decides about each new address (a blocked host is never asked for anything).
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::imgcache {

inline constexpr long kIconTimeoutMs = 8000;
// The maker's site, named in the User-Agent of icon requests.
inline constexpr std::string_view kIconUserAgent = "Mirevo/0.1.0 (site icon; +https://mirevo.app)";

struct IconReply {
  enum class Kind { Failed, Body, Redirect };
  Kind kind = Kind::Failed;
  long status = 0;
  std::string body;      // Body: at most kMaxIconBytes + 1 bytes were kept (longer is refused anyway)
  std::string location;  // Redirect: the Location header as received
};

struct IconRequest {
  std::string url;
  std::string proxy;  // scheme://host[:port] of the proxy to use, "" for none
  long timeoutMs = kIconTimeoutMs;
};

// GET `request.url` with `User-Agent` kIconUserAgent and `Accept: image/*`. Status 200
// gives Body; 301, 302, 303, 307 and 308 with a Location header give Redirect; anything
// else, a network error, a time-out or a body beyond the icon limit gives Failed. Returns
// soon (within about 50 ms) after `cancel` turns true.
using IconFetch = std::function<IconReply(const IconRequest& request, const std::atomic<bool>& cancel)>;
IconReply fetchIcon(const IconRequest& request, const std::atomic<bool>& cancel);

}  // namespace mirevo::imgcache
