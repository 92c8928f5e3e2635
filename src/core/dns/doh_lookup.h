#pragma once
// One family DNS lookup over DNS-over-HTTPS: a GET of the endpoint with `name` and `type=A`
// and "accept: application/dns-json", read by readAnswer(). Blocking; it runs on a lookup
// thread of its own, never on the main thread.
#include <atomic>
#include <string_view>

#include "core/dns/doh_answer.h"

namespace mirevo::dns {

// The whole exchange (name resolution of the endpoint, connection, TLS, answer) must end
// within this time, or the lookup fails.
inline constexpr long kLookupTimeoutMs = 2500;

// A real answer is a few hundred bytes; a longer body is not one.
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// Asks `endpoint` about `host`. Only https is spoken, except plain http to a loopback
// endpoint; redirects are not followed; the status must be 200. Every failure (unusable
// endpoint, transport error, time-out, other status, oversized or unreadable body) gives
// Outcome::Failed. When `cancel` becomes true the lookup stops within about 50 ms and fails.
Outcome lookup(std::string_view endpoint, std::string_view host, const std::atomic<bool>* cancel = nullptr,
               long timeoutMs = kLookupTimeoutMs);

}  // namespace mirevo::dns
