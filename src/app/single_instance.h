#pragma once
// One running browser per data folder. The first instance holds an exclusive lock on a file
// in the data folder for its whole life (the kernel drops it when the process ends, even on
// a crash); a second launch hands its addresses over through the inbox and asks the first
// to come to the front.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirevo::app {

class InstanceLock {
 public:
  // Tries to become the first instance: one attempt, or with `relaunched` up to 30
  // attempts 200 ms apart, so a relaunch waits for the old process to exit.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& dataFolder, bool relaunched);
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

// The file whose appearance asks the first instance to come to the front.
std::filesystem::path raiseRequestPath(const std::filesystem::path& dataFolder);

// The second launch's part: leaves `addresses` in the first instance's inbox when there are
// any, then asks it to come to the front.
void handOver(const std::filesystem::path& dataFolder, const std::vector<std::string>& addresses);

}  // namespace mirevo::app
