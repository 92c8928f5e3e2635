#pragma once
// The rule check: from a host name to "allowed" or a block category. Pure and fast (a few
// hash probes and one keyword scan); it runs for every navigation and document request.
#include <optional>
#include <string_view>

#include "core/filter/filter_state.h"
#include "core/url/url.h"

namespace mirevo::filter {

// Block categories. The words travel unchanged to the blocked page.
inline constexpr std::string_view kNotAllowed = "notallowed";
inline constexpr std::string_view kCustom = "custom";
inline constexpr std::string_view kBypass = "bypass";
inline constexpr std::string_view kAdult = "adult";
inline constexpr std::string_view kKeyword = "keyword";
inline constexpr std::string_view kGambling = "gambling";
inline constexpr std::string_view kDating = "dating";
inline constexpr std::string_view kSearch = "search";
inline constexpr std::string_view kFake = "fake";
inline constexpr std::string_view kInsecure = "insecure";
inline constexpr std::string_view kDns = "dns";

// The category that blocks `host`, or nothing when it is allowed. `host` is the host as the
// URL parser gives it (its `hostname`); it is normalised here. An empty host is allowed.
// Callers with a whole URL use ruleCheckUrl, which also lets the internal origin through.
std::optional<std::string_view> ruleCheck(const FilterState& state, std::string_view host);

// The rule check for a parsed URL: addresses of the internal origin are always allowed
// (they are the browser's own pages, never a web host), any other URL is checked by its
// hostname.
std::optional<std::string_view> ruleCheckUrl(const FilterState& state, const url::Url& url);

}  // namespace mirevo::filter
