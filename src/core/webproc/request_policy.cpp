#include "core/webproc/request_policy.h"

#include "core/adblock/ad_check.h"
#include "core/filter/host_names.h"
#include "core/protect/safe_search.h"
#include "core/stores/json_text.h"
#include "core/text/utf8.h"

namespace mirevo::webproc {

void RequestPolicy::apply(std::string_view name, std::string_view json) {
  if (name == kStateAdRules) {
    auto parsed = stores::parseJson(json, {.maxDepth = DocumentPolicy::kMaxStateDepth});
    if (!parsed || !parsed->is_string()) return;
    adRuleText_ = parsed->get<std::string>();
    haveAdRules_ = true;
  } else {
    documents_.apply(name, json);
  }
  rebuildAdRules();
}

void RequestPolicy::rebuildAdRules() {
  // The ad hosts of the base rule file join the ad rule file's own; both must have arrived.
  const auto& lists = documents_.state().lists;
  if (!haveAdRules_ || !documents_.ready() || lists == adRulesFor_) return;
  const auto extra = lists->ads.entries();
  adRules_ = std::make_shared<const adblock::AdRules>(adblock::buildAdRules(adRuleText_, extra));
  adRulesFor_ = lists;
}

RequestVerdict RequestPolicy::decide(const adblock::RequestFacts& facts, const url::Parser& parser,
                                     protect::LinkMemo& memo, std::int64_t nowMs) const {
  RequestVerdict v;
  if (!(text::startsWith(facts.url, "http://") || text::startsWith(facts.url, "https://"))) return v;
  const auto cls = adblock::classifyRequest(facts);
  const auto& settings = documents_.state().settings;

  if (cls.topDocument) {
    auto d = documents_.decide(facts.url, Destination::kTop, parser);
    v.cancel = d.cancel;
    if (d.report) v.reports.push_back(std::move(*d.report));
  } else if (cls.kind == adblock::RequestKind::kDocument) {
    auto d = documents_.decide(facts.url, Destination::kFrame, parser);
    v.cancel = d.cancel;
  }

  auto parsed = parser.parse(facts.url);
  if (!parsed || parsed->hostname.empty()) return v;

  // Every request carries these, blocked or not.
  if (settings.safeSearch) {
    if (auto header = protect::restrictedModeHeader(parsed->hostname)) {
      v.headers.emplace_back(header->first, header->second);
    }
  }
  if (settings.trackerStrict) v.headers.emplace_back("Sec-GPC", "1");
  if (v.cancel || cls.topDocument) return v;

  // Frames and sub-resources: the ad check, for the page's own host.
  if (adRules_ && settings.blockAds) {
    std::string pageHost;
    if (auto page = parser.parse(facts.pageUrl)) pageHost = page->hostname;
    if (adblock::decideAdRequest(*adRules_, settings, *parsed, pageHost, cls.kind) != adblock::AdVerdict::kNone) {
      v.cancel = true;
      v.reports.push_back(Report{std::string(kReportAdBlocked), nlohmann::json::object()});
      return v;
    }
  }

  // A frame's document loses its tracking tags (top documents are cleaned by the navigation
  // check, which reloads the tab with the clean address).
  if (cls.kind == adblock::RequestKind::kDocument && settings.cleanLinks) {
    if (auto cleaned = protect::cleanLink(*parsed, protect::shippedTrackingParams())) {
      if (protect::shouldRedirectCleaned(memo, *cleaned, facts.method.empty() ? "GET" : facts.method, nowMs)) {
        v.newUrl = *cleaned;
        v.reports.push_back(Report{std::string(kReportStat), {{"counter", std::string(protect::kLinksCleanedCounter)}}});
      }
    }
  }
  return v;
}

}  // namespace mirevo::webproc
