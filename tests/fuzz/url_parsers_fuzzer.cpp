// Both URL parsers against each other, and the query rewrites on the parts of each: the fast
// reading of an engine-serialised address must give exactly the parts the URL Standard's
// parser gives, and a rewrite built from the parts must keep everything but the query.
#include <optional>

#include "core/protect/safe_search.h"
#include "core/url/serialised_url.h"
#include "core/url/with_query.h"
#include "fuzz/fuzz_support.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;

namespace {

std::string show(const url::Url& u) {
  return "href=" + u.href + " protocol=" + u.protocol + " username=" + u.username + " password=" + u.password +
         " hostname=" + u.hostname + " port=" + u.port + " pathname=" + u.pathname + " search=" + u.search +
         " hash=" + u.hash;
}

void checkRewrites(const url::Url& u) {
  const url::Parser& standard = platform::threadUrlParser();
  // Replacing the query with itself, or taking away a query that is not there, gives the
  // address back; any other query keeps every other part.
  if (!u.search.empty()) {
    const auto same = url::withQuery(u, url::queryOf(u));
    FUZZ_CHECK(same && *same == u.href, "%s", show(u).c_str());
  } else if (u.href.find('?') == std::string::npos) {
    const auto same = url::withQuery(u, std::nullopt);
    FUZZ_CHECK(same && *same == u.href, "%s", show(u).c_str());
  }
  if (const auto rewritten = protect::safeSearchRewrite(u)) {
    const auto again = standard.parse(*rewritten);
    FUZZ_CHECK(again, "%s -> %s", u.href.c_str(), rewritten->c_str());
    FUZZ_CHECK(again->hostname == u.hostname && again->pathname == u.pathname && again->hash == u.hash,
               "%s -> %s", show(u).c_str(), show(*again).c_str());
    // The new address is strict already: a second rewrite finds nothing to do.
    FUZZ_CHECK(!protect::safeSearchRewrite(*again), "%s -> %s", u.href.c_str(), rewritten->c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Starts the Standard's parser, and with it the signal handlers of its JavaScript
  // runtime, before the fuzzer installs its own: the fuzzer then leaves those signals alone.
  platform::threadUrlParser().parse("https://example.com/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const url::Parser& standard = platform::threadUrlParser();
  const auto fast = url::readSerialisedUrl(text);
  const auto slow = standard.parse(text);
  if (fast) {
    FUZZ_CHECK(slow && *slow == *fast, "fast: %s\nstandard: %s", show(*fast).c_str(),
               slow ? show(*slow).c_str() : "(no URL)");
  }
  if (!slow) return 0;
  checkRewrites(*slow);
  // What the engine hands over is such a serialisation.
  if (const auto served = url::readSerialisedUrl(slow->href)) {
    FUZZ_CHECK(*served == *slow, "fast: %s\nstandard: %s", show(*served).c_str(), show(*slow).c_str());
    FUZZ_CHECK(protect::safeSearchRewrite(*served) == protect::safeSearchRewrite(*slow), "%s", slow->href.c_str());
  }
  return 0;
}
