#include "core/imgcache/icon_host.h"

#include "core/text/utf8.h"

namespace mirevo::imgcache {

std::optional<std::string> normaliseIconHost(std::string_view host) {
  std::string_view h = text::trim(host);
  while (!h.empty() && h.back() == '.') h.remove_suffix(1);
  std::string out = text::asciiLower(h);
  if (text::startsWith(out, "www.")) out.erase(0, 4);

  if (!isIconHostKey(out)) return std::nullopt;
  return out;
}

bool isIconHostKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxIconHostLength) return false;
  if (key.front() == '-' || key.front() == '.') return false;
  if (key.find('.') == std::string_view::npos || key.find("..") != std::string_view::npos) return false;
  bool letter = false;
  for (char c : key) {
    const bool isLetter = c >= 'a' && c <= 'z';
    const bool isDigit = c >= '0' && c <= '9';
    if (!isLetter && !isDigit && c != '-' && c != '.') return false;
    letter = letter || isLetter;
  }
  return letter;
}

}  // namespace mirevo::imgcache
