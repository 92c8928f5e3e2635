#pragma once
// Names of downloaded files: what the download guard looks at, what a question shows, and
// what may be created in the download folder. A name a site suggests is outside input: it
// must never choose another folder, a hidden file or an existing file.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mirevo::downloads {

// A file of a type that can run programs or change the system (compared in lower case):
// js exe msi bat cmd com scr pif ps1 vbs vbe jse wsf hta jar reg lnk cpl dll iso img msix appx.
// The extension is the text after the last "." of the part after the last "/" or "\"; a
// name without a dot has none.
bool isRisky(std::string_view fileName);

// What a download question shows of a name: its first 120 characters.
inline constexpr std::size_t kQuestionNameMax = 120;
std::string questionName(std::string_view fileName);

// A plain file name for `suggested` (a site's suggestion, possibly with folders, control
// characters or invalid UTF-8): the part after the last "/" or "\", control characters and
// bytes of invalid UTF-8 replaced by "_", white space trimmed, leading dots and trailing dots
// and blanks removed, cut to at most 200 bytes (keeping a short extension). "download" when
// nothing is left.
std::string safeFileName(std::string_view suggested);

// `name` when `taken` says it is free, otherwise the first free of "stem (1).ext",
// "stem (2).ext", ... (the extension as isRisky reads it).
std::string freeName(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace mirevo::downloads
