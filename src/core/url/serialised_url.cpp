#include "core/url/serialised_url.h"

#include <algorithm>
#include <array>

namespace mirevo::url {
namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isPrintable(char c) { return c > ' ' && c < 0x7f; }

// Whether every byte of `s` is printable ASCII outside `escaped`: the characters that the
// serialiser escapes in that part (on top of controls, space and non-ASCII, which it escapes
// everywhere), or that end the part.
bool allKept(std::string_view s, std::string_view escaped) {
  for (char c : s) {
    if (!isPrintable(c) || escaped.find(c) != std::string_view::npos) return false;
  }
  return true;
}

// The sets below are the URL Standard's percent-encode sets for each part, widened where
// a character would need a closer look ("^" and "|" in paths, "\" anywhere, since special
// URLs read it as "/").
constexpr std::string_view kUserinfoEscaped = "\"#<>?`{}/:;=@[\\]^|";
constexpr std::string_view kPathEscaped = "\"#<>?`{}\\^|";
constexpr std::string_view kSpecialQueryEscaped = "\"#<>'\\";
constexpr std::string_view kQueryEscaped = "\"#<>\\";
constexpr std::string_view kFragmentEscaped = "\"<>`\\";
// An opaque host (non-special schemes) is kept as written, but never holds these.
constexpr std::string_view kOpaqueHostForbidden = "#/:<>?@[\\]^|";

struct Special {
  std::string_view scheme;
  std::string_view defaultPort;
};
constexpr std::array<Special, 5> kSpecial = {
    {{"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}, {"ftp", "21"}}};

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// A decimal from 0 to 255 without leading zeros.
bool isOctet(std::string_view s) {
  if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0')) return false;
  int v = 0;
  for (char c : s) {
    if (!isDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  return v <= 255;
}

bool isDottedQuad(std::string_view host) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = host.find('.');
    if (dot == std::string_view::npos || !isOctet(host.substr(0, dot))) return false;
    host.remove_prefix(dot + 1);
  }
  return isOctet(host);
}

// A host of a special scheme as the Standard writes a plain domain name: lower-case
// letters, digits, "-" and "_" in non-empty labels (one trailing dot allowed). Labels in
// punycode would need the IDNA checks, and a name ending in a number is read as an IPv4
// address, so only a canonical dotted quad passes as a number.
bool isSerialisedDomain(std::string_view host) {
  if (host.empty()) return false;
  std::string_view labels = host;
  if (labels.back() == '.') labels.remove_suffix(1);
  std::string_view last;
  while (true) {
    const std::size_t dot = labels.find('.');
    const std::string_view label = labels.substr(0, dot);
    if (label.empty()) return false;
    if (label.size() >= 4 && equalsNoCase(label.substr(0, 4), "xn--")) return false;
    for (char c : label) {
      if (!isLower(c) && !isDigit(c) && c != '-' && c != '_') return false;
    }
    last = label;
    if (dot == std::string_view::npos) break;
    labels.remove_prefix(dot + 1);
  }
  if (isDigit(last.front())) return isDottedQuad(host);
  return true;
}

// A path segment that the parser would resolve away ("." or "..", escaped or not).
bool isDotSegment(std::string_view s) {
  return s == "." || s == ".." || equalsNoCase(s, "%2e") || equalsNoCase(s, ".%2e") || equalsNoCase(s, "%2e.") ||
         equalsNoCase(s, "%2e%2e");
}

bool hasDotSegment(std::string_view path) {
  while (!path.empty()) {
    path.remove_prefix(1);  // the "/" before each segment
    const std::size_t end = path.find('/');
    if (isDotSegment(path.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    path.remove_prefix(end);
  }
  return false;
}

bool isPortText(std::string_view port, std::string_view defaultPort) {
  if (port.empty() || port.size() > 5 || (port.size() > 1 && port[0] == '0') || port == defaultPort) return false;
  long v = 0;
  for (char c : port) {
    if (!isDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  return v <= 65535;
}

}  // namespace

std::optional<Url> readSerialisedUrl(std::string_view text) {
  // Scheme: a lower-case letter, then lower-case letters, digits, "+", "-", ".".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isLower(text[0])) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  for (char c : scheme) {
    if (!isLower(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  // A file URL's host has rules of its own (drive letters, "localhost"); it goes the slow way.
  if (scheme == "file") return std::nullopt;
  const Special* special = nullptr;
  for (const auto& s : kSpecial) {
    if (s.scheme == scheme) special = &s;
  }

  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  Url u;
  const std::size_t at = authority.find('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t sep = userinfo.find(':');
    const std::string_view user = userinfo.substr(0, sep);
    const std::string_view password = sep == std::string_view::npos ? std::string_view() : userinfo.substr(sep + 1);
    // The serialiser writes "@" only for credentials, and ":" only before a password.
    if (!allKept(user, kUserinfoEscaped) || !allKept(password, kUserinfoEscaped)) return std::nullopt;
    if ((user.empty() && password.empty()) || (sep != std::string_view::npos && password.empty())) return std::nullopt;
    u.username = user;
    u.password = password;
    authority.remove_prefix(at + 1);
  }

  const std::size_t portSep = authority.find(':');
  const std::string_view host = authority.substr(0, portSep);
  if (portSep != std::string_view::npos) {
    if (!isPortText(authority.substr(portSep + 1), special ? special->defaultPort : std::string_view())) {
      return std::nullopt;
    }
    u.port = authority.substr(portSep + 1);
  }
  if (special ? !isSerialisedDomain(host) : (host.empty() || !allKept(host, kOpaqueHostForbidden))) {
    return std::nullopt;
  }
  u.hostname = host;

  const std::size_t queryAt = rest.find('?');
  const std::size_t fragmentAt = rest.find('#');
  const std::string_view path = rest.substr(0, std::min(queryAt, fragmentAt));
  if ((special && path.empty()) || (!path.empty() && path[0] != '/')) return std::nullopt;
  if (!allKept(path, kPathEscaped) || hasDotSegment(path)) return std::nullopt;
  u.pathname = path;

  if (queryAt != std::string_view::npos && queryAt < fragmentAt) {
    const std::string_view query = rest.substr(queryAt + 1, fragmentAt == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : fragmentAt - queryAt - 1);
    if (!allKept(query, special ? kSpecialQueryEscaped : kQueryEscaped)) return std::nullopt;
    if (!query.empty()) u.search = "?" + std::string(query);
  }
  if (fragmentAt != std::string_view::npos) {
    const std::string_view fragment = rest.substr(fragmentAt + 1);
    if (!allKept(fragment, kFragmentEscaped)) return std::nullopt;
    if (!fragment.empty()) u.hash = "#" + std::string(fragment);
  }
  u.href = text;
  u.protocol = std::string(scheme) + ":";
  return u;
}

}  // namespace mirevo::url
