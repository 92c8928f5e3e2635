#include "core/protect/safe_search.h"

#include <array>

#include "core/filter/host_names.h"
#include "core/text/utf8.h"
#include "core/url/form.h"
#include "core/url/with_query.h"

namespace mirevo::protect {
namespace {
using text::endsWith;
using text::startsWith;

struct StrictParam {
  std::string_view key;
  std::string_view value;
};

// "Begins with" for a path compares its first seven characters, so the path needs at
// least seven.
bool pathBegins(std::string_view path, std::initializer_list<std::string_view> prefixes) {
  if (path.size() < 7) return false;
  for (auto p : prefixes) {
    if (path.substr(0, 7) == p) return true;
  }
  return false;
}

bool hasPairNamed(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view name) {
  for (const auto& p : pairs) {
    if (p.first == name) return true;
  }
  return false;
}

// The strict parameter of the first engine whose host and path tests hold.
std::optional<StrictParam> strictParamFor(std::string_view host, std::string_view path,
                                          const std::vector<std::pair<std::string, std::string>>& pairs) {
  if (startsWith(host, "www.google.") || startsWith(host, "google.")) {
    if (path == "/search" || pathBegins(path, {"/images"})) return StrictParam{"safe", "active"};
  }
  if (endsWith(host, "bing.com") && pathBegins(path, {"/search", "/images", "/videos"}))
    return StrictParam{"adlt", "strict"};
  if ((host == "duckduckgo.com" || host == "html.duckduckgo.com" || host == "lite.duckduckgo.com") &&
      hasPairNamed(pairs, "q"))
    return StrictParam{"kp", "1"};
  if (endsWith(host, "search.yahoo.com") && pathBegins(path, {"/search"})) return StrictParam{"vm", "r"};
  if (host == "search.brave.com" && pathBegins(path, {"/search", "/images", "/videos"}))
    return StrictParam{"safesearch", "strict"};
  return std::nullopt;
}

constexpr std::array<std::string_view, 4> kRestrictedHosts = {"youtube.com", "youtube-nocookie.com",
                                                               "youtubei.googleapis.com", "youtube.googleapis.com"};
}  // namespace

std::optional<std::string> safeSearchRewrite(const url::Url& parsed) {
  const std::string host = text::asciiLower(parsed.hostname);
  const auto pairs = url::parseForm(url::queryOf(parsed));
  const auto strict = strictParamFor(host, parsed.pathname, pairs);
  if (!strict) return std::nullopt;
  for (const auto& [name, value] : pairs) {
    if (name == strict->key && value == strict->value) return std::nullopt;
  }
  std::string newQuery;
  for (const auto& [name, value] : pairs) {
    if (name == strict->key) continue;
    newQuery += url::formEncode(name) + "=" + url::formEncode(value) + "&";
  }
  newQuery += std::string(strict->key) + "=" + std::string(strict->value);
  return url::withQuery(parsed, newQuery);
}

std::optional<std::pair<std::string_view, std::string_view>> restrictedModeHeader(std::string_view host) {
  const std::string lower = text::asciiLower(host);
  for (auto h : kRestrictedHosts) {
    if (filter::domainMatch(lower, h)) return std::pair<std::string_view, std::string_view>{"YouTube-Restrict", "Moderate"};
  }
  return std::nullopt;
}

}  // namespace mirevo::protect
