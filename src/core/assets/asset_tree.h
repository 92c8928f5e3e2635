#pragma once
// Read-only access to the asset tree compiled into the program. The bytes live in the
// program image for the whole process, so views into them never dangle and need no lock.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::assets {

// The bytes of the file at `path` (components separated by '/' or '\'), or nothing when
// the path names a directory or no entry at all.
std::optional<std::string_view> bytes(std::string_view path);

// The file as UTF-8 text; a missing file or bytes that are not valid UTF-8 give "".
std::string text(std::string_view path);

// Every file path of the tree that begins with `prefix`, in byte order.
std::vector<std::string_view> list(std::string_view prefix);

}  // namespace mirevo::assets
