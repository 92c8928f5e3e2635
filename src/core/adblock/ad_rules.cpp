#include "core/adblock/ad_rules.h"

#include "core/adblock/address_text.h"
#include "core/assets/asset_tree.h"
#include "core/filter/list_file.h"
#include "core/text/utf8.h"

namespace mirevo::adblock {

const std::vector<std::string_view>& adRuleFileKeys() {
  static const std::vector<std::string_view> keys = {"hosts", "patterns", "allow", "hide", "params", "paramPrefixes"};
  return keys;
}

AdRules buildAdRules(std::string_view fileBytes, const std::vector<std::string_view>& extraHosts) {
  AdRules rules;
  const auto file = filter::parseListFile(fileBytes, adRuleFileKeys());
  std::string lower;
  const auto addHost = [&](std::string_view host, std::uint32_t bit) {
    lower = text::asciiLower(host);
    rules.hosts.add(lower, bit);
  };
  if (file) {
    for (const auto& h : filter::listOf(*file, "hosts")) addHost(h, kAdHostBit);
    for (const auto& h : filter::listOf(*file, "allow")) addHost(h, kAllowBit);
    const auto& patterns = filter::listOf(*file, "patterns");
    rules.patterns.reserve(patterns.size());
    for (const auto& p : patterns) rules.patterns.push_back(comparableText(p));
    rules.patternMatcher = filter::SubstringSet(rules.patterns);
    rules.hide = filter::listOf(*file, "hide");
  }
  for (auto h : extraHosts) addHost(h, kAdHostBit);
  return rules;
}

std::string shippedAdRuleText() { return assets::text("data/adblock.json"); }

std::shared_ptr<const AdRules> loadShippedAdRules(const std::vector<std::string_view>& extraHosts) {
  return std::make_shared<const AdRules>(buildAdRules(shippedAdRuleText(), extraHosts));
}

}  // namespace mirevo::adblock
