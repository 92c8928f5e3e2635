#include "core/adblock/address_text.h"

namespace mirevo::adblock {
namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// RFC 3986 2.3: ALPHA / DIGIT / "-" / "." / "_" / "~".
bool isUnreserved(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
}  // namespace

std::size_t writeComparable(char* out, std::string_view text) {
  char* w = out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0 && isUnreserved(hi * 16 + lo)) {
        c = static_cast<char>(hi * 16 + lo);
        i += 2;
      }
    }
    *w++ = lowerAscii(c);
  }
  return static_cast<std::size_t>(w - out);
}

void appendComparable(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + text.size());
  out.resize(start + writeComparable(out.data() + start, text));
}

std::string comparableText(std::string_view text) {
  std::string out;
  appendComparable(out, text);
  return out;
}

std::string_view queryTextOf(const url::Url& url) {
  if (!url.search.empty()) return url.search;
  // The URL object shows an empty query ("?" alone) as none; the serialisation keeps it.
  std::string_view head = url.href;
  head = head.substr(0, head.find('#'));
  return !head.empty() && head.back() == '?' ? std::string_view("?") : std::string_view();
}

std::string pathAndQueryOf(const url::Url& url) { return url.pathname + std::string(queryTextOf(url)); }

}  // namespace mirevo::adblock
