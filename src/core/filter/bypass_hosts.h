#pragma once
// Services that exist to get around a filter: web proxies, anonymisers, unblockers and VPN
// providers, then the two outside services that serve copies of any site under their own
// host (a translation proxy and a search engine's page cache).
#include <array>
#include <string_view>

namespace mirevo::filter {

inline constexpr std::array<std::string_view, 26> kBypassHosts = {
    "hidemyass.com",     "hide.me",           "proxysite.com",      "croxyproxy.com",
    "kproxy.com",        "hidester.com",      "proxfree.com",       "4everproxy.com",
    "whoer.net",         "vpnbook.com",       "nordvpn.com",        "expressvpn.com",
    "protonvpn.com",     "surfshark.com",     "windscribe.com",     "tunnelbear.com",
    "hotspotshield.com", "privateinternetaccess.com", "cyberghostvpn.com", "ultrasurf.us",
    "psiphon.ca",        "torproject.org",    "zenmate.com",        "hola.org",
    // Tested after the services above.
    "translate.goog",    "webcache.googleusercontent.com",
};

}  // namespace mirevo::filter
