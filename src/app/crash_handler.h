#pragma once
// The process-wide failure hook: a failure on any thread appends one line to crash.log in
// the data folder and shows the user a message before the process ends.
#include <filesystem>
#include <string_view>

namespace mirevo::app::crash {

// Installs the hook for fatal signals and for uncaught C++ exceptions.
void install();

// Where crash.log lives (set as soon as the data folder is known). `interactive` false
// writes the message to standard error instead of showing a dialog (headless runs).
void configure(const std::filesystem::path& dataFolder, bool interactive);

// Ends the process through the hook with `details` as the failure text.
[[noreturn]] void fatal(std::string_view details);

// The text shown to the user for a crash logged at `crashLog`.
std::string message(const std::filesystem::path& crashLog);

}  // namespace mirevo::app::crash
