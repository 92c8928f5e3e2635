#include "host/address_input.h"

#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"
#include "core/url/form.h"

namespace mirevo::host {

namespace {

std::string searchFor(std::string_view text, std::string_view engine) {
  const std::string q = url::formEncode(text);
  if (engine == "bing") return "https://www.bing.com/search?q=" + q + "&adlt=strict";
  if (engine == "brave") return "https://search.brave.com/search?q=" + q + "&safesearch=strict";
  if (engine == "duckduckgo") return "https://duckduckgo.com/?q=" + q + "&kp=1";
  return "https://www.google.com/search?q=" + q + "&safe=active";
}

bool isIpAddress(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  if (host.empty()) return false;
  for (char c : host) {
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

std::string resolveAddressInput(std::string_view input, std::string_view searchEngine, const url::Parser& parser) {
  const std::string_view text = text::trim(input);
  // The browser's own pages keep their address, as https addresses do.
  if (text::startsWith(text, "http://") || text::startsWith(text, "https://") || text::startsWith(text, "file:") ||
      origin::isInternal(text)) {
    return std::string(text);
  }
  if (text.find(' ') != std::string_view::npos) return searchFor(text, searchEngine);
  auto parsed = parser.parse("https://" + std::string(text));
  if (!parsed || parsed->hostname.empty()) return searchFor(text, searchEngine);
  const std::string& host = parsed->hostname;
  if (isIpAddress(host) || host == "localhost") return "http://" + std::string(text);
  if (host.find('.') != std::string::npos) return "https://" + std::string(text);
  return searchFor(text, searchEngine);
}

}  // namespace mirevo::host
