#include "core/startup/data_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "core/fs/files.h"

namespace mirevo::startup {

namespace {

bool isPortable(const std::filesystem::path& program) {
  std::error_code ec;
  if (std::filesystem::exists(program / "portable", ec)) return true;
  if (std::filesystem::exists(program / "portable.txt", ec)) return true;
  const auto data = program / "Data";
  return std::filesystem::is_directory(std::filesystem::symlink_status(data, ec));
}

std::optional<std::filesystem::path> runningProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

std::once_flag gOnce;
std::filesystem::path gFolder;
bool gFixed = false;

}  // namespace

std::filesystem::path resolveDataFolder(const DataFolderInputs& in) {
  if (in.programFolder && isPortable(*in.programFolder)) {
    const auto data = *in.programFolder / "Data";
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (!ec || std::filesystem::is_directory(data, ec)) {
      const auto probe = data / ".write-test";
      if (fs::writeFile(probe, "ok")) {
        std::filesystem::remove(probe, ec);
        return data;
      }
    }
  }
  std::filesystem::path base;
  if (!in.xdgDataHome.empty() && std::filesystem::path(in.xdgDataHome).is_absolute()) {
    base = in.xdgDataHome;
  } else if (!in.home.empty()) {
    base = std::filesystem::path(in.home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "Mirevo";
}

void setDataFolderForProcess(std::filesystem::path folder) {
  std::call_once(gOnce, [&] {
    gFolder = std::move(folder);
    gFixed = true;
  });
}

const std::filesystem::path& dataFolder() {
  std::call_once(gOnce, [] {
    DataFolderInputs in;
    in.programFolder = runningProgramFolder();
    if (const char* x = std::getenv("XDG_DATA_HOME")) in.xdgDataHome = x;
    if (const char* h = std::getenv("HOME")) in.home = h;
    gFolder = resolveDataFolder(in);
  });
  (void)gFixed;
  return gFolder;
}

}  // namespace mirevo::startup
