#pragma once
// The page settings view: what a page's scripts are told of the settings. The browser's own
// pages see the whole record; a web page sees only what its screening needs, and nothing of
// the lists that would tell it about other sites.
#include <string_view>

#include "core/settings/settings_reads.h"

namespace mirevo::settings {

struct PageViewContext {
  bool internal = false;     // one of the browser's own pages
  std::string_view host;     // the page's host name, as the URL parser gives it
  bool adsApply = false;     // ad blocking is on for this host
  bool lockEngaged = false;  // a PIN is set and no unlock period is running
};

Record pageSettingsView(const Record& record, const PageViewContext& page);

// The keys of `changes` that are in the view of a web page (all of them for an internal one).
bool viewHolds(const PageViewContext& page, std::string_view key);

}  // namespace mirevo::settings
