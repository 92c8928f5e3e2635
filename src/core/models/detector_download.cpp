#include "core/models/detector_download.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "core/fs/files.h"
#include "core/models/detector_files.h"

namespace mirevo::models {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Appends the body of one request to `.part` in whole pieces, counting what is on disk.
class PartWriter {
 public:
  PartWriter(std::FILE* file, std::uint64_t have, std::uint64_t before, const std::function<void(std::uint64_t)>& progress)
      : file_(file), have_(have), before_(before), progress_(progress) {}

  bool take(std::string_view data) {
    if (have_ + buffer_.size() + data.size() > kMaxFileBytes) {
      tooLarge_ = true;
      return false;
    }
    buffer_.append(data);
    while (buffer_.size() >= kPieceBytes) {
      if (!write(std::string_view(buffer_).substr(0, kPieceBytes))) return false;
      buffer_.erase(0, kPieceBytes);
    }
    return true;
  }

  // Writes what is left; a connection that dropped keeps what it delivered for the resume.
  bool finish() {
    const bool ok = buffer_.empty() || write(buffer_);
    buffer_.clear();
    if (std::fflush(file_) != 0 && writeError_.empty()) writeError_ = std::strerror(errno);
    return ok && writeError_.empty();
  }

  std::uint64_t have() const { return have_; }
  bool tooLarge() const { return tooLarge_; }
  const std::string& writeError() const { return writeError_; }

 private:
  bool write(std::string_view piece) {
    if (std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size()) {
      writeError_ = std::strerror(errno);
      return false;
    }
    have_ += piece.size();
    if (progress_) progress_(before_ + have_);
    return true;
  }

  std::FILE* file_;
  std::uint64_t have_;
  std::uint64_t before_;
  const std::function<void(std::uint64_t)>& progress_;
  std::string buffer_;
  bool tooLarge_ = false;
  std::string writeError_;
};

std::uint64_t sizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

// Fetches one file into `<name>.part` and renames it; `before` is the byte count of the files
// already in place. Nothing on success, else the error in words.
std::optional<std::string> fetchFile(const DownloadSpec& spec, const std::string& name,
                                     const std::filesystem::path& target, std::uint64_t before,
                                     std::uint64_t* size) {
  const std::filesystem::path part = target.string() + std::string(kPartSuffix);
  std::error_code ec;
  std::uint64_t have = sizeOf(part);
  if (have > kMaxFileBytes) {
    std::filesystem::remove(part, ec);
    have = 0;
  }
  const Fetcher fetch = spec.fetch ? spec.fetch : Fetcher([](const std::string& url, const net::GetOptions& o) {
    return net::get(url, o);
  });
  int resumes = 0;
  bool restarted = false;
  for (;;) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(part.c_str(), have > 0 ? "ab" : "wb"));
    if (!file) return name + ": could not write the file: " + std::strerror(errno);
    PartWriter writer(file.get(), have, before, spec.progress);
    net::GetOptions options;
    options.timeoutMs = kFileTimeoutMs;
    options.connectTimeoutMs = 30'000;
    options.resumeFrom = have;
    options.cancel = spec.cancel;
    options.onData = [&writer](std::string_view data) { return writer.take(data); };
    const net::GetResult result = fetch(spec.base + name, options);
    const bool written = writer.finish();
    const std::uint64_t got = writer.have() - have;
    have = writer.have();
    file.reset();
    if (!written) return name + ": could not write the file: " + writer.writeError();
    if (writer.tooLarge()) {
      std::filesystem::remove(part, ec);
      return name + ": the file is larger than 40 MB, so it is not the detector's";
    }
    if (result.ok) break;
    if (result.cancelled) return std::string("the download was stopped");
    if (result.rangeRefused && !restarted) {
      // The server cannot continue where the file ends: start it again from the beginning.
      restarted = true;
      std::filesystem::remove(part, ec);
      have = 0;
      continue;
    }
    if (got > 0 && resumes < kResumesPerFile) {
      ++resumes;
      continue;
    }
    return name + ": " + result.error;
  }
  if (have == 0) return name + ": the server sent an empty file";
  std::filesystem::rename(part, target, ec);
  if (ec) return name + ": " + ec.message();
  *size = have;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> downloadDetector(const DownloadSpec& spec) {
  const std::filesystem::path folder = detectorFolder(spec.dataDir);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "could not create the model folder: " + ec.message();
  std::uint64_t total = 0;
  for (std::string_view file : kDetectorFiles) {
    const std::string name(file);
    const std::filesystem::path target = folder / name;
    if (const std::uint64_t size = sizeOf(target); size > 0) {
      total += size;
      continue;
    }
    std::uint64_t size = 0;
    if (auto error = fetchFile(spec, name, target, total, &size)) return error;
    total += size;
  }
  if (!fs::safeWrite(folder / kCompleteMarker, "ok")) return "could not write the download's completion mark";
  return std::nullopt;
}

}  // namespace mirevo::models
