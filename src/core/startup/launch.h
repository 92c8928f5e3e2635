#pragma once
// What a launch of the program asks for: the address list of its command line, the
// hand-over files a second launch leaves for the first, and the crash log line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::startup {

inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kRelaunchedArg = "--relaunched";

// At most 20 launch arguments, in order, leaving out every argument that begins with "--"
// and every empty or white-space-only one. An argument whose trimmed text is the absolute
// path of an existing file or folder becomes its file URL; every other one stays as typed.
std::vector<std::string> addressList(const std::vector<std::string>& args);

// The file URL of an absolute local path, percent-encoding what a URL path cannot hold.
std::string fileUrl(const std::filesystem::path& absolute);

// Writes the hand-over file for `lines` into `inbox` (created if needed): first under a
// ".tmp" name, then moved to "<ns since 1970>-<pid>.txt", so a reader never sees a partial
// file. Returns false when nothing was handed over.
bool writeHandover(const std::filesystem::path& inbox, const std::vector<std::string>& lines,
                   std::int64_t nowNs, long pid);

// Takes up to `maxFiles` ".txt" hand-over files from `inbox` in name order: each file's
// lines (a CR before the LF dropped), trimmed, non-empty, at most `maxLines` per file.
// Every file read is deleted (errors ignored). Returns the lines in order.
std::vector<std::string> takeHandovers(const std::filesystem::path& inbox, std::size_t maxFiles = 20,
                                       std::size_t maxLines = 20);

// "[<ms>] Mirevo 0.1.0 crashed: <details>\n" (ms is 0 before 1970).
std::string crashLine(std::int64_t nowMs, std::string_view details);

}  // namespace mirevo::startup
