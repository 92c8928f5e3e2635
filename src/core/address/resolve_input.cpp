#include "core/address/resolve_input.h"

#include <array>

#include "core/filter/host_names.h"
#include "core/filter/unicode_text.h"
#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"
#include "core/url/form.h"

namespace mirevo::address {
namespace {
struct SearchTemplate {
  std::string_view engine;
  std::string_view prefix;  // up to and including "q="
  std::string_view suffix;  // the strict parameter
};

// The last row is also used for every unknown engine name.
constexpr std::array<SearchTemplate, 4> kTemplates = {{
    {"bing", "https://www.bing.com/search?q=", "&adlt=strict"},
    {"brave", "https://search.brave.com/search?q=", "&safesearch=strict"},
    {"duckduckgo", "https://duckduckgo.com/?q=", "&kp=1"},
    {"google", "https://www.google.com/search?q=", "&safe=active"},
}};

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (auto p : prefixes) {
    if (text::startsWith(text, p)) return true;
  }
  return false;
}
}  // namespace

std::string searchAddress(std::string_view query, std::string_view searchEngine) {
  const SearchTemplate* chosen = &kTemplates.back();
  for (const auto& t : kTemplates) {
    if (t.engine == searchEngine) chosen = &t;
  }
  return std::string(chosen->prefix) + url::formEncode(query) + std::string(chosen->suffix);
}

ResolvedInput resolveInput(std::string_view input, std::string_view searchEngine, const url::Parser& parser) {
  const std::string_view text = filter::trimUnicodeSpace(input);
  const std::string internalScheme = std::string(origin::kScheme) + ":";
  if (startsWithAny(text, {"http://", "https://", "file:", "edge:", internalScheme})) return {std::string(text), false};
  if (text.find(' ') == std::string_view::npos) {
    const std::string candidate = "https://" + std::string(text);
    if (auto parsed = parser.parse(candidate); parsed && !parsed->hostname.empty()) {
      const std::string& host = parsed->hostname;
      if (filter::isIpAddress(host) || host == "localhost") return {"http://" + std::string(text), false};
      if (host.find('.') != std::string::npos) return {candidate, false};
    }
  }
  return {searchAddress(text, searchEngine), true};
}

}  // namespace mirevo::address
