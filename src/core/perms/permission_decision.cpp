#include "core/perms/permission_decision.h"

#include "core/filter/host_names.h"

namespace mirevo::perms {

Decision decide(std::string_view name, std::string_view host, bool internalPage, const filter::FilterSettings& settings) {
  const bool known = name == kCamera || name == kMicrophone || name == kLocation || name == kNotifications ||
                     name == kClipboard || name == kSensors || name == kFonts || name == kMidi;
  if (!known) return Decision::PlatformDefault;
  if (internalPage) return Decision::Allow;
  if (!host.empty()) {
    for (const auto& record : settings.sitePerms) {
      if (record.name == name && filter::domainMatch(host, record.host)) {
        return record.allow ? Decision::Allow : Decision::Deny;
      }
    }
  }
  if (name == kNotifications) return settings.blockNotifications ? Decision::Deny : Decision::Ask;
  if (name == kFonts || name == kSensors || name == kMidi) {
    return settings.trackerStrict ? Decision::Deny : Decision::PlatformDefault;
  }
  return Decision::Ask;
}

}  // namespace mirevo::perms
