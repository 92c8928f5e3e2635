#pragma once
// Reading the JSON text of messages from pages, the chrome and the web processes. Their
// senders are untrusted, so a text is refused before it is walked when it is larger or
// nested deeper than any real message: later work on the value (copies, writing it out)
// recurses, and a value nested a million deep would end the process.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/stores/json_text.h"

namespace mirevo::host {

// Real messages nest a few levels (a picture check is three deep).
inline constexpr int kMaxMessageDepth = 32;
// A picture check may carry a picture as a data address; nothing real comes near this.
inline constexpr std::size_t kMaxMessageBytes = std::size_t(48) << 20;

inline std::optional<nlohmann::json> parseMessage(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return std::nullopt;
  return stores::parseJson(text, {.maxDepth = kMaxMessageDepth});
}

}  // namespace mirevo::host
