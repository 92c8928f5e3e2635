// The rule files of the navigation filter (data/blocklists.json and its extra file): strict
// reading, and the host tables built from whatever they list. The input is the base file, a
// NUL byte and the extra file.
#include "core/filter/filter_state.h"
#include "core/filter/rule_check.h"
#include "core/filter/rule_lists.h"
#include "core/settings/settings_defaults.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::asText(data, size);
  const std::size_t nul = input.find('\0');
  const std::string_view base = input.substr(0, nul);
  const std::string_view extra = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  filter::FilterState state;
  state.lists = std::make_shared<const filter::RuleLists>(filter::loadRuleLists(base, extra));
  filter::rebuildFilterState(state, settings::defaults());
  const filter::RuleLists& lists = *state.lists;

  // Every listed host is found again, as itself and for its subdomains, in its list and in
  // the one table the rule check walks.
  for (const auto& [set, bit] : {std::pair{&lists.adult, filter::kAdultBit}, std::pair{&lists.gambling, filter::kGamblingBit},
                                 std::pair{&lists.dating, filter::kDatingBit}}) {
    for (std::string_view host : set->entries()) {
      FUZZ_CHECK(set->contains(host) && set->coversHost(host), "[%.*s]", int(host.size()), host.data());
      if (host.empty()) continue;
      const std::string sub = "sub." + std::string(host);
      FUZZ_CHECK(set->coversHost(sub), "[%s]", sub.c_str());
      FUZZ_CHECK(lists.index.walk(host) & bit, "[%.*s] not in the rule check's table", int(host.size()), host.data());
    }
  }
  for (std::string_view host : {"example.com", "www.pornhub.com", "bet365.com", "a.b.c.d.e.f", ""}) {
    filter::ruleCheck(state, host);
  }
  return 0;
}
