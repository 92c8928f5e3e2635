#pragma once
// A small HTTP/1.1 file server on 127.0.0.1 for tests of downloads: fixed files by path,
// byte ranges ("Range: bytes=N-", answered 206, or 416 beyond the end), and misbehaviour on
// purpose per file: a connection that drops after some bytes of the body (for the next few
// requests), an error status, ranges ignored (always the whole file with 200), or a wait
// before answering. Every request is recorded with its Range header.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirevo::testing {

class FileServer {
 public:
  struct File {
    std::string body;
    std::string type = "application/octet-stream";
    int status = 200;            // anything but 200 is sent with a short text body
    std::size_t dropAfter = 0;   // > 0: the body is cut after this many bytes ...
    int drops = 0;               // ... for this many requests
    bool ignoreRange = false;
    std::chrono::milliseconds delay{0};
  };
  struct Request {
    std::string path;
    std::string range;  // the Range header, "" when none
  };

  FileServer() {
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

  ~FileServer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listenFd_);
    for (auto& h : handlers_) h.join();
  }
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // "http://127.0.0.1:<port>" + path
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void put(const std::string& path, File file) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(file);
  }
  void put(const std::string& path, const std::string& body) { put(path, File{body}); }
  void remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    files_.erase(path);
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t countOf(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.path == path;
    return n;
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

  static void sendAll(int fd, const std::string& out) {
    std::size_t sent = 0;
    while (sent < out.size()) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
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
    Request request;
    const std::string line = head.substr(0, head.find("\r\n"));
    const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 != std::string::npos && sp2 > sp1) request.path = line.substr(sp1 + 1, sp2 - sp1 - 1);
    for (std::size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
      const auto next = head.find("\r\n", at + 2);
      const std::string header = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      std::string key = header.substr(0, header.find(':'));
      for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == "range") request.range = header.substr(header.find(':') + 1);
      at = next;
    }
    while (!request.range.empty() && request.range.front() == ' ') request.range.erase(0, 1);

    File file;
    bool found = false;
    bool drop = false;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      auto it = files_.find(request.path);
      if (it != files_.end()) {
        found = true;
        file = it->second;
        if (it->second.drops > 0) {
          --it->second.drops;
          drop = true;
        }
      }
    }
    if (file.delay.count() > 0) {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, file.delay, [this] { return stop_; })) {
        ::close(fd);
        return;
      }
    }
    if (!found || file.status != 200) {
      const int status = found ? file.status : 404;
      const std::string text = "error " + std::to_string(status);
      sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " Error\r\nContent-Type: text/plain\r\nContent-Length: " +
                      std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
      ::close(fd);
      return;
    }
    std::size_t from = 0;
    if (!file.ignoreRange && request.range.rfind("bytes=", 0) == 0) {
      from = std::strtoull(request.range.c_str() + 6, nullptr, 10);
      if (from >= file.body.size()) {
        sendAll(fd, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(file.body.size()) +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::close(fd);
        return;
      }
    }
    const std::string body = file.body.substr(from);
    std::string headers = "Content-Type: " + file.type + "\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n";
    std::string status = "200 OK";
    if (from > 0) {
      status = "206 Partial Content";
      headers += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(file.body.size() - 1) + "/" +
                 std::to_string(file.body.size()) + "\r\n";
    }
    sendAll(fd, "HTTP/1.1 " + status + "\r\n" + headers + "\r\n");
    if (drop && file.dropAfter < body.size()) {
      // The connection ends before the promised length: the client keeps what arrived and
      // sees a broken transfer. (A reset could throw away bytes it had not read yet.)
      sendAll(fd, body.substr(0, file.dropAfter));
      ::shutdown(fd, SHUT_WR);
    } else {
      sendAll(fd, body);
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
  std::map<std::string, File> files_;
  std::vector<Request> requests_;
};

}  // namespace mirevo::testing
