/*
 * Serves registered pages from a loopback port, one request to a connection. serve() accepts
 * clients and starts a thread for each, and handle() reads the request head, records the target,
 * looks up the page and closes the socket after answering. Recording and lookup share one hold of
 * mutex_, which also guards the calls tests make from their own threads. The method and any
 * request body play no part in the answer.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <cstring>

namespace mirevo::test {

TestServer::TestServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Zero lets the kernel choose a free port, read back below into port_.
  addr.sin_port = 0;
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listenFd_, 64);
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TestServer::~TestServer() {
  stop_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  ::close(listenFd_);
  // Once the accept thread has ended, nothing more is added to handlers_, so the list is complete
  // when it is joined.
  if (thread_.joinable()) thread_.join();
  for (auto& h : handlers_) h.join();
}

// The path must come without a query, since handle() strips it before the lookup. Adding a path
// again replaces its page.
void TestServer::add(const std::string& path, const std::string& body, const std::string& type) {
  std::lock_guard lock(mutex_);
  pages_[path] = {type, body};
}

std::string TestServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

std::string TestServer::otherOriginUrl(const std::string& path) const {
  return "http://localhost:" + std::to_string(port_) + path;
}

std::vector<std::string> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool TestServer::wasRequested(const std::string& prefix) const {
  for (const auto& r : requests()) {
    if (r.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

void TestServer::serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // Wakes at least every 100 ms to look at stop_.
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A client that never finishes its request must not keep the server from closing.
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    handlers_.emplace_back([this, fd] { handle(fd); });
  }
}

void TestServer::handle(int fd) {
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // A closed or timed-out connection still goes on to be answered. If nothing had arrived, the
    // target becomes "/" and is recorded as such.
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  const auto sp1 = request.find(' ');
  const auto sp2 = request.find(' ', sp1 + 1);
  std::string target = sp1 == std::string::npos || sp2 == std::string::npos ? "/" : request.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string path = target.substr(0, target.find('?'));
  std::string type = "text/plain", body = "Not found", status = "404 Not Found";
  {
    std::lock_guard lock(mutex_);
    // The query is kept here but not in the lookup: "/a?x=1" is recorded whole and served from
    // "/a".
    requests_.push_back(target);
    auto it = pages_.find(path);
    if (it != pages_.end()) {
      type = it->second.first;
      body = it->second.second;
      status = "200 OK";
    }
  }
  std::string response = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                         "\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
  ::send(fd, response.data(), response.size(), MSG_NOSIGNAL);
  ::close(fd);
}

}  // namespace mirevo::test
