#pragma once
// Reading what a family-filtering resolver says about a name, from its DNS-over-HTTPS
// answer in the JSON form (the schema Google and Cloudflare publish, which AdGuard follows).
//
// A family resolver refuses a name in one of a few ways, and each provider has its own:
// Cloudflare answers "0.0.0.0" (or "::") and adds the extended DNS error 17 "Filtered" as a
// comment; AdGuard answers the address of one of its two block pages; other filters answer
// NXDOMAIN or REFUSED with an extended DNS error. A name that simply does not exist is an
// NXDOMAIN without one, and says nothing against the site.
#include <array>
#include <string_view>

namespace mirevo::dns {

enum class Outcome {
  Allowed,
  Blocked,
  // No verdict: the resolver could not be reached, failed, or answered something that is
  // not a DNS answer. The site is let through and asked about again next time.
  Failed,
};

// Addresses that mean "blocked" in an answer record: the null addresses every filtering
// resolver uses, and AdGuard's two block pages (94.140.14.33 for dangerous sites,
// 94.140.14.35 for its parental filter).
inline constexpr std::array<std::string_view, 4> kBlockedAddresses = {"0.0.0.0", "::", "94.140.14.33",
                                                                      "94.140.14.35"};

bool isBlockedAddress(std::string_view data);

// DNS response codes a verdict can rest on.
inline constexpr int kStatusNoError = 0;
inline constexpr int kStatusNxDomain = 3;
inline constexpr int kStatusRefused = 5;

// True when a comment of the answer carries an extended DNS error (RFC 8914) that says the
// resolver filtered the name on purpose: 15 Blocked, 16 Censored or 17 Filtered, written
// as "EDE(17): Filtered" (the form Cloudflare uses).
bool commentSaysFiltered(std::string_view comment);

// The verdict of one answer body:
// - an `Answer` record whose `data` is a blocked address, or a filtering extended error in
//   `Comment` (a string or an array of strings): Blocked, whatever the status;
// - otherwise status 0 (NOERROR) or 3 (NXDOMAIN, a name that does not exist): Allowed;
// - any other status (SERVFAIL, REFUSED without a filtering error, ...), a missing or
//   non-integer `Status`, or a body that is not a JSON object: Failed.
Outcome readAnswer(std::string_view body);

}  // namespace mirevo::dns
