#include "core/stores/unicode_text.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace mirevo::stores {
namespace {

// Decodes the code point at `i`; invalid or cut-short sequences yield the lone byte as a
// code point above U+10FFFF (never white space) and a length of 1.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c < 0x80) return c;
  std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0x110000u + c;
  char32_t cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0x110000u + c;
    cp = (cp << 6) | (b & 0x3F);
  }
  const char32_t minimum = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0x110000u + c;
  len = n;
  return cp;
}

// The C.UTF-8 locale carries the full simple case mapping; it is made once and never freed.
locale_t utf8Locale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

std::string collapseSpaces(std::string_view s) {
  std::string out;
  bool pendingSpace = false;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    const char32_t cp = decodeAt(s, i, len);
    if (isUnicodeSpace(cp)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out.append(s.substr(i, len));
  }
  return out;
}

std::string_view trimUnicode(std::string_view s) {
  std::size_t start = 0, len = 0;
  while (start < s.size() && isUnicodeSpace(decodeAt(s, start, len))) start += len;
  std::size_t end = start;
  for (std::size_t i = start; i < s.size(); i += len) {
    if (!isUnicodeSpace(decodeAt(s, i, len))) end = i + len;
  }
  return s.substr(start, end - start);
}

std::string lowerCase(std::string_view s) {
  std::string out;
  lowerCaseInto(s, out);
  return out;
}

void lowerCaseInto(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  const locale_t loc = utf8Locale();
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {
      len = 1;
      out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
      continue;
    }
    const char32_t cp = decodeAt(s, i, len);
    if (cp > 0x10FFFF || loc == static_cast<locale_t>(0)) {
      out.append(s.substr(i, len));
      continue;
    }
    const auto lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
    if (lower > 0x10FFFF || (lower >= 0xD800 && lower <= 0xDFFF)) {
      out.append(s.substr(i, len));
    } else {
      text::appendUtf8(out, lower);
    }
  }
}

}  // namespace mirevo::stores
