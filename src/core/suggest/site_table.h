#pragma once
// The built-in tables of the address bar: well-known sites (offered as the user types their
// name, and the targets of address corrections), keyword shortcuts ("yt" opens YouTube) and
// the browser's own actions ("settings" opens Settings).
#include <span>
#include <string>
#include <string_view>

namespace mirevo::suggest {

struct KnownSite {
  std::string_view host;  // the service's main web host, lower case
  std::string_view name;  // what the list shows
};

// The well-known sites in their fixed order (earlier rows win ties).
std::span<const KnownSite> knownSites();

// The row whose host is exactly `host`, or nullptr.
const KnownSite* knownSiteByHost(std::string_view host);

// The name a host is shown by: its row's name, or the host itself.
std::string displayName(std::string_view host);

// The row a keyword shortcut opens ("yt", "yt.com", ...), or nullptr. `typedHost` is the
// typed text as a host (lower case, no scheme, no "www.", no path).
const KnownSite* shortcutSite(std::string_view typedHost);

struct Action {
  std::span<const std::string_view> keywords;
  std::string_view command;  // a chrome command
  std::string_view title;
};

// The browser's actions in their fixed order.
std::span<const Action> actions();

}  // namespace mirevo::suggest
