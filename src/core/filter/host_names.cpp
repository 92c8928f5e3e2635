#include "core/filter/host_names.h"

#include <arpa/inet.h>

#include <array>

#include "core/filter/unicode_text.h"

namespace mirevo::filter {

std::string_view normaliseHostInto(std::string_view host, std::string& buffer) {
  std::string_view h = trimUnicodeSpace(host);
  const bool hadTrailingDot = !h.empty() && h.back() == '.';
  while (!h.empty() && h.back() == '.') h.remove_suffix(1);
  bool hasUpper = false;
  for (char c : h) hasUpper |= (c >= 'A' && c <= 'Z');
  if (hasUpper) {
    buffer.assign(h);
    for (char& c : buffer) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    h = buffer;
  }
  if (h.size() >= 4 && h.substr(0, 4) == "www.") {
    h.remove_prefix(4);
  } else if (h == "www" && hadTrailingDot) {
    // "www." names no site of its own; it must not survive as the host "www".
    h = std::string_view();
  }
  return h;
}

std::string normaliseHost(std::string_view host) {
  std::string buffer;
  return std::string(normaliseHostInto(host, buffer));
}

bool domainMatch(std::string_view host, std::string_view entry) {
  if (host.size() == entry.size()) return host == entry;
  return host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
         host.substr(host.size() - entry.size()) == entry;
}

std::string_view registrableSite(std::string_view host) {
  static constexpr std::array<std::string_view, 10> kSecondLevels = {"com", "org", "net", "gov", "edu",
                                                                     "co",  "ac",  "or",  "ne",  "go"};
  std::size_t last = host.rfind('.');
  if (last == std::string_view::npos) return host;
  std::size_t second = last == 0 ? std::string_view::npos : host.rfind('.', last - 1);
  if (second == std::string_view::npos) return host;
  std::string_view lastLabel = host.substr(last + 1);
  std::string_view secondLabel = host.substr(second + 1, last - second - 1);
  bool countryUnderGeneric = false;
  if (lastLabel.size() == 2) {
    for (auto s : kSecondLevels) countryUnderGeneric |= (secondLabel == s);
  }
  if (!countryUnderGeneric) return host.substr(second + 1);
  std::size_t third = second == 0 ? std::string_view::npos : host.rfind('.', second - 1);
  return third == std::string_view::npos ? host : host.substr(third + 1);
}

bool isIpAddress(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || host.size() > 45) return false;
  char text[64];
  host.copy(text, host.size());
  text[host.size()] = '\0';
  unsigned char bytes[16];
  return inet_pton(AF_INET, text, bytes) == 1 || inet_pton(AF_INET6, text, bytes) == 1;
}

}  // namespace mirevo::filter
