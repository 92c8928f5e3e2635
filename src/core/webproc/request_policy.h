#pragma once
// The decision on every request a page makes, taken synchronously in the web process: the
// document decisions (rule check, navigation check, family DNS verdicts), the ad check of
// sub-resources and frames, link cleaning of frames, and the headers every request carries
// (restricted mode on video sites, the privacy signal). It reads only the state the host
// publishes and what the engine tells of the request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/adblock/ad_rules.h"
#include "core/adblock/request_kind.h"
#include "core/protect/link_cleaning.h"
#include "core/webproc/document_policy.h"

namespace mirevo::webproc {

struct RequestVerdict {
  bool cancel = false;
  std::optional<std::string> newUrl;                          // load this address instead
  std::vector<std::pair<std::string, std::string>> headers;  // set on the request
  std::vector<Report> reports;                               // what to tell the host
};

class RequestPolicy {
 public:
  // Takes one published state (the document decisions' and the ad rules').
  void apply(std::string_view name, std::string_view json);

  // Decides one request. `memo` is the link-cleaning memo of the request's page.
  RequestVerdict decide(const adblock::RequestFacts& facts, const url::Parser& parser, protect::LinkMemo& memo,
                        std::int64_t nowMs) const;

  const DocumentPolicy& documents() const { return documents_; }

 private:
  void rebuildAdRules();

  DocumentPolicy documents_;
  std::string adRuleText_;
  bool haveAdRules_ = false;
  std::shared_ptr<const adblock::AdRules> adRules_;
  std::shared_ptr<const filter::RuleLists> adRulesFor_;  // the rule lists the ad rules were built with
};

}  // namespace mirevo::webproc
