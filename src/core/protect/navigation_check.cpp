#include "core/protect/navigation_check.h"

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/filter/search_terms.h"
#include "core/origin/internal_origin.h"
#include "core/protect/imitation.h"
#include "core/protect/safe_search.h"
#include "core/text/utf8.h"

namespace mirevo::protect {
namespace {
bool isWebScheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

NavDecision block(std::string_view urlText, std::string_view category) {
  NavDecision d;
  d.action = NavAction::kBlock;
  d.category = category;
  d.url = std::string(urlText);
  return d;
}
}  // namespace

NavDecision navigationCheck(const filter::FilterState& state, std::string_view urlText,
                            const std::optional<url::Url>& parsed, const HttpsUpgrades* upgrades) {
  // The scope follows the parsed scheme, so that an address the engine loads as a web page
  // is checked however its text is written ("HTTPS://", leading blanks, ...).
  const std::string lowered = text::asciiLower(urlText.substr(0, 8));
  const bool web = parsed ? isWebScheme(parsed->scheme())
                          : text::startsWith(lowered, "http://") || text::startsWith(lowered, "https://");
  if (!web || origin::isInternal(urlText)) return {};

  const std::string_view rawHost = parsed ? std::string_view(parsed->hostname) : std::string_view();
  if (parsed) {
    if (auto hit = filter::ruleHitUrl(state, *parsed)) {
      NavDecision d = block(urlText, hit->category);
      d.rule = std::move(hit);
      return d;
    }
  }
  const auto& s = state.settings;
  if (parsed) {
    if (s.blockSearchWords) {
      if (auto term = filter::searchTermMatch(state, *parsed)) {
        NavDecision d = block(urlText, filter::kSearch);
        d.term = std::move(term);
        return d;
      }
    }
    if (s.safeSearch) {
      if (auto rewritten = safeSearchRewrite(*parsed)) {
        NavDecision d;
        d.action = NavAction::kLoad;
        d.url = std::move(*rewritten);
        return d;
      }
    }
    if (s.warnFake) {
      if (auto real = imitationCheck(*parsed)) {
        const std::string host = filter::normaliseHost(parsed->hostname);
        bool consented = false;
        for (const auto& ok : s.fakeOk) consented |= (ok == host);
        if (!consented) {
          NavDecision d;
          d.action = NavAction::kAskFake;
          d.category = filter::kFake;
          d.url = std::string(urlText);
          d.realSite = std::string(*real);
          return d;
        }
      }
    }
    if (s.warnInsecure) {
      if (auto upgrade = httpsUpgrade(*parsed, upgrades)) {
        NavDecision d;
        d.action = NavAction::kLoad;
        d.url = std::move(upgrade->httpsUrl);
        d.upgrade = std::move(upgrade->pending);
        return d;
      }
    }
  }
  NavDecision d;
  d.action = NavAction::kAllow;
  d.pageHost = filter::normaliseHost(rawHost);
  return d;
}

NavDecision navigationCheck(const filter::FilterState& state, std::string_view urlText, const url::Parser& parser,
                            const HttpsUpgrades* upgrades) {
  return navigationCheck(state, urlText, parser.parse(urlText), upgrades);
}

}  // namespace mirevo::protect
