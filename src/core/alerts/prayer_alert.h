#pragma once
// The prayer and fasting notifications the chrome asks for (`prayerAlert`): which card to
// show and which sound to play, from the chrome's message and the settings.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "core/alerts/alert.h"

namespace mirevo::alerts {

// A sound to play: `kind` "chime", "file" (the file at `file`) or anything else (nothing).
struct SoundRequest {
  std::string kind;
  std::string file;
  bool operator==(const SoundRequest&) const = default;
};

struct PrayerNotice {
  Alert alert;
  std::optional<SoundRequest> sound;  // nothing: the card comes without a sound
};

// The notice for a `prayerAlert` message, or nothing when it is not to be shown: an empty
// name or key, the `prayerAlerts` setting off, or a suhoor reminder while `ramadanAlerts` is
// off. The name keeps its ASCII letters only (at most 12), the key its first 60 characters,
// and `minutes` counts when it is a whole number from 0, at most 120.
std::optional<PrayerNotice> prayerNotice(const nlohmann::json& args, const nlohmann::json& settings);

}  // namespace mirevo::alerts
