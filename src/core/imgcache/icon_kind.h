#pragma once
// What the site-icon cache accepts as an icon: a small file whose first bytes say it is a
// picture of a known kind. Error pages, HTML and anything unknown are refused, so the
// browser's own pages never show a site's error page where its icon should be.
#include <cstddef>
#include <optional>
#include <string_view>

namespace mirevo::imgcache {

inline constexpr std::size_t kMaxIconBytes = 409600;  // 400 KiB

// The content type of an accepted icon ("image/png", "image/jpeg", "image/gif",
// "image/x-icon", "image/webp", "image/bmp" or "image/svg+xml"), or nothing when `bytes`
// is empty, longer than kMaxIconBytes or of no accepted kind. An SVG is recognised in the
// first 600 bytes: after leading white space the text starts with "<" and holds "<svg" in
// any case.
std::optional<std::string_view> iconContentType(std::string_view bytes);

}  // namespace mirevo::imgcache
