#pragma once
// The ad rules: which hosts and address fragments mark an ad or tracking request, which
// hosts are never treated as ads, and which page elements are ad slots. Built once from the
// ad rule file ("data/adblock.json") and the base rule file's `ads` hosts, then only read:
// the host builds one copy, and every web process builds its own from the same text when it
// starts, so building must stay quick (see tests/bench/adblock_bench.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/filter/host_set.h"
#include "core/filter/substring_set.h"

namespace mirevo::adblock {

// Bits of AdRules::hosts.
enum AdHostBits : std::uint32_t {
  kAdHostBit = 1,  // an ad or tracker host (covers its subdomains)
  kAllowBit = 2,   // never an ad, whatever `hosts` or the patterns say
};

struct AdRules {
  // The ad hosts and the exception hosts in one table, ASCII-lower-cased, so that one parent
  // walk answers both questions; an exception wins over an ad host at any level.
  filter::HostTable hosts;
  // Address fragments in the normal form the ad check compares in (ASCII lower case, escapes
  // of unreserved characters decoded), in file order, and compiled for one scan per address.
  std::vector<std::string> patterns;
  filter::SubstringSet patternMatcher;
  // CSS selectors of ad slots, exactly as written, in file order.
  std::vector<std::string> hide;

  // The parent walk of `host` (lower case) in the ad hosts or the exceptions.
  bool listsAdHost(std::string_view host) const { return (hosts.walk(host) & kAdHostBit) != 0; }
  bool listsException(std::string_view host) const { return (hosts.walk(host) & kAllowBit) != 0; }
};

// The members of the ad rule file. A fault in any of them (the tracking-tag lists that link
// cleaning reads included) makes the whole file count as empty.
const std::vector<std::string_view>& adRuleFileKeys();

// Builds the ad rules from the bytes of an ad rule file and the extra ad hosts (the base rule
// file's `ads` list). A faulty file contributes nothing, so only the extra hosts remain:
// blocking by host goes on while patterns and cosmetic hiding stop. Never fails.
AdRules buildAdRules(std::string_view fileBytes, const std::vector<std::string_view>& extraHosts = {});

// The ad rules of the embedded "data/adblock.json" joined with `extraHosts`.
std::shared_ptr<const AdRules> loadShippedAdRules(const std::vector<std::string_view>& extraHosts);

// The text of the embedded "data/adblock.json", as the host hands it to the web processes.
std::string shippedAdRuleText();

}  // namespace mirevo::adblock
