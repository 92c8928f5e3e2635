#pragma once
// Which network addresses the AI view may load a picture from on a page's behalf: public
// ones only, so that no web page can make the browser reach into the user's own network
// (a router's admin page, a printer, a service on this machine).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::imgcache {

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // IPv4: the first four bytes

  static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress ip;
    ip.bytes = {a, b, c, d};
    return ip;
  }
  // From text ("192.168.1.5", "::1", "::ffff:10.0.0.1"); nothing when it is not an address.
  static std::optional<IpAddress> parse(std::string_view text);
};

// False for IPv4 0.0.0.0, 255.255.255.255, 10.0.0.0/8, 127.0.0.0/8, 172.16.0.0/12,
// 192.168.0.0/16, 169.254.0.0/16 and 100.64.0.0/10, and for IPv6 ::, ::1, fe80::/10 and
// fc00::/7; an IPv4-mapped IPv6 address (::ffff:a.b.c.d) is judged by its IPv4 address.
bool isPublicAddress(const IpAddress& ip);

// A host name that only ever names something on this machine or the local network:
// "localhost" and names ending in ".localhost", ".local" or ".internal" (trailing dots and
// letter case do not matter).
bool isLocalHostName(std::string_view host);

// The addresses of `host` (a name or an address literal, IPv6 without brackets), or nothing
// when resolution fails. Called on a worker thread; gives up soon after `cancel` turns true.
using Resolver = std::function<std::optional<std::vector<IpAddress>>(const std::string& host,
                                                                     const std::atomic<bool>& cancel)>;

// The system resolver (getaddrinfo). The lookup itself cannot be interrupted, so it runs on
// a helper thread of its own that the caller stops waiting for when cancelled.
std::optional<std::vector<IpAddress>> resolveHost(const std::string& host, const std::atomic<bool>& cancel);

}  // namespace mirevo::imgcache
