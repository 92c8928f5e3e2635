#include "core/downloads/file_names.h"

#include <array>

#include "core/text/utf8.h"

namespace mirevo::downloads {

namespace {

constexpr std::array<std::string_view, 23> kRisky = {"js",  "exe", "msi", "bat", "cmd", "com",  "scr",  "pif",
                                                     "ps1", "vbs", "vbe", "jse", "wsf", "hta",  "jar",  "reg",
                                                     "lnk", "cpl", "dll", "iso", "img", "msix", "appx"};
constexpr std::size_t kNameMaxBytes = 200;
constexpr std::size_t kKeptExtensionMax = 16;

std::string_view baseName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Position of the extension's dot in a base name, or npos.
std::size_t extensionDot(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence.
std::string_view cutBytes(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

bool isRisky(std::string_view fileName) {
  const std::string_view name = baseName(fileName);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = text::asciiLower(name.substr(dot + 1));
  for (auto risky : kRisky) {
    if (ext == risky) return true;
  }
  return false;
}

std::string questionName(std::string_view fileName) { return text::firstCodePoints(fileName, kQuestionNameMax); }

std::string safeFileName(std::string_view suggested) {
  const std::string_view base = baseName(suggested);
  std::string clean;
  clean.reserve(base.size());
  const bool valid = text::isValidUtf8(base);
  for (char c : base) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || (!valid && u >= 0x80)) clean += '_';
    else clean += c;
  }
  std::string_view s = text::trim(clean);
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
  if (s.empty()) return "download";
  if (s.size() <= kNameMaxBytes) return std::string(s);
  const auto dot = extensionDot(s);
  if (dot != std::string_view::npos && s.size() - dot <= kKeptExtensionMax) {
    const std::string_view ext = s.substr(dot);
    return std::string(cutBytes(s.substr(0, dot), kNameMaxBytes - ext.size())) + std::string(ext);
  }
  return std::string(cutBytes(s, kNameMaxBytes));
}

std::string freeName(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  std::string candidate(name);
  if (!taken(candidate)) return candidate;
  const auto dot = extensionDot(name);
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  for (unsigned n = 1;; ++n) {
    candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(ext);
    if (!taken(candidate) || n >= 100000) return candidate;
  }
}

}  // namespace mirevo::downloads
