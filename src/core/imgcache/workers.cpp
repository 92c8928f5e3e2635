#include "core/imgcache/workers.h"

#include <chrono>

namespace mirevo::imgcache {

void Workers::start(std::function<void(const std::atomic<bool>& cancel)> job) {
  std::lock_guard lock(mutex_);
  if (cancel_) return;
  reapLocked();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, done, job = std::move(job)] {
    job(cancel_);
    done->store(true);
  });
  workers_.push_back(Worker{std::move(thread), std::move(done)});
}

void Workers::reapLocked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void Workers::stop() {
  cancel_ = true;
  std::list<Worker> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(workers_);
  }
  for (auto& w : all) {
    if (w.thread.joinable()) w.thread.join();
  }
}

std::size_t Workers::live() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void Workers::waitIdle() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      bool busy = false;
      for (const auto& w : workers_) busy = busy || !w.done->load();
      if (!busy) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace mirevo::imgcache
