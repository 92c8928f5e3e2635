#pragma once
// File helpers shared by every store of the data folder. All of them report failure as a
// value; none throws.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::fs {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// The safe-write rule for data files: write `path` + ".tmp", flush it to the disk, then
// move it over `path`, so that a crash at any instant leaves either the old or the new
// content. When the move fails, `path` is written directly and the temporary file removed.
// Missing parent folders are created. Returns false when nothing could be written.
bool safeWrite(const std::filesystem::path& path, std::string_view content);

// Appends to a log file (created if missing, with its folder). Errors are ignored by design: logs never
// stop the browser.
void appendFile(const std::filesystem::path& path, std::string_view content) noexcept;

// Writes `content` to `path` with no temporary file (used only where the caller has its own
// hand-over protocol). Returns false on failure.
bool writeFile(const std::filesystem::path& path, std::string_view content);

}  // namespace mirevo::fs
