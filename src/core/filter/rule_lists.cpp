#include "core/filter/rule_lists.h"

#include "core/assets/asset_tree.h"
#include "core/filter/bypass_hosts.h"
#include "core/filter/list_file.h"
#include "core/text/utf8.h"

namespace mirevo::filter {
namespace {
const std::vector<std::string_view> kRuleKeys = {"datingKeywords", "adult", "gambling", "dating",
                                                 "hostKeywords",   "adultTlds", "ads"};

void addLowered(HostSet& set, const std::vector<std::string>& entries) {
  for (const auto& e : entries) set.add(text::asciiLower(e));
}

void appendLowered(std::vector<std::string>& list, const std::vector<std::string>& entries) {
  for (const auto& e : entries) list.push_back(text::asciiLower(e));
}

void indexSet(HostTable& index, const HostSet& set, std::uint32_t bit) {
  for (auto host : set.entries()) index.add(host, bit);
}
}  // namespace

RuleLists loadRuleLists(std::string_view baseBytes, std::string_view extraBytes) {
  RuleLists lists;
  const ListFile base = parseListFile(baseBytes, kRuleKeys).value_or(ListFile{});
  const ListFile extra = parseListFile(extraBytes, kRuleKeys).value_or(ListFile{});

  lists.hostKeywords = listOf(base, "hostKeywords");
  lists.datingKeywords = listOf(base, "datingKeywords");
  lists.adultTlds = listOf(base, "adultTlds");
  addLowered(lists.adult, listOf(base, "adult"));
  addLowered(lists.gambling, listOf(base, "gambling"));
  addLowered(lists.dating, listOf(base, "dating"));
  addLowered(lists.ads, listOf(base, "ads"));

  // The extra file adds hosts and keywords only; its top-level domains and ad hosts are
  // not read.
  addLowered(lists.adult, listOf(extra, "adult"));
  addLowered(lists.gambling, listOf(extra, "gambling"));
  addLowered(lists.dating, listOf(extra, "dating"));
  appendLowered(lists.hostKeywords, listOf(extra, "hostKeywords"));
  appendLowered(lists.datingKeywords, listOf(extra, "datingKeywords"));

  indexSet(lists.index, lists.adult, kAdultBit);
  indexSet(lists.index, lists.gambling, kGamblingBit);
  indexSet(lists.index, lists.dating, kDatingBit);
  for (auto host : kBypassHosts) lists.index.add(host, kBypassBit);
  for (const auto& tld : lists.adultTlds) lists.index.add(tld, kAdultTldBit);
  lists.hostKeywordMatcher = SubstringSet(lists.hostKeywords);
  lists.datingKeywordMatcher = SubstringSet(lists.datingKeywords);
  return lists;
}

std::shared_ptr<const RuleLists> loadShippedRuleLists() {
  return std::make_shared<const RuleLists>(
      loadRuleLists(assets::text("data/blocklists.json"), assets::text("data/blocklists-extra.json")));
}

}  // namespace mirevo::filter
