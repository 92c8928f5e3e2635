#pragma once
// The key of the site-icon cache: a host name reduced to the one form that names its file.
// The key is used as a file name, so whatever passes here can never name another folder.
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::imgcache {

inline constexpr std::size_t kMaxIconHostLength = 253;

// White space trimmed, trailing dots removed, ASCII letters lower-cased and one leading
// "www." removed. Nothing unless the result is at most 253 characters of a-z, 0-9, "-" and
// ".", contains a dot and a letter, does not start with "-" or "." and has no "..": so a
// bare name ("localhost"), an IP address or anything that could climb out of the cache
// folder never gets an icon file.
std::optional<std::string> normaliseIconHost(std::string_view host);

// Whether `key` is already in that form (the validity rules alone, nothing removed), so it
// can name a file of the cache folder and nothing else.
bool isIconHostKey(std::string_view key);

}  // namespace mirevo::imgcache
