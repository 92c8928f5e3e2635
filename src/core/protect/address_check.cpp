#include "core/protect/address_check.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/address/resolve_input.h"
#include "core/filter/blocked.h"
#include "core/filter/host_names.h"
#include "core/filter/inner_address.h"
#include "core/filter/rule_check.h"
#include "core/protect/navigation_check.h"

namespace mirevo::protect {
namespace {
// Members keep the order in which a person reads them.
using json = nlohmann::ordered_json;

// Schemes the engine loads as they are; any other text (even "localhost:8080", which the URL
// Standard reads as the scheme "localhost") is what a user would type in the address bar.
constexpr std::array<std::string_view, 8> kLoadableSchemes = {"http", "https", "file",       "about",
                                                            "data", "blob",  "javascript", "mirevo"};

bool isLoadableScheme(std::string_view scheme) {
  for (auto s : kLoadableSchemes) {
    if (s == scheme) return true;
  }
  return false;
}

std::string hostOrAddress(const std::optional<url::Url>& parsed, std::string_view fallback) {
  std::string host = parsed ? filter::normaliseHost(parsed->hostname) : std::string();
  return host.empty() ? std::string(fallback) : host;
}

// "is blocked (adult content)", or why an unapproved site is refused.
std::string verdictPhrase(std::string_view category) {
  if (category == filter::kNotAllowed) return "is not an approved site (approved-sites-only mode)";
  return "is blocked (" + std::string(filter::blockReasonText(category)) + ")";
}

std::string blockSentence(const NavDecision& d, const std::string& host) {
  if (d.category == filter::kSearch) {
    if (d.term && !d.term->written.empty()) {
      return "The search is blocked: it holds a harmful search term in disguise (\"" + d.term->written +
             "\" reads as \"" + std::string(d.term->term) + "\").";
    }
    return "The search is blocked: it holds a harmful search term.";
  }
  const filter::RuleHit hit = d.rule.value_or(filter::RuleHit{d.category, {}, {}, {}});
  if (hit.carried.empty() && hit.lookalike.empty() && d.category == filter::kNotAllowed) {
    return host + " is blocked: it is not an approved site (approved-sites-only mode).";
  }
  std::string sentence = host;
  if (!hit.carried.empty()) {
    sentence += " carries " + hit.carried + ", which";
  } else if (!hit.lookalike.empty() && hit.shown != host) {
    sentence += " (" + hit.shown + ")";
  }
  if (!hit.lookalike.empty()) sentence += " looks like " + hit.lookalike + ", which";
  return sentence + " " + verdictPhrase(d.category) + ".";
}
// ", nor bbc.co.uk, which it carries": the other sites the check read in an allowed address.
std::string carriedNote(const url::Url& parsed, const std::string& host) {
  constexpr std::size_t kNamed = 5;
  std::vector<std::string> names;
  for (const auto& carried : filter::carriedHosts(parsed)) {
    std::string name = filter::normaliseHost(carried.host);
    if (name == host || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(std::move(name));
  }
  if (names.empty()) return std::string();
  std::string note = ", nor ";
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) note += (i ? ", " : "") + names[i];
  if (names.size() > kNamed) note += " and " + std::to_string(names.size() - kNamed) + " more";
  return note + ", which it carries";
}
}  // namespace

std::string checkAddressLine(std::string_view input, const filter::FilterState& state, std::string_view searchEngine,
                             const TrackingParams& tracking, const url::Parser& parser) {
  json line = {{"input", input}, {"decision", "allow"}, {"category", nullptr}, {"url", nullptr}, {"reason", ""}};
  std::string address(input);
  std::string preface;
  auto parsed = parser.parse(input);
  if (!parsed || !isLoadableScheme(parsed->scheme())) {
    const auto resolved = address::resolveInput(input, searchEngine, parser);
    parsed = parser.parse(resolved.url);
    address = parsed ? parsed->href : resolved.url;
    preface = std::string("Not a URL; as address-bar input it is ") + (resolved.isSearch ? "a search: " : "the address ") +
              address + ". ";
  } else {
    address = parsed->href;  // the address as the engine serialises it
  }

  const NavDecision d = navigationCheck(state, address, parsed, nullptr);
  const std::string host = hostOrAddress(parsed, address);
  std::string reason;
  switch (d.action) {
    case NavAction::kNotChecked:
      reason = "Not a web address; the filter does not check it.";
      break;
    case NavAction::kAllow: {
      const auto cleaned = state.settings.cleanLinks && parsed ? cleanLink(*parsed, tracking) : std::nullopt;
      if (cleaned) {
        line["decision"] = "load";
        line["url"] = *cleaned;
        reason = "Allowed; link cleaning removes its tracking tags.";
      } else {
        reason = "Allowed: no rule matches " + host + (parsed ? carriedNote(*parsed, host) : "") + ".";
      }
      break;
    }
    case NavAction::kBlock:
      line["decision"] = "block";
      line["category"] = d.category;
      line["url"] = filter::blockedPageAddress(d.url, d.category);
      reason = blockSentence(d, host);
      break;
    case NavAction::kLoad:
      line["decision"] = "load";
      line["url"] = d.url;
      reason = d.upgrade ? "Plain HTTP is upgraded to HTTPS; if the HTTPS address fails, the user is asked first."
                         : "The search is reloaded with strict safe search.";
      break;
    case NavAction::kAskFake:
      line["decision"] = "question";
      line["category"] = d.category;
      line["url"] = filter::fakeSitePageAddress(d.url, d.realSite);
      reason = "Asks first: " + host + " looks like an imitation of " + d.realSite + ".";
      break;
  }
  line["reason"] = preface + reason;
  // Arguments are not always UTF-8; a bad byte must not make the line unwritable.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::vector<std::string> checkAddresses(const std::vector<std::string>& inputs, const settings::Record& record,
                                        const url::Parser& parser) {
  filter::FilterState state;
  state.lists = filter::loadShippedRuleLists();
  filter::rebuildFilterState(state, record);
  const std::string engine = settings::readText(record, "searchEngine");
  std::vector<std::string> lines;
  lines.reserve(inputs.size());
  for (const auto& input : inputs) {
    lines.push_back(checkAddressLine(input, state, engine, shippedTrackingParams(), parser));
  }
  return lines;
}

}  // namespace mirevo::protect
