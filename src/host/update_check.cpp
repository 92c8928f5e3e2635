#include "host/update_check.h"

#include "core/stores/json_text.h"

namespace mirevo::host {

UpdateCheck::UpdateCheck(Wiring wiring)
    : post_(std::move(wiring.post)),
      version_(std::move(wiring.version)),
      fetch_(std::move(wiring.fetch)),
      delay_(wiring.automaticDelay) {}

UpdateCheck::~UpdateCheck() {
  {
    std::lock_guard lock(shared_->m);
    shared_->stop = true;
  }
  shared_->wake.notify_all();
  for (auto& w : workers_) {
    if (w.thread.joinable()) w.thread.join();
  }
}

void UpdateCheck::spawn(std::function<void()> job) {
  // Threads that have finished are joined here, so that repeated checks leave nothing behind.
  std::erase_if(workers_, [](Worker& w) {
    if (!w.done->load()) return false;
    w.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([job = std::move(job), done] {
                        job();
                        done->store(true);
                      }),
                      done});
}

bool UpdateCheck::startAutomatic(const settings::Record& settings) {
  const std::string address = update::feedAddress(settings);
  if (!update::usableFeedAddress(address)) return false;
  spawn([address, shared = shared_, post = post_, version = version_, fetch = fetch_, delay = delay_] {
    {
      std::unique_lock lock(shared->m);
      if (shared->wake.wait_for(lock, delay, [&] { return shared->stop.load(); })) return;
    }
    const auto result = update::check(address, version, fetch, &shared->stop);
    // A failed or empty check says nothing here: only a newer version concerns the user.
    if (result.state == update::State::Newer && !shared->stop) post(ev::Update{result.version, result.url});
  });
  return true;
}

void UpdateCheck::checkNow(TabId tab, const settings::Record& settings) {
  const std::string address = update::feedAddress(settings);
  spawn([tab, address, shared = shared_, post = post_, version = version_, fetch = fetch_] {
    const auto result = update::check(address, version, fetch, &shared->stop);
    if (!shared->stop) post(ev::UpdateChecked{tab, stores::dumpCompact(result.toJson())});
  });
}

std::string UpdateCheck::pageEventScript(const std::string& resultJson) {
  return "window.dispatchEvent(new CustomEvent('vx-update', { detail: " + resultJson + " }))";
}

}  // namespace mirevo::host
