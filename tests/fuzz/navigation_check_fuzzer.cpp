// Addresses through the whole navigation check, as a new browser's settings switch it: in
// the host (typed or given text, the URL Standard's parser) and in the web process (engine
// addresses, the fast parser), which must decide alike.
#include "core/filter/filter_state.h"
#include "core/filter/rule_lists.h"
#include "core/protect/https_upgrade.h"
#include "core/protect/navigation_check.h"
#include "core/settings/settings_defaults.h"
#include "fuzz/fuzz_support.h"
#include "platform/urlparse/jsc_url_parser.h"

using namespace mirevo;

namespace {
const filter::FilterState& protectiveState() {
  static const filter::FilterState state = [] {
    filter::FilterState s;
    s.lists = filter::loadShippedRuleLists();
    filter::rebuildFilterState(s, settings::defaults());
    return s;
  }();
  return state;
}

bool sameDecision(const protect::NavDecision& a, const protect::NavDecision& b) {
  return a.action == b.action && a.category == b.category && a.url == b.url && a.realSite == b.realSite &&
         a.pageHost == b.pageHost && a.upgrade == b.upgrade;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::threadUrlParser().parse("https://example.com/");  // see url_parsers_fuzzer.cpp
  protectiveState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const auto& state = protectiveState();
  protect::HttpsUpgrades upgrades;
  const auto host = protect::navigationCheck(state, text, platform::threadUrlParser(), &upgrades);
  const auto web = protect::navigationCheck(state, text, platform::canonicalUrlParser(), &upgrades);
  FUZZ_CHECK(sameDecision(host, web), "%.*s", int(size), text.data());

  // An address the check loads instead is settled within a few loads: no reload loops.
  protect::NavDecision d = host;
  for (int loads = 0; d.action == protect::NavAction::kLoad; ++loads) {
    FUZZ_CHECK(loads < 3, "%.*s keeps being reloaded, now as %s", int(size), text.data(), d.url.c_str());
    const std::string next = d.url;
    d = protect::navigationCheck(state, next, platform::threadUrlParser(), &upgrades);
    FUZZ_CHECK(!(d.action == protect::NavAction::kLoad && d.url == next), "%s reloads itself", next.c_str());
  }
  return 0;
}
