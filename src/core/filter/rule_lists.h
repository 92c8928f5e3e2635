#pragma once
// The category rules of the navigation filter, read once at start-up from the two embedded
// rule files (the base file and the extra file) and never changed afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/filter/host_set.h"
#include "core/filter/substring_set.h"

namespace mirevo::filter {

// Bits of RuleLists::index: which lists a host name is on.
enum HostBits : std::uint32_t {
  kAdultBit = 1,
  kGamblingBit = 2,
  kDatingBit = 4,
  kBypassBit = 8,      // the built-in bypass list
  kAdultTldBit = 16,   // an adult top-level domain; counts only for a parent, never the host itself
};

struct RuleLists {
  // Base keywords exactly as written, then the extra file's with ASCII letters lower-cased.
  std::vector<std::string> hostKeywords;
  std::vector<std::string> datingKeywords;
  std::vector<std::string> adultTlds;  // base file only, as written
  HostSet adult;                       // both files, lower-cased
  HostSet gambling;
  HostSet dating;
  HostSet ads;  // base file only; the rule check ignores it, the ad blocker adds it to its hosts

  // Lookup forms for the rule check: every host of adult, gambling, dating, the bypass list
  // and the adult top-level domains in one table, so one parent walk answers all of them.
  HostTable index;
  SubstringSet hostKeywordMatcher;
  SubstringSet datingKeywordMatcher;
};

// Builds the rule lists from the bytes of the base and the extra rule file. A faulty base
// file leaves every list empty; a faulty extra file adds nothing. Never fails.
RuleLists loadRuleLists(std::string_view baseBytes, std::string_view extraBytes);

// The rule lists of the embedded "data/blocklists.json" and "data/blocklists-extra.json".
std::shared_ptr<const RuleLists> loadShippedRuleLists();

}  // namespace mirevo::filter
