#include "core/webproc/document_policy.h"

#include <memory>

#include "core/filter/host_names.h"
#include "core/filter/rule_check.h"
#include "core/protect/navigation_check.h"
#include "core/text/utf8.h"

namespace mirevo::webproc {

namespace {
bool isWebAddress(std::string_view url) {
  return text::startsWith(url, "http://") || text::startsWith(url, "https://");
}
}  // namespace

void DocumentPolicy::apply(std::string_view name, std::string_view json) {
  auto value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded()) return;
  if (name == kStateRules && value.is_object()) {
    const auto text = [&](const char* key) {
      return value.contains(key) && value[key].is_string() ? value[key].get<std::string>() : std::string();
    };
    state_.lists = std::make_shared<const filter::RuleLists>(filter::loadRuleLists(text("base"), text("extra")));
    haveRules_ = true;
  } else if (name == kStateSettings && value.is_object()) {
    filter::rebuildFilterState(state_, value);
    haveSettings_ = true;
  } else if (name == kStatePlainSites && value.is_array()) {
    std::vector<std::string> sites;
    for (const auto& s : value) {
      if (s.is_string()) sites.push_back(s.get<std::string>());
    }
    upgrades_.setPlainSites(sites);
  } else if (name == kStateDnsBlocked && value.is_array()) {
    dnsBlocked_.clear();
    for (const auto& h : value) {
      if (h.is_string()) dnsBlocked_.insert(h.get<std::string>());
    }
  }
}

DocumentVerdict DocumentPolicy::decide(std::string_view url, std::string_view dest, const url::Parser& parser) const {
  DocumentVerdict verdict;
  const bool top = dest == "document";
  const bool frame = dest == "iframe" || dest == "frame";
  if ((!top && !frame) || !isWebAddress(url)) return verdict;
  if (!ready()) {
    verdict.cancel = top;
    return verdict;
  }
  const auto dnsBlocked = [&](std::string_view address) {
    if (dnsBlocked_.empty()) return false;
    auto parsed = parser.parse(address);
    return parsed && dnsBlocked_.count(filter::normaliseHost(parsed->hostname)) != 0;
  };
  if (frame) {
    // A frame never moves its tab: a blocked frame simply gets nothing.
    if (auto parsed = parser.parse(url)) {
      verdict.cancel = filter::ruleCheckUrl(state_, *parsed).has_value() || dnsBlocked(url);
    }
    return verdict;
  }
  const protect::NavDecision d = protect::navigationCheck(state_, url, parser, &upgrades_);
  switch (d.action) {
    case protect::NavAction::kNotChecked:
    case protect::NavAction::kAllow:
      if (dnsBlocked(url)) {
        verdict.cancel = true;
        verdict.report = Report{std::string(kReportBlocked), {{"url", std::string(url)}, {"category", "dns"}}};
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
