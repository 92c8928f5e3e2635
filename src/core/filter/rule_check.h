#pragma once
// The rule check: from a host name to "allowed" or a block category. Pure and fast (a few
// hash probes and one keyword scan); it runs for every navigation and document request.
// Beyond the host as written it reads a host in look-alike letters as the listed name it
// imitates, and an address by the addresses it carries (an archive, cache, reader,
// translator or redirector serving another site gets that site's verdict).
#include <optional>
#include <string>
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

// A block with what decided it, for explanations (`mirevo --check`).
struct RuleHit {
  std::string_view category;
  std::string carried;    // the host the address carries whose check gave the category ("": its own host)
  std::string lookalike;  // the listed name the decisive host imitates ("": listed as written)
  std::string shown;      // with `lookalike`: the decisive host as a person reads it (Unicode)
};

// The category that blocks `host`, or nothing when it is allowed. `host` is the host as the
// URL parser gives it (its `hostname`); it is normalised here. An empty host is allowed.
// Callers with a whole URL use ruleCheckUrl, which also lets the internal origin through.
std::optional<std::string_view> ruleCheck(const FilterState& state, std::string_view host);
std::optional<RuleHit> ruleHit(const FilterState& state, std::string_view host);

// The rule check for a parsed URL: addresses of the internal origin are always allowed
// (they are the browser's own pages, never a web host); any other URL is checked by its
// hostname and then by every host its path and query carry (see carriedHosts). A carried
// host written as an address gets the whole check; a bare name ("pornhub.com" as a path
// segment) is checked against the lists and the user's block list only, since a file name
// such as "xxx.md" reads like a host too.
std::optional<std::string_view> ruleCheckUrl(const FilterState& state, const url::Url& url);
std::optional<RuleHit> ruleHitUrl(const FilterState& state, const url::Url& url);

}  // namespace mirevo::filter
