#pragma once
// Link cleaning: tracking tags are taken off a page address before the page loads. The tag
// names come from the embedded "data/adblock.json" (members `params` and `paramPrefixes`).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/url/url.h"

namespace mirevo::protect {

struct TrackingParams {
  std::unordered_set<std::string> names;  // ASCII lower case
  std::vector<std::string> prefixes;      // ASCII lower case, file order

  // True when a query key (compared without regard to ASCII case, never decoded) is a
  // tracking tag.
  bool isTracking(std::string_view key) const;
};

// The tracking-tag part of an ad rule file. The file is read with the same strictness as
// the ad rules: a file with any fault yields no tags at all.
TrackingParams loadTrackingParams(std::string_view adblockJsonBytes);

// The tags of the embedded "data/adblock.json".
const TrackingParams& shippedTrackingParams();

// The cleaned address of an http or https address whose query holds tracking tags: the
// query pieces ("&"-separated, exactly as written) whose key is a tag are removed, the rest
// keep their order and spelling, and the "?" goes when nothing remains; the fragment stays.
// Nothing when there is nothing to remove.
std::optional<std::string> cleanLink(const url::Url& url, const TrackingParams& params);

// The last cleaned address of one tab that was answered with a redirect. A site that puts
// the tags back gets at most one redirect to the same address per 10 seconds.
struct LinkMemo {
  std::string url;
  std::int64_t atMs = 0;  // monotonic clock
  bool used = false;
};

// Whether a document request with `method` whose cleaned address is `cleaned` is answered
// with a redirect now; when it is, the memo records it. Only GET requests are redirected.
bool shouldRedirectCleaned(LinkMemo& memo, std::string_view cleaned, std::string_view method, std::int64_t nowMs);

// The redirect answer for a cleaned address.
inline constexpr int kCleanRedirectStatus = 307;
inline constexpr std::string_view kCleanRedirectReason = "Temporary Redirect";
// "Location: <cleaned>\r\nCache-Control: no-store"
std::string cleanRedirectHeaders(std::string_view cleaned);
inline constexpr std::string_view kLinksCleanedCounter = "linksCleaned";

}  // namespace mirevo::protect
