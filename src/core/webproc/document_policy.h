#pragma once
// The decision on every document request of a page, made inside the web process, where the
// engine tells what each request is for: the top document of a tab or a frame inside it.
// Only there can a frame never be mistaken for the top document. The web process holds a copy of the host's protection state, published by the
// host as named JSON states; it decides synchronously and reports back what the host must
// do (show the blocked page, load a rewritten address, ask about a look-alike site).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/filter/filter_state.h"
#include "core/filter/host_set.h"
#include "core/protect/https_upgrade.h"
#include "core/url/url.h"
#include "core/webproc/channel.h"

namespace mirevo::webproc {

struct Report {
  std::string name;
  nlohmann::json body;
};

// What the web process knows about the destination of a request.
enum class Destination {
  kTop,      // the top document of the tab
  kFrame,    // the document of a frame
  kOther,    // anything else: a picture, a script, a fetch, ...
  kUnknown,  // the engine did not say, and it is not the page's own top document
};

// The engine names the destination (Sec-Fetch-Dest) only for requests to potentially
// trustworthy addresses (HTTPS, localhost); a plain-HTTP request carries none. Without one,
// the request is the top document when the web process saw the page's top frame start
// loading this very address (`pageDocument`); otherwise it could be a frame or anything
// else, and is decided as strictly as a frame: the protection never waits for a header.
Destination destinationOf(std::string_view secFetchDest, bool pageDocument);

struct DocumentVerdict {
  bool cancel = false;          // the request must not reach the network
  std::optional<Report> report;  // what to tell the host about the page
};

class DocumentPolicy {
 public:
  // The host's states nest a few levels; deeper text is refused before it is walked.
  static constexpr int kMaxStateDepth = 32;

  // Takes one published state; unknown names and malformed or too deeply nested payloads
  // are ignored.
  void apply(std::string_view name, std::string_view json);

  // True once both the rule lists and the settings have arrived.
  bool ready() const { return haveRules_ && haveSettings_; }

  // Decides a request for `url` (as the engine serialised it). Top documents get the whole
  // navigation check and may move the tab; frames and requests of unknown destination get
  // the rule check and are refused silently. Until the state is ready, top documents and
  // requests of unknown destination for web addresses are held back: the filter never runs
  // blind.
  DocumentVerdict decide(std::string_view url, Destination dest, const url::Parser& parser) const;

  const filter::FilterState& state() const { return state_; }

  // True when the family DNS refused `host` (normalised).
  bool dnsBlocked(std::string_view host) const;

 private:
  filter::FilterState state_;
  protect::HttpsUpgrades upgrades_;
  filter::HostSet dnsBlocked_;
  bool haveRules_ = false, haveSettings_ = false;
};

}  // namespace mirevo::webproc
