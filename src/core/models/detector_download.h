#pragma once
// Downloads the detector's files into the data folder (see detector_files.h). Blocking: it
// runs on a thread of its own and talks to the rest of the browser only through `progress`.
//
// Each file arrives as `<name>.part`, written in pieces of 256 KiB, and is renamed once whole.
// A file already in place is counted and skipped. A `.part` left by an earlier try or by a
// connection that dropped is resumed where it ends (when the server honours ranges; else
// the file starts again), so a drop half-way costs only what was not yet written.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/net/http_get.h"

namespace mirevo::models {

// The published files are far smaller; a larger one is not the detector.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t(40) << 20;
inline constexpr std::size_t kPieceBytes = std::size_t(256) << 10;
// A connection that drops after delivering something is resumed at once, this many times
// per file; one that delivers nothing ends the download.
inline constexpr int kResumesPerFile = 5;
inline constexpr long kFileTimeoutMs = 300'000;

// One GET of a file (tests put a server of their own behind it).
using Fetcher = std::function<net::GetResult(const std::string& url, const net::GetOptions& options)>;

struct DownloadSpec {
  std::filesystem::path dataDir;
  std::string base;  // ends with "/"
  // Called with the bytes so far (files already in place, complete pieces) after every piece.
  std::function<void(std::uint64_t)> progress;
  const std::atomic<bool>* cancel = nullptr;
  Fetcher fetch;  // empty: net::get
};

// Nothing when every file is in place and `.complete` is written; else the error in words
// (the file's name, ": " and what went wrong, or what went wrong alone).
std::optional<std::string> downloadDetector(const DownloadSpec& spec);

}  // namespace mirevo::models
