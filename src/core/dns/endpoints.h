#pragma once
// Which family-filtering DNS-over-HTTPS resolver the checker asks, and the exact request
// address for one name. The providers' published endpoints are the defaults of two
// settings, so a test (or a family with its own filtering resolver) can point the checker
// elsewhere; an address that is not usable falls back to the provider's own.
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings_reads.h"

namespace mirevo::dns {

// `familyDns` values that turn the checker on; anything else turns it off.
inline constexpr std::string_view kCloudflare = "cloudflare";
inline constexpr std::string_view kAdguard = "adguard";

// The providers' family-filtering endpoints of the JSON form.
inline constexpr std::string_view kCloudflareFamilyEndpoint = "https://family.cloudflare-dns.com/dns-query";
inline constexpr std::string_view kAdguardFamilyEndpoint = "https://family.adguard-dns.com/resolve";

// The settings that hold them.
inline constexpr std::string_view kCloudflareEndpointKey = "familyDnsCloudflareUrl";
inline constexpr std::string_view kAdguardEndpointKey = "familyDnsAdguardUrl";

bool isProvider(std::string_view familyDns);

// True for an absolute https URL with a host, or an http URL whose host is this machine's
// loopback (127.0.0.1, ::1 or localhost), where nothing travels over a network. A name sent
// anywhere else in the clear would tell every network on the way which sites are visited.
bool usableEndpoint(std::string_view endpoint);

// The endpoint the settings choose: for "cloudflare" or "adguard" that provider's setting
// when it is usable, else its published endpoint; "" when the checker is off.
std::string endpointFor(const settings::Record& settings);

// The request address for `host`: the endpoint with the query parameters `name` (the host,
// percent-encoded where needed) and then `type` = "A" appended, any fragment dropped.
// Nothing when the endpoint is not usable.
std::optional<std::string> queryUrl(std::string_view endpoint, std::string_view host);

// True when the endpoint may be asked over plain http (a loopback endpoint).
bool isLoopbackEndpoint(std::string_view endpoint);

}  // namespace mirevo::dns
