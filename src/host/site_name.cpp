#include "host/site_name.h"

#include "core/filter/host_names.h"

namespace mirevo::host {

std::string normaliseHost(std::string_view host) { return filter::normaliseHost(host); }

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
    if (filter::domainMatch(host, e)) return true;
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
