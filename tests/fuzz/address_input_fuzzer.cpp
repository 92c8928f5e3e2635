// Text typed into the address bar (or given on the command line): an address, or a search
// that is strict from the start.
#include "core/address/resolve_input.h"
#include "core/filter/unicode_text.h"
#include "core/protect/safe_search.h"
#include "fuzz/fuzz_support.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::threadUrlParser().parse("https://example.com/");  // see url_parsers_fuzzer.cpp
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kEngines[] = {"google", "bing", "duckduckgo", "brave", "other"};
  const std::string_view engine = kEngines[data[0] % 5];
  const std::string_view text = fuzz::asText(data + 1, size - 1);
  const url::Parser& parser = platform::threadUrlParser();
  const address::ResolvedInput r = address::resolveInput(text, engine, parser);
  if (r.isSearch) {
    FUZZ_CHECK(r.url == address::searchAddress(filter::trimUnicodeSpace(text), engine), "%s", r.url.c_str());
    const auto parsed = parser.parse(r.url);
    FUZZ_CHECK(parsed, "a search address that does not parse: %s", r.url.c_str());
    // Typed searches are strict already, so they are never reloaded.
    FUZZ_CHECK(!protect::safeSearchRewrite(*parsed), "%s", r.url.c_str());
  } else if (r.url.rfind("https://", 0) == 0 || r.url.rfind("http://", 0) == 0) {
    const std::string_view trimmed = filter::trimUnicodeSpace(text);
    FUZZ_CHECK(r.url.size() >= trimmed.size() && r.url.compare(r.url.size() - trimmed.size(), trimmed.size(), trimmed) == 0,
               "%s does not end with what was typed", r.url.c_str());
  }
  return 0;
}
