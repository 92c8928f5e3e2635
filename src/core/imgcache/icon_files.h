#pragma once
// The on-disk site-icon cache: the folder `favicons` of the data folder, one file per site
// named by its normalised host (see icon_host.h), holding the icon's bytes exactly as they
// were downloaded. Files are never expired; a file that is no longer an accepted icon reads
// as missing. Any thread may use it: each host's file is written by at most one download
// per run (the icon cache's attempted set sees to that).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::imgcache {

struct Icon {
  std::string contentType;
  std::string bytes;
};

class IconFiles {
 public:
  explicit IconFiles(std::filesystem::path dataDir) : folder_(std::move(dataDir) / "favicons") {}

  const std::filesystem::path& folder() const { return folder_; }
  // The file of a normalised host (the caller has normalised it).
  std::filesystem::path fileOf(std::string_view host) const { return folder_ / std::string(host); }

  // The cached icon of `host`, or nothing when there is no file or it is not an accepted icon.
  std::optional<Icon> read(std::string_view host) const;
  // Stores `bytes` as the icon of `host`, creating the folder when needed; only accepted
  // icons are written. False when nothing was written.
  bool write(std::string_view host, std::string_view bytes) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace mirevo::imgcache
