#include "core/filter/blocked.h"

#include <array>
#include <utility>

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/origin/internal_origin.h"
#include "core/url/form.h"

namespace mirevo::filter {

std::string_view blockReasonText(std::string_view category) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kReasons = {{
      {kDns, "flagged by Family DNS"},
      {kAdult, "adult content"},
      {kDating, "a dating site"},
      {kCustom, "on your block list"},
      {kBypass, "a proxy or VPN site"},
      {kKeyword, "a filtered keyword"},
      {kGambling, "gambling"},
  }};
  for (const auto& [cat, text] : kReasons) {
    if (cat == category) return text;
  }
  return "unsafe content";
}

std::string blockedPageAddress(std::string_view url, std::string_view category) {
  std::string out(origin::kInternalPrefix);
  out += "pages/blocked.html?u=";
  out += url::formEncode(url);
  out += "&c=";
  out += category;
  return out;
}

std::string fakeSitePageAddress(std::string_view url, std::string_view realSite) {
  std::string out = blockedPageAddress(url, kFake);
  out += "&r=";
  out += realSite;
  return out;
}

BlockedEffects blockedEffects(std::string_view url, std::string_view category, const url::Parser& parser) {
  BlockedEffects effects;
  effects.pageAddress = blockedPageAddress(url, category);
  if (category == kInsecure) return effects;
  effects.counters = {"blocked", "blocked:" + std::string(category)};
  const auto parsed = parser.parse(url);
  const std::string host = parsed ? normaliseHost(parsed->hostname) : std::string();
  if (!host.empty()) {
    alerts::Alert alert;
    alert.kind = "warning";
    alert.title = "Blocked";
    alert.text = "**" + host + "** was blocked (" + std::string(blockReasonText(category)) +
                 "). Guard your gaze, guard your heart.";
    alert.key = "blk:" + host;
    effects.alert = std::move(alert);
  }
  return effects;
}

}  // namespace mirevo::filter
