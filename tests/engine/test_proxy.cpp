/*
 * Accepts connections on a loopback port, takes one request from each on a thread of its own, and
 * closes the connection after the answer. serve() hands the socket to handle(), which parses the
 * request, logs it and then picks one of three ways: refuse a tunnel, pass a loopback request on
 * through forward(), or answer from the registered pages. Test threads and handler threads share
 * the pages and the log under mutex_, which is released before any delay or network write. Logging
 * comes before answering, so a client that has its answer is already in the log.
 */
#include "test_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace mirevo::test {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// "http://Host:81/a/b?x" -> {"host:81" lower-cased authority, "/a/b?x"}.
std::pair<std::string, std::string> splitAbsolute(const std::string& target) {
  // A target without a scheme comes back unchanged with an empty authority, which tells handle()
  // to use the Host header instead.
  auto scheme = target.find("://");
  if (scheme == std::string::npos) return {"", target};
  auto pathStart = target.find_first_of("/?#", scheme + 3);
  std::string authority = target.substr(scheme + 3, pathStart == std::string::npos ? std::string::npos : pathStart - scheme - 3);
  std::string path = pathStart == std::string::npos ? "/" : target.substr(pathStart);
  if (path.empty() || path[0] != '/') path = "/" + path;
  return {lower(authority), path};
}

// Cuts off the port: "a.example:81" gives "a.example". A bracketed IPv6 address has colons of its
// own, so it is cut after the bracket: "[::1]:81" gives "[::1]".
std::string hostOf(const std::string& authority) {
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

std::string pageKey(const std::string& url) {
  auto [authority, path] = splitAbsolute(url);
  return "http://" + authority + path.substr(0, path.find('?'));
}

// send() may take only part of the data, so this goes on from where it stopped, and gives up
// quietly on an error. MSG_NOSIGNAL turns a write to a closed connection into such an error, where
// SIGPIPE would end the test process.
void sendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

// Sends the request on to a local test server and copies its whole answer back.
void forward(int client, const std::string& authority, const std::string& head, const std::string& body) {
  // "localhost:8080" gives port 8080, and no colon means 80. Only the port is taken from the
  // authority, as the connection goes to the IPv4 loopback address whichever name was used.
  const auto colon = authority.rfind(':');
  const int port = colon == std::string::npos ? 80 : std::atoi(authority.c_str() + colon + 1);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(uint16_t(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  sendAll(fd, head + body);
  char buf[16384];
  // The answer's length is not parsed: its end is the server closing the connection, which is why
  // handle() puts "connection: close" in the head.
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    sendAll(client, std::string(buf, size_t(n)));
  }
  ::close(fd);
}

}  // namespace

TestProxy::TestProxy() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays zero, so the kernel picks a free one, and getsockname() reads it back for
  // port_.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listenFd_, 128);
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TestProxy::~TestProxy() {
  stop_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  ::close(listenFd_);
  // The accept thread is joined first because it is the one that adds to handlers_; after that the
  // list can be walked without the lock. Joining a handler waits out its page delay.
  if (thread_.joinable()) thread_.join();
  for (auto& h : handlers_) h.join();
}

void TestProxy::add(const std::string& url, const std::string& body, const std::string& type, int delayMs) {
  std::lock_guard lock(mutex_);
  pages_[pageKey(url)] = Page{200, type, body, "", delayMs};
}

void TestProxy::addRedirect(const std::string& url, const std::string& location) {
  std::lock_guard lock(mutex_);
  pages_[pageKey(url)] = Page{302, "text/plain", "", location, 0};
}

std::vector<ProxiedRequest> TestProxy::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

bool TestProxy::sawHost(const std::string& host) const {
  const std::string h = lower(host);
  std::lock_guard lock(mutex_);
  return std::any_of(log_.begin(), log_.end(), [&](const ProxiedRequest& r) { return r.host == h; });
}

// requests() takes the lock and returns a copy, so this must not hold mutex_ itself: std::mutex is
// not recursive. The prefix is compared with the target as the client sent it, case included.
std::vector<ProxiedRequest> TestProxy::requestsFor(const std::string& prefix) const {
  std::vector<ProxiedRequest> out;
  for (auto& r : requests()) {
    if (r.target.rfind(prefix, 0) == 0) out.push_back(r);
  }
  return out;
}

void TestProxy::clearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void TestProxy::serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 100 ms limit brings the loop back to stop_ even when no client connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Limits each recv() to three seconds, so a silent client cannot hold its handler, and with it
    // the destructor's join, for ever.
    timeval limit{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::lock_guard lock(mutex_);
    handlers_.emplace_back([this, fd] { handle(fd); });
  }
}

void TestProxy::handle(int fd) {
  std::string data;
  char buf[8192];
  size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      ::close(fd);
      return;
    }
    data.append(buf, size_t(n));
  }
  ProxiedRequest req;
  const std::string head = data.substr(0, headEnd);
  // The last read may have gone past the blank line, so the body starts with what is already here
  // and the loop below fetches the rest.
  std::string body = data.substr(headEnd + 4);
  const auto lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const auto sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
  req.method = line.substr(0, sp1);
  req.target = sp1 == std::string::npos ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string h = head.substr(pos, end - pos);
    const auto colon = h.find(':');
    if (colon != std::string::npos) {
      std::string value = h.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // Names are lower-cased for the lookups below. A repeated header keeps only its last value.
      req.headers[lower(h.substr(0, colon))] = value;
    }
    pos = end + 2;
  }
  if (auto it = req.headers.find("content-length"); it != req.headers.end()) {
    const size_t want = size_t(std::strtoul(it->second.c_str(), nullptr, 10));
    while (body.size() < want) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      body.append(buf, size_t(n));
    }
  }

  if (req.method == "CONNECT") {
    req.host = lower(hostOf(req.target));
    {
      std::lock_guard lock(mutex_);
      log_.push_back(req);
    }
    sendAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ::close(fd);
    return;
  }
  auto [authority, path] = splitAbsolute(req.target);
  // A client that sends only a path names the host in its Host header; operator[] gives an empty
  // string when that is absent too.
  if (authority.empty()) authority = lower(req.headers["host"]);
  req.host = hostOf(authority);
  {
    std::lock_guard lock(mutex_);
    log_.push_back(req);
  }
  if (req.host == "127.0.0.1" || req.host == "localhost") {
    std::string out = req.method + " " + path + " HTTP/1.1\r\n";
    for (const auto& [name, value] : req.headers) {
      // These headers concern the client's connection to the proxy, so they are dropped and one
      // "connection: close" is written in their place.
      if (name == "proxy-connection" || name == "connection" || name == "keep-alive") continue;
      out += name + ": " + value + "\r\n";
    }
    out += "connection: close\r\n\r\n";
    forward(fd, authority, out, body);
    ::close(fd);
    return;
  }
  // The answer for an address nobody registered. A match is copied over it under the lock, so the
  // delay and the sending need no lock.
  Page page{404, "text/plain", "Not found", "", 0};
  {
    std::lock_guard lock(mutex_);
    auto it = pages_.find("http://" + authority + path.substr(0, path.find('?')));
    if (it != pages_.end()) page = it->second;
  }
  // Each connection has a thread of its own, so a late answer holds up nothing else.
  if (page.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(page.delayMs));
  std::string status = page.status == 200 ? "200 OK" : page.status == 302 ? "302 Found" : "404 Not Found";
  std::string response = "HTTP/1.1 " + status + "\r\nContent-Type: " + page.type +
                         "\r\nContent-Length: " + std::to_string(page.body.size()) +
                         (page.location.empty() ? "" : "\r\nLocation: " + page.location) +
                         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page.body;
  sendAll(fd, response);
  ::close(fd);
}

TestProxy& testProxy() {
  // Built on the first call and not deleted, so pages and log carry over from one test to the next
  // in the same process.
  static TestProxy* proxy = new TestProxy();
  return *proxy;
}

}  // namespace mirevo::test
