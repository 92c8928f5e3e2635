#pragma once
// Where the browser keeps its files: the portable "Data" folder next to the program, or the
// per-user folder "Mirevo" under $XDG_DATA_HOME (default ~/.local/share).
#include <filesystem>
#include <optional>
#include <string>

namespace mirevo::startup {

struct DataFolderInputs {
  std::optional<std::filesystem::path> programFolder;  // none when it cannot be told
  std::string xdgDataHome;                             // "" when unset
  std::string home;                                    // "" when unset
};

// Resolves the data folder once from the inputs (portable markers, write probe, per-user
// folder). The portable folder is created; the per-user one is left to the first writer.
std::filesystem::path resolveDataFolder(const DataFolderInputs& in);

// The process-wide data folder: resolved on first use from the running program and the
// environment, then shared read-only by every thread.
const std::filesystem::path& dataFolder();

// Tests and the headless mode may fix the folder before anything asks for it.
void setDataFolderForProcess(std::filesystem::path folder);

}  // namespace mirevo::startup
