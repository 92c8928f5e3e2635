#pragma once
// Which of a page's requests for a device or capability are granted, refused or put to the
// user. The decision reads only the filter state's view of the settings: the remembered
// answers of `sitePerms`, `blockNotifications` and the tracker protection level.
#include <string_view>

#include "core/filter/filter_state.h"

namespace mirevo::perms {

// The capabilities the browser decides about, by the names the questions, the remembered
// answers and the settings page use.
inline constexpr std::string_view kCamera = "camera";
inline constexpr std::string_view kMicrophone = "microphone";
inline constexpr std::string_view kLocation = "location";
inline constexpr std::string_view kNotifications = "notifications";
inline constexpr std::string_view kClipboard = "clipboard";
inline constexpr std::string_view kSensors = "sensors";
inline constexpr std::string_view kFonts = "fonts";
inline constexpr std::string_view kMidi = "midi";

enum class Decision {
  Allow,
  Deny,
  Ask,              // hold the request and ask the user
  PlatformDefault,  // leave the request to the engine's own handling
};

// The request of a page whose normalised host is `host` (see filter::normaliseHost) for the
// capability `name`. `internalPage`: the page is one of the browser's own, which may use
// everything it asks for. A remembered answer for the host or one of its parent domains
// decides first (the first matching line wins); otherwise camera, microphone, location and
// clipboard are asked, notifications are refused while `blockNotifications` is on and asked
// otherwise, and fonts, sensors and MIDI are refused under strict tracker protection and left
// to the engine otherwise. Names the browser does not know are left to the engine.
Decision decide(std::string_view name, std::string_view host, bool internalPage, const filter::FilterSettings& settings);

}  // namespace mirevo::perms
