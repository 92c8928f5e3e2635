#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "core/fs/files.h"
#include "core/startup/launch.h"

namespace mirevo::app {

namespace {
std::filesystem::path lockPath(const std::filesystem::path& dataFolder) { return dataFolder / ".instance.lock"; }
}  // namespace

std::filesystem::path raiseRequestPath(const std::filesystem::path& dataFolder) {
  return dataFolder / ".raise-request";
}

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& dataFolder, bool relaunched) {
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  const int attempts = relaunched ? 30 : 1;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int fd = ::open(lockPath(dataFolder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Without a writable data folder nothing can be shared anyway: run alone.
      return InstanceLock(-1);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const std::string pid = std::to_string(::getpid());
      if (::ftruncate(fd, 0) == 0) {
        ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)ignored;
      }
      return InstanceLock(fd);
    }
    ::close(fd);
  }
  return std::nullopt;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

void handOver(const std::filesystem::path& dataFolder, const std::vector<std::string>& addresses) {
  if (!addresses.empty()) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    startup::writeHandover(dataFolder / "inbox", addresses, now, ::getpid());
  }
  // The inbox file is complete before the request appears, so the first instance finds the
  // addresses on the tick that follows its raise at the latest.
  (void)fs::writeFile(raiseRequestPath(dataFolder), std::to_string(::getpid()));
}

}  // namespace mirevo::app
