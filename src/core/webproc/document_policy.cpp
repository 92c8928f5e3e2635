#include "core/webproc/document_policy.h"

#include <memory>

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/stores/json_text.h"
#include "core/protect/navigation_check.h"
#include "core/text/utf8.h"

namespace mirevo::webproc {

namespace {
bool isWebAddress(std::string_view url) {
  return text::startsWith(url, "http://") || text::startsWith(url, "https://");
}
}  // namespace

Destination destinationOf(std::string_view secFetchDest, bool pageDocument) {
  if (secFetchDest.empty()) return pageDocument ? Destination::kTop : Destination::kUnknown;
  if (secFetchDest == "document") return Destination::kTop;
  if (secFetchDest == "iframe" || secFetchDest == "frame") return Destination::kFrame;
  return Destination::kOther;
}

void DocumentPolicy::apply(std::string_view name, std::string_view json) {
  // The host's state is a few levels deep; anything deeper is not the host's and would only
  // cost time and stack.
  auto parsed = stores::parseJson(json, {.maxDepth = kMaxStateDepth});
  if (!parsed) return;
  nlohmann::json& value = *parsed;
  if (name == kStateRules && value.is_object()) {
    const auto text = [&](const char* key) {
      return value.contains(key) && value[key].is_string() ? value[key].get<std::string>() : std::string();
    };
    state_.lists = std::make_shared<const filter::RuleLists>(filter::loadRuleLists(text("base"), text("extra")));
    haveRules_ = true;
  } else if (name == kStateSettings && value.is_object()) {
    filter::rebuildFilterState(state_, value);
    haveSettings_ = true;
  } else if (name == kStateDnsBlocked && value.is_array()) {
    filter::HostSet hosts;
    for (const auto& h : value) {
      if (h.is_string()) hosts.add(filter::normaliseHost(h.get<std::string>()));
    }
    dnsBlocked_ = std::move(hosts);
  } else if (name == kStatePlainSites && value.is_array()) {
    std::vector<std::string> sites;
    for (const auto& s : value) {
      if (s.is_string()) sites.push_back(s.get<std::string>());
    }
    upgrades_.setPlainSites(sites);
  }
}

bool DocumentPolicy::dnsBlocked(std::string_view host) const {
  return !host.empty() && dnsBlocked_.contains(host);
}

DocumentVerdict DocumentPolicy::decide(std::string_view url, Destination dest, const url::Parser& parser) const {
  DocumentVerdict verdict;
  const bool top = dest == Destination::kTop;
  if (dest == Destination::kOther || !isWebAddress(url)) return verdict;
  if (!ready()) {
    verdict.cancel = top || dest == Destination::kUnknown;
    return verdict;
  }
  if (!top) {
    // A frame never moves its tab: a blocked frame simply gets nothing. A request whose
    // destination is unknown might be a frame too, so it is treated the same way.
    if (auto parsed = parser.parse(url)) {
      verdict.cancel = filter::ruleCheckUrl(state_, *parsed).has_value() ||
                       dnsBlocked(filter::normaliseHost(parsed->hostname));
    }
    return verdict;
  }
  const protect::NavDecision d = protect::navigationCheck(state_, url, parser, &upgrades_);
  switch (d.action) {
    case protect::NavAction::kNotChecked:
      break;
    case protect::NavAction::kAllow:
      // The family DNS answers for hosts the lists allow; its refusals reach the web
      // processes before the held navigation goes on.
      if (dnsBlocked(d.pageHost)) {
        verdict.cancel = true;
        verdict.report = Report{std::string(kReportBlocked), {{"url", d.url.empty() ? std::string(url) : d.url},
                                                               {"category", std::string(filter::kDns)}}};
      }
      break;
    case protect::NavAction::kBlock:
      verdict.cancel = true;
      verdict.report = Report{std::string(kReportBlocked), {{"url", d.url}, {"category", std::string(d.category)}}};
      break;
    case protect::NavAction::kLoad: {
      verdict.cancel = true;
      nlohmann::json body = {{"url", d.url}};
      if (d.upgrade) {
        body["upgradeHost"] = d.upgrade->host;
        body["httpUrl"] = d.upgrade->httpUrl;
      }
      verdict.report = Report{std::string(kReportLoad), std::move(body)};
      break;
    }
    case protect::NavAction::kAskFake:
      verdict.cancel = true;
      verdict.report = Report{std::string(kReportFakeSite), {{"url", d.url}, {"real", d.realSite}}};
      break;
  }
  return verdict;
}

}  // namespace mirevo::webproc
