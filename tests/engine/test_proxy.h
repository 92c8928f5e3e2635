#pragma once
// A logging HTTP proxy on 127.0.0.1 that every engine test's web views go through, so that
// tests use real, non-local host names as web pages do (the engine treats 127.0.0.1 and
// localhost as trustworthy and sends them what it sends no real site). It serves the pages a
// test registers for any host name, forwards requests for 127.0.0.1 and localhost to the
// local test servers, refuses every CONNECT (there is no TLS here), and records every
// request and tunnel it is asked for, so a test can prove that a host was never contacted.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirevo::test {

struct ProxiedRequest {
  std::string method;  // "GET", "POST", "CONNECT", ...
  std::string target;  // absolute address, or host:port for CONNECT
  std::string host;    // host name of the target, lower case, without port
  std::map<std::string, std::string> headers;  // names in lower case
};

class TestProxy {
 public:
  TestProxy();
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  std::string proxyUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Serves `body` for `url` ("http://host/path"; the query is ignored when matching), after
  // `delayMs` when given (something that arrives while the page is already in use).
  void add(const std::string& url, const std::string& body, const std::string& type = "text/html; charset=utf-8",
           int delayMs = 0);
  // Answers `url` with a 302 redirect to `location`.
  void addRedirect(const std::string& url, const std::string& location);

  std::vector<ProxiedRequest> requests() const;
  // True when any request or tunnel named `host` (any port).
  bool sawHost(const std::string& host) const;
  // The requests whose absolute target starts with `prefix`.
  std::vector<ProxiedRequest> requestsFor(const std::string& prefix) const;
  void clearLog();

 private:
  struct Page {
    int status = 200;
    std::string type, body, location;
    int delayMs = 0;
  };
  void serve();
  void handle(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> handlers_;
  mutable std::mutex mutex_;
  std::map<std::string, Page> pages_;
  std::vector<ProxiedRequest> log_;
};

// The proxy of this test process (the engine environment points at it).
TestProxy& testProxy();

}  // namespace mirevo::test
