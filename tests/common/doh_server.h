#pragma once
// A small DNS-over-HTTPS resolver for tests, on 127.0.0.1 over plain HTTP (the checker
// allows http only to loopback). It answers GET <path>?name=...&type=A in the JSON form
// (application/dns-json) and can misbehave on purpose: answer slowly, answer garbage, answer
// an error status, redirect, send an oversized body, or hold the connection and say nothing.
// Every request it sees is recorded with its `accept` header.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirevo::testing {

class DohServer {
 public:
  enum class Mode { Answer, Garbage, ErrorStatus, Redirect, Huge, Silent };

  struct Request {
    std::string target;  // path and query as sent
    std::string name;    // the decoded `name` parameter
    std::string accept;  // the accept header
  };

  // The answer the server gives for a name it has no special body for.
  static std::string addressAnswer(const std::string& name, const std::string& address, int status = 0) {
    return R"({"Status":)" + std::to_string(status) + R"(,"TC":false,"RD":true,"RA":true,"AD":false,"CD":false,)" +
           R"("Question":[{"name":")" + name + R"(","type":1}],"Answer":[{"name":")" + name +
           R"(","type":1,"TTL":300,"data":")" + address + R"("}]})";
  }

  DohServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { serve(); });
  }

  ~DohServer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listenFd_);
    for (auto& h : handlers_) h.join();
  }
  DohServer(const DohServer&) = delete;
  DohServer& operator=(const DohServer&) = delete;

  // "http://127.0.0.1:<port>" + path: the endpoint to configure.
  std::string endpoint(const std::string& path = "/dns-query") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

  // The body for `name` (any text, sent with status 200 in Answer mode).
  void answer(const std::string& name, const std::string& body) {
    std::lock_guard lock(mutex_);
    bodies_[name] = body;
  }
  // The name resolves to `address` (0.0.0.0 or a block page address mean blocked).
  void resolve(const std::string& name, const std::string& address) { answer(name, addressAnswer(name, address)); }

  void setMode(Mode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
  }
  // Every answer waits this long first.
  void setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

 private:
  void serve() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
      }
      pollfd p{listenFd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      handlers_.emplace_back([this, fd] { handle(fd); });
    }
  }

  static std::string decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        out += s[i] == '+' ? ' ' : s[i];
      }
    }
    return out;
  }

  static Request readRequest(const std::string& head) {
    Request r;
    const auto lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 != std::string::npos && sp2 > sp1) r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const auto q = r.target.find('?');
    if (q != std::string::npos) {
      const std::string query = r.target.substr(q + 1);
      std::size_t at = 0;
      while (at <= query.size()) {
        const auto amp = query.find('&', at);
        const std::string param = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        if (param.rfind("name=", 0) == 0 && r.name.empty()) r.name = decode(param.substr(5));
        if (amp == std::string::npos) break;
        at = amp + 1;
      }
    }
    std::size_t at = lineEnd;
    while (at != std::string::npos && at + 2 < head.size()) {
      const auto next = head.find("\r\n", at + 2);
      const std::string header = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      const auto colon = header.find(':');
      if (colon != std::string::npos) {
        std::string key = header.substr(0, colon);
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (key == "accept") r.accept = value;
      }
      at = next;
    }
    return r;
  }

  // Waits `delay`, or less when the server stops. False when it stopped.
  bool wait(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, delay, [this] { return stop_; });
  }

  void send(int fd, const std::string& status, const std::string& headers, const std::string& body) {
    const std::string out = "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < out.size()) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }

  void handle(int fd) {
    std::string head;
    char buf[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        continue;
      }
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
    if (head.find("\r\n\r\n") == std::string::npos) {
      ::close(fd);
      return;
    }
    const Request request = readRequest(head);
    Mode mode;
    std::chrono::milliseconds delay;
    std::string body;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      mode = mode_;
      delay = delay_;
      auto it = bodies_.find(request.name);
      body = it != bodies_.end() ? it->second : addressAnswer(request.name, "198.51.100.7");
    }
    if (mode == Mode::Silent) {
      wait(std::chrono::hours(1));
    } else if (wait(delay)) {
      const std::string json = "Content-Type: application/dns-json\r\n";
      switch (mode) {
        case Mode::Answer: send(fd, "200 OK", json, body); break;
        case Mode::Garbage: send(fd, "200 OK", json, "<html>this is not the answer you are looking for"); break;
        case Mode::ErrorStatus: send(fd, "503 Service Unavailable", json, body); break;
        case Mode::Redirect: send(fd, "302 Found", "Location: " + endpoint("/elsewhere") + "\r\n" + json, body); break;
        case Mode::Huge: send(fd, "200 OK", json, std::string(200 * 1024, ' ') + body); break;
        case Mode::Silent: break;
      }
    }
    ::close(fd);
  }

  int listenFd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> handlers_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  Mode mode_ = Mode::Answer;
  std::chrono::milliseconds delay_{0};
  std::map<std::string, std::string> bodies_;
  std::vector<Request> requests_;
};

}  // namespace mirevo::testing
