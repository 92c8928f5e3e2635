#pragma once
// The decision on every document request of a page, made inside the web process, where the
// engine tells what each request is for: the top document of a tab ("document") or a frame
// inside it ("iframe"/"frame"). Only there can a frame never be mistaken for the top
// document. The web process holds a copy of the host's protection state, published by the
// host as named JSON states; it decides synchronously and reports back what the host must
// do (show the blocked page, load a rewritten address, ask about a look-alike site).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/filter/filter_state.h"
#include "core/protect/https_upgrade.h"
#include "core/url/url.h"
#include "core/webproc/channel.h"

namespace mirevo::webproc {

struct Report {
  std::string name;
  nlohmann::json body;
};

struct DocumentVerdict {
  bool cancel = false;          // the request must not reach the network
  std::optional<Report> report;  // what to tell the host about the page
};

class DocumentPolicy {
 public:
  // Takes one published state; unknown names and malformed payloads are ignored.
  void apply(std::string_view name, std::string_view json);

  // True once both the rule lists and the settings have arrived.
  bool ready() const { return haveRules_ && haveSettings_; }

  // Decides a request for `url` (as the engine serialised it) whose destination is `dest`
  // (the request's Sec-Fetch-Dest). Until the state is ready, top documents of web
  // addresses are held back: the filter never runs blind.
  DocumentVerdict decide(std::string_view url, std::string_view dest, const url::Parser& parser) const;

  const filter::FilterState& state() const { return state_; }

 private:
  filter::FilterState state_;
  protect::HttpsUpgrades upgrades_;
  bool haveRules_ = false, haveSettings_ = false;
  std::unordered_set<std::string> dnsBlocked_;  // normal-form hosts
};

}  // namespace mirevo::webproc
