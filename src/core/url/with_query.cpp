#include "core/url/with_query.h"

namespace mirevo::url {
namespace {
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The serialisation of `url` up to its query, written from its parts as the URL Standard
// serialises a URL. A URL with an empty host ("file:///x") and one without a host
// ("foo:/x") have the same parts; only the address tells them apart.
std::string beforeQuery(const Url& url) {
  std::string out = url.protocol;
  const bool hasHost = !url.hostname.empty() || startsWith(url.href, url.protocol + "//");
  if (hasHost) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ':' + url.password;
      out += '@';
    }
    out += url.hostname;
    if (!url.port.empty()) out += ':' + url.port;
  } else if (startsWith(url.pathname, "//")) {
    out += "/.";  // keeps a path that begins with "//" from reading as a host
  }
  out += url.pathname;
  return out;
}
}  // namespace

std::string_view queryOf(const Url& url) {
  std::string_view q = url.search;
  if (!q.empty() && q.front() == '?') q.remove_prefix(1);
  return q;
}

std::optional<std::string> withQuery(const Url& url, std::optional<std::string_view> query) {
  std::string out = beforeQuery(url);
  // The address must be exactly these parts: the part before the query, the query as
  // `search` has it (or "?" alone for an empty one) and the fragment as `hash` has it (or
  // "#" alone). Each comparison is of equal texts, so no length of one text cuts another.
  std::string_view rest = url.href;
  if (!startsWith(rest, out)) return std::nullopt;
  rest.remove_prefix(out.size());
  if (!url.search.empty()) {
    if (!startsWith(rest, url.search)) return std::nullopt;
    rest.remove_prefix(url.search.size());
  } else if (startsWith(rest, "?")) {
    rest.remove_prefix(1);
  }
  const bool fragmentAsParts = rest == url.hash || (url.hash.empty() && rest == "#");
  if (!fragmentAsParts) return std::nullopt;
  if (query) {
    out += '?';
    out += *query;
  }
  out += rest;
  return out;
}

}  // namespace mirevo::url
