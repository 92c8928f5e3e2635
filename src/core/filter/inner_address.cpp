#include "core/filter/inner_address.h"

#include <array>
#include <cstring>

#include "core/filter/idn_hosts.h"
#include "core/filter/top_level_domains.h"
#include "core/url/form.h"
#include "core/url/with_query.h"

namespace mirevo::filter {
namespace {

constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes of a word that may be a host name; "@" is kept so that an e-mail address stays one
// word (and is then not taken for a site). A table, since every byte of every address
// passes this test.
constexpr std::array<bool, 256> kWordBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    table[b] = isAsciiAlnum(b) || b == '.' || b == '-' || b == '_' || b == '@' || b >= 0x80;
  }
  return table;
}();

bool isWordByte(unsigned char c) { return kWordBytes[c]; }

// Where the authority of an address ends.
bool endsAuthority(unsigned char c) {
  return c <= 0x20 || c == '/' || c == '\\' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' ||
         c == '>' || c == '&' || c == '|' || c == 0x7F;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lowerAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

// `name` in lower-case ASCII (punycode for international names), without trailing dots, when
// it is a well-formed host name; nothing otherwise.
std::optional<std::string> asciiHostName(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 4 * kMaxHostLength) return std::nullopt;
  std::string host;
  bool ascii = true;
  for (unsigned char c : name) ascii &= c < 0x80;
  if (ascii) {
    host.reserve(name.size());
    for (char c : name) host += lowerAscii(c);
  } else if (auto converted = hostToAscii(name)) {
    host = std::move(*converted);
  } else {
    return std::nullopt;
  }
  if (host.empty() || host.size() > kMaxHostLength) return std::nullopt;
  if (host.front() == '[') return host.back() == ']' ? std::optional(host) : std::nullopt;  // IPv6 literal
  std::size_t label = 0;
  for (char c : host) {
    if (c == '.') {
      if (label == 0) return std::nullopt;
      label = 0;
    } else if (isAsciiAlnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
      if (++label > kMaxLabelLength) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return host;
}

class Collector {
 public:
  Collector(std::vector<CarriedHost>& out, std::size_t max) : out_(out), max_(max) {}
  bool full() const { return out_.size() >= max_; }

  void add(std::string host, bool addressed) {
    for (auto& known : out_) {
      if (known.host == host) {
        known.addressed |= addressed;
        return;
      }
    }
    if (!full()) out_.push_back({std::move(host), addressed});
  }

 private:
  std::vector<CarriedHost>& out_;
  std::size_t max_;
};

// The address whose scheme's colon is at `colon`: its host, without user name and port.
void addAddressAt(std::string_view text, std::size_t colon, Collector& found) {
  std::size_t begin = colon + 1;
  while (begin < text.size() && (text[begin] == '/' || text[begin] == '\\')) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !endsAuthority(static_cast<unsigned char>(text[end]))) ++end;
  std::string_view host = text.substr(begin, end - begin);
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (!host.empty() && host.front() == '[') {
    host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
  } else if (const std::size_t port = host.find(':'); port != std::string_view::npos) {
    host = host.substr(0, port);
  }
  // A server decodes escapes in the host as the URL Standard does.
  const std::string decoded = host.find('%') == std::string_view::npos ? std::string(host) : url::formDecode(host);
  if (auto name = asciiHostName(decoded)) found.add(std::move(*name), true);
}

// A word that names a site by itself: two labels or more, the last a top-level domain.
void addBareName(std::string_view word, bool afterDoubleSlash, Collector& found) {
  if (word.find('@') != std::string_view::npos) return;  // an e-mail address names no site
  while (!word.empty() && (word.front() == '.' || word.front() == '-')) word.remove_prefix(1);
  while (!word.empty() && (word.back() == '.' || word.back() == '-')) word.remove_suffix(1);
  const std::size_t lastDot = word.rfind('.');
  if (lastDot == std::string_view::npos || lastDot == 0) return;
  // Most words that hold a dot are file names and numbers; their last label settles it before
  // anything is copied.
  const std::string_view last = word.substr(lastDot + 1);
  bool asciiLast = true;
  for (unsigned char c : last) asciiLast &= c < 0x80;
  if (asciiLast) {
    std::array<char, 64> lowered;
    if (last.size() > lowered.size()) return;
    for (std::size_t i = 0; i < last.size(); ++i) lowered[i] = lowerAscii(last[i]);
    if (!isTopLevelDomain(std::string_view(lowered.data(), last.size()))) return;
  }
  auto host = asciiHostName(word);
  if (!host) return;
  const std::size_t dot = host->rfind('.');
  if (dot == std::string::npos || !isTopLevelDomain(std::string_view(*host).substr(dot + 1))) return;
  const bool addressed = afterDoubleSlash || host->rfind("www.", 0) == 0;
  found.add(std::move(*host), addressed);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isEscapeAt(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && text[i] == '%' && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
}

// `decodedLater`: a round of decoding follows, which will read every word that touches an
// escape ("%2Fexample.com", "ex%61mple.com") whole; here such a word is only a fragment.
void scanText(std::string_view text, bool decodedLater, Collector& found) {
  std::size_t escapeEnd = std::string_view::npos;  // where the last escape ended
  for (std::size_t i = 0; i < text.size() && !found.full();) {
    if (!isWordByte(static_cast<unsigned char>(text[i]))) {
      if (isEscapeAt(text, i)) {
        // An escaped escape ("%252F", "%25252F") is one escape encoded more than once.
        bool percent = text[i + 1] == '2' && text[i + 2] == '5';
        i += 3;
        while (percent && i + 1 < text.size() && isHexDigit(text[i]) && isHexDigit(text[i + 1])) {
          percent = text[i] == '2' && text[i + 1] == '5';
          i += 2;
        }
        escapeEnd = i;
      } else {
        ++i;
      }
      continue;
    }
    const std::size_t start = i;
    bool dotted = false;
    while (i < text.size() && isWordByte(static_cast<unsigned char>(text[i]))) dotted |= text[i++] == '.';
    const std::string_view word = text.substr(start, i - start);
    if (i < text.size() && text[i] == ':' && (equalsIgnoringCase(word, "http") || equalsIgnoringCase(word, "https"))) {
      addAddressAt(text, i, found);
    } else if (dotted && !(decodedLater && (start == escapeEnd || isEscapeAt(text, i)))) {
      // "//site.example" at the start of a value is an address without its scheme.
      const bool afterDoubleSlash =
          start >= 2 && text[start - 1] == '/' && text[start - 2] == '/' && (start == 2 || text[start - 3] == '=');
      addBareName(word, afterDoubleSlash, found);
    }
  }
}

}  // namespace

std::vector<CarriedHost> carriedHostsIn(std::string_view text, const CarriedLimits& limits) {
  std::vector<CarriedHost> out;
  Collector found(out, limits.maxHosts);
  std::string_view view = text.substr(0, limits.maxTextBytes);
  // Every host name holds a dot and every address a colon, before or after decoding; most
  // paths and queries hold neither and are done here.
  const auto holds = [&](char c) { return std::memchr(view.data(), c, view.size()) != nullptr; };
  if (view.empty() || (!holds('.') && !holds(':') && !holds('%'))) return out;
  std::string decoded;
  for (int round = 0;; ++round) {
    const bool decodable = round < limits.maxDecodes && view.find('%') != std::string_view::npos;
    std::string next = decodable ? url::formDecode(view) : std::string();
    const bool decodedLater = decodable && next != view;
    scanText(view, decodedLater, found);
    if (!decodedLater || found.full()) break;
    decoded = std::move(next);
    view = decoded;
  }
  return out;
}

std::vector<CarriedHost> carriedHosts(const url::Url& url, const CarriedLimits& limits) {
  std::vector<CarriedHost> out;
  for (std::string_view part : {std::string_view(url.pathname), url::queryOf(url)}) {
    if (out.size() >= limits.maxHosts) break;
    CarriedLimits rest = limits;
    rest.maxHosts = limits.maxHosts - out.size();
    for (auto& h : carriedHostsIn(part, rest)) {
      bool known = false;
      for (auto& k : out) {
        if (k.host == h.host) {
          k.addressed |= h.addressed;
          known = true;
        }
      }
      if (!known) out.push_back(std::move(h));
    }
  }
  return out;
}

}  // namespace mirevo::filter
