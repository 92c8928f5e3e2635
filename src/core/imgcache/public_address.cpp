#include "core/imgcache/public_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "core/text/utf8.h"

namespace mirevo::imgcache {

namespace {

bool isPublicV4(const std::uint8_t* a) {
  if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return false;
  if (a[0] == 255 && a[1] == 255 && a[2] == 255 && a[3] == 255) return false;
  if (a[0] == 10 || a[0] == 127) return false;
  if (a[0] == 172 && (a[1] & 0xF0) == 16) return false;
  if (a[0] == 192 && a[1] == 168) return false;
  if (a[0] == 169 && a[1] == 254) return false;
  if (a[0] == 100 && (a[1] & 0xC0) == 64) return false;
  return true;
}

IpAddress fromSockaddr(const sockaddr* sa) {
  IpAddress ip;
  if (sa->sa_family == AF_INET6) {
    ip.v6 = true;
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, 16);
  } else {
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
  }
  return ip;
}

constexpr int kPollMs = 50;

}  // namespace

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  const std::string s(text);
  IpAddress ip;
  if (inet_pton(AF_INET, s.c_str(), ip.bytes.data()) == 1) return ip;
  ip.v6 = true;
  if (inet_pton(AF_INET6, s.c_str(), ip.bytes.data()) == 1) return ip;
  return std::nullopt;
}

bool isPublicAddress(const IpAddress& ip) {
  if (!ip.v6) return isPublicV4(ip.bytes.data());
  const auto& b = ip.bytes;
  bool zeroTo10 = true;
  for (int i = 0; i < 10; ++i) zeroTo10 = zeroTo10 && b[i] == 0;
  if (zeroTo10 && b[10] == 0xFF && b[11] == 0xFF) return isPublicV4(b.data() + 12);  // ::ffff:a.b.c.d
  bool zeroTo15 = zeroTo10 && b[10] == 0 && b[11] == 0 && b[12] == 0 && b[13] == 0 && b[14] == 0;
  if (zeroTo15 && (b[15] == 0 || b[15] == 1)) return false;  // :: and ::1
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;   // fe80::/10
  if ((b[0] & 0xFE) == 0xFC) return false;                   // fc00::/7
  return true;
}

bool isLocalHostName(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::string h = text::asciiLower(host);
  return h == "localhost" || text::endsWith(h, ".localhost") || text::endsWith(h, ".local") ||
         text::endsWith(h, ".internal");
}

std::optional<std::vector<IpAddress>> resolveHost(const std::string& host, const std::atomic<bool>& cancel) {
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<std::vector<IpAddress>> result;
  };
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::optional<std::vector<IpAddress>> result;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
      result.emplace();
      for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_addr && (ai->ai_family == AF_INET || ai->ai_family == AF_INET6)) {
          result->push_back(fromSockaddr(ai->ai_addr));
        }
      }
      freeaddrinfo(list);
    }
    std::lock_guard lock(lookup->mutex);
    lookup->result = std::move(result);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock lock(lookup->mutex);
  while (!lookup->finished) {
    if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
    lookup->done.wait_for(lock, std::chrono::milliseconds(kPollMs));
  }
  return std::move(lookup->result);
}

}  // namespace mirevo::imgcache
