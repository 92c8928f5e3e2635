#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for engine tests: serves fixed pages and records
// every request path it sees, so a test can prove that a request never reached it.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirevo::test {

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void add(const std::string& path, const std::string& body, const std::string& type = "text/html; charset=utf-8");
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path
  std::string url(const std::string& path) const;
  // The same server under another origin ("http://localhost:<port>" + path).
  std::string otherOriginUrl(const std::string& path) const;
  std::vector<std::string> requests() const;
  bool wasRequested(const std::string& pathPrefix) const;

 private:
  void serve();
  void handle(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> handlers_;  // joined before the server goes away
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  std::vector<std::string> requests_;
};

}  // namespace mirevo::test
