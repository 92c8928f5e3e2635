#include "core/adblock/ad_style.h"

#include "core/adblock/ad_rules.h"

namespace mirevo::adblock {

std::string adStyleSheet(const std::vector<std::string>& selectors) {
  constexpr std::size_t kGroup = 12;
  std::string css;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    if (i % kGroup == 0 && i != 0) css += '\n';
    if (i % kGroup != 0) css += ',';
    css += selectors[i];
    if (i % kGroup == kGroup - 1 || i + 1 == selectors.size()) css += "{display:none!important}";
  }
  return css;
}

std::string shippedAdStyleSheet() { return adStyleSheet(buildAdRules(shippedAdRuleText()).hide); }

}  // namespace mirevo::adblock
