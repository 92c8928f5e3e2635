#pragma once
// The ad check of one request of a page, the test whether ads are blocked on a page at all,
// and the pop-up ad check. All are pure functions of the ad rules, the user's ad settings and
// the request; they run inside the engine's callbacks for every request, so they never
// allocate for an ordinary address.
#include <string_view>

#include "core/adblock/ad_rules.h"
#include "core/adblock/request_kind.h"
#include "core/filter/filter_state.h"
#include "core/url/url.h"

namespace mirevo::adblock {

enum class AdVerdict {
  kNone,        // not an ad
  kAdHost,      // the request goes to a listed ad or tracker host
  kAdPattern,   // the request's path or query holds a listed ad fragment
};

// "ad-host", "ad-pattern" or "" (for counting and for traces).
std::string_view verdictName(AdVerdict verdict);

// True when ads are blocked on a page of `pageHost`: `blockAds` is on and no entry of
// `adAllowSites` is the page's site or a parent of it. A page without a host is matched by no
// entry, so ads are blocked on it.
bool adsApply(const filter::FilterSettings& settings, std::string_view pageHost);

// The ad check of one request of a page whose host is `pageHost`, with `pathAndQuery` as
// pathAndQueryOf gives it. In order: a frame of a page without a host is never checked; a
// request to the page's own registrable site is first party and never an ad; an exception
// host is never an ad; then listed hosts; then, except for kind kOther, the patterns. Hosts
// are compared without case, trailing dots or one leading "www."; patterns see the path and
// query in the comparable form of address_text.h, so upper case and escaped letters change
// nothing.
AdVerdict adCheck(const AdRules& rules, std::string_view requestHost, std::string_view pathAndQuery,
                  std::string_view pageHost, RequestKind kind);

// The same for a parsed request address (no host: no ad).
AdVerdict adCheckUrl(const AdRules& rules, const url::Url& request, std::string_view pageHost, RequestKind kind);

// The whole ad decision of the request hooks for a request of kinds 1 to 4, or a sub-frame
// navigation (kind 0): the ads-apply test for the page, then the ad check.
AdVerdict decideAdRequest(const AdRules& rules, const filter::FilterSettings& settings, const url::Url& request,
                          std::string_view pageHost, RequestKind kind);

// True when a new window that a page of `openerPageHost` asks for, to `targetHost`, is an ad
// pop-up and must not open: ads apply on the opener's page, the target is not an exception
// and is (or is under) a listed ad host. Pop-ups are not compared with the patterns and have
// no first-party exception.
bool isPopupAd(const AdRules& rules, const filter::FilterSettings& settings, std::string_view openerPageHost,
               std::string_view targetHost);

}  // namespace mirevo::adblock
