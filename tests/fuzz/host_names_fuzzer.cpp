// Host names as every rule compares them: the normal form, the domain match, the
// registrable site, and the rule check that reads a host whatever its case or trailing dots.
#include "core/filter/filter_state.h"
#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/filter/rule_lists.h"
#include "core/protect/https_upgrade.h"
#include "core/settings/settings_defaults.h"
#include "fuzz/fuzz_support.h"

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const std::string normal = filter::normaliseHost(text);
  std::string buffer;
  FUZZ_CHECK(filter::normaliseHostInto(text, buffer) == normal, "[%s]", normal.c_str());

  const std::string_view site = filter::registrableSite(normal);
  FUZZ_CHECK(normal.size() >= site.size() && normal.compare(normal.size() - site.size(), site.size(), site) == 0,
             "[%s] of [%s]", std::string(site).c_str(), normal.c_str());
  if (!normal.empty()) FUZZ_CHECK(filter::domainMatch(normal, normal), "[%s]", normal.c_str());
  filter::isIpAddress(normal);
  protect::isPublicHost(text);

  // Case never changes a verdict.
  std::string shouted(text);
  for (char& c : shouted) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto& state = protectiveState();
  FUZZ_CHECK(filter::ruleCheck(state, text) == filter::ruleCheck(state, shouted), "[%.*s]", int(size), text.data());
  return 0;
}
