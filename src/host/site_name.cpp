#include "host/site_name.h"

#include "core/text/utf8.h"

namespace mirevo::host {

std::string normaliseHost(std::string_view host) {
  std::string_view h = text::trim(host);
  while (!h.empty() && h.back() == '.') h.remove_suffix(1);
  std::string out = text::asciiLower(h);
  if (out.size() >= 4 && out.compare(0, 4, "www.") == 0) out.erase(0, 4);
  return out;
}

std::string hostOf(const url::Parser& parser, std::string_view address) {
  if (address.empty()) return {};
  auto u = parser.parse(address);
  return u ? u->hostname : std::string();
}

std::string siteName(const url::Parser& parser, std::string_view address) {
  return normaliseHost(hostOf(parser, address));
}

bool matchesDomainList(std::string_view host, const std::vector<std::string>& entries) {
  if (host.empty()) return false;
  for (const auto& e : entries) {
    if (e.empty()) continue;
    if (host == e) return true;
    if (host.size() > e.size() && host.substr(host.size() - e.size()) == e && host[host.size() - e.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::string originOf(const url::Parser& parser, std::string_view address) {
  auto u = parser.parse(address);
  if (!u || u->hostname.empty()) return {};
  std::string out = u->scheme() + "://" + u->hostname;
  if (!u->port.empty()) out += ":" + u->port;
  return out;
}

}  // namespace mirevo::host
