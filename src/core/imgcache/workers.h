#pragma once
// Short-lived worker threads that must not outlive their owner: each job gets the owner's
// cancel flag, finished threads are joined as new ones start, and the destructor cancels
// every job and waits for it (jobs must end soon after the flag turns true).
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace mirevo::imgcache {

class Workers {
 public:
  Workers() = default;
  ~Workers() { stop(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs `job` on a new thread. A thread that cannot be started throws std::system_error:
  // the browser cannot answer the request any other way.
  void start(std::function<void(const std::atomic<bool>& cancel)> job);

  // Cancels every job and waits for all threads; later start() calls run nothing.
  void stop();

  // Threads that have not been joined yet (finished ones are joined at the next start()).
  std::size_t live() const;
  // Waits until every job started so far has finished (tests).
  void waitIdle();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reapLocked();

  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::list<Worker> workers_;
};

}  // namespace mirevo::imgcache
