#include "core/imgcache/icon_kind.h"


#include "core/text/utf8.h"

namespace mirevo::imgcache {

namespace {

constexpr std::size_t kSvgWindow = 600;

bool startsWithBytes(std::string_view s, std::string_view magic) { return s.substr(0, magic.size()) == magic; }

bool looksLikeSvg(std::string_view bytes) {
  std::string_view head = bytes.substr(0, kSvgWindow);
  std::size_t i = 0;
  while (i < head.size() && text::isAsciiSpace(head[i])) ++i;
  head.remove_prefix(i);
  if (head.empty() || head.front() != '<') return false;
  const std::string lower = text::asciiLower(head);
  return lower.find("<svg") != std::string::npos;
}

}  // namespace

std::optional<std::string_view> iconContentType(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxIconBytes) return std::nullopt;
  using namespace std::string_view_literals;
  if (startsWithBytes(bytes, "\x89PNG"sv)) return "image/png";
  if (startsWithBytes(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (startsWithBytes(bytes, "GIF8"sv)) return "image/gif";
  if (startsWithBytes(bytes, "\x00\x00\x01\x00"sv)) return "image/x-icon";
  if (startsWithBytes(bytes, "RIFF"sv) && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (startsWithBytes(bytes, "BM"sv)) return "image/bmp";
  if (looksLikeSvg(bytes)) return "image/svg+xml";
  return std::nullopt;
}

}  // namespace mirevo::imgcache
