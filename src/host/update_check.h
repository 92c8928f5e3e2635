#pragma once
// The update check as the host runs it: once automatically 20 s after start (only a newer
// version has an effect: the `Update` event and its alert), and whenever an internal page
// asks (`checkUpdate`), whose result goes back to that tab as an `UpdateChecked` event. Each
// check runs on a thread of its own and touches nothing of the host.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings_reads.h"
#include "core/update/update_feed.h"
#include "host/events.h"

namespace mirevo::host {

class UpdateCheck {
 public:
  struct Wiring {
    std::function<bool(UserEvent)> post;
    std::string version;                         // the program's own
    update::Fetch fetch;                         // empty: the network
    std::chrono::milliseconds automaticDelay{20'000};
  };

  explicit UpdateCheck(Wiring wiring);
  // Stops the waiting and running checks and waits for their threads.
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // At start-up: when `updateUrl` may be asked, one check after the delay. Returns whether
  // it was scheduled.
  bool startAutomatic(const settings::Record& settings);

  // The page command: checks now and posts `UpdateChecked` for `tab` with the result.
  void checkNow(TabId tab, const settings::Record& settings);

  // The script that hands a result to the page in the tab that asked.
  static std::string pageEventScript(const std::string& resultJson);

 private:
  void spawn(std::function<void()> job);

  std::function<bool(UserEvent)> post_;
  std::string version_;
  update::Fetch fetch_;
  std::chrono::milliseconds delay_;

  struct Shared {
    std::mutex m;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
};

}  // namespace mirevo::host
