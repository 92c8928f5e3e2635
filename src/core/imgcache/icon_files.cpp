#include "core/imgcache/icon_files.h"

#include "core/fs/files.h"
#include "core/imgcache/icon_host.h"
#include "core/imgcache/icon_kind.h"

namespace mirevo::imgcache {

std::optional<Icon> IconFiles::read(std::string_view host) const {
  if (!isIconHostKey(host)) return std::nullopt;
  std::error_code ec;
  const auto path = fileOf(host);
  // A file far over the limit is not read into memory at all.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxIconBytes) return std::nullopt;
  auto bytes = fs::readFile(path);
  if (!bytes) return std::nullopt;
  auto type = iconContentType(*bytes);
  if (!type) return std::nullopt;
  return Icon{std::string(*type), std::move(*bytes)};
}

bool IconFiles::write(std::string_view host, std::string_view bytes) const {
  if (!isIconHostKey(host) || !iconContentType(bytes)) return false;
  // Written beside and moved into place, so a reader never sees half an icon.
  return fs::safeWrite(fileOf(host), bytes);
}

}  // namespace mirevo::imgcache
