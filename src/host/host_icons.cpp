// Site icons in the browser: which icon downloads the protection allows, and tabs that can
// show their site's icon once it is cached.
#include "core/filter/rule_check.h"
#include "core/imgcache/icon_host.h"
#include "host/browser.h"

namespace mirevo::host {

bool Browser::iconRefused(const std::string& address) const {
  auto url = parser_.parse(address);
  // An address nobody can parse is not downloaded either.
  return !url || filter::ruleCheckUrl(filter_, *url).has_value();
}

void Browser::iconStored(const std::string& host) {
  if (ended_ || !current_) return;
  for (const Window* cw : windows()) {
    Window& w = *const_cast<Window*>(cw);
    for (const Tab& t : w.tabs) {
      if (imgcache::normaliseIconHost(t.host) == host) w.dirty = true;
    }
  }
  finishPass();
}

}  // namespace mirevo::host
