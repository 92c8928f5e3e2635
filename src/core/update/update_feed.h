#pragma once
// The update check: a small JSON feed at the address of the setting `updateUrl`, holding the
// newest `version` and the `url` of its download page, compared with the program's own
// version. The network is reached through `Fetch`, so the rules are tested without one.
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings_reads.h"

namespace mirevo::update {

// Three numbers. Leading "v" characters are removed, the rest is split at dots, and each of
// the first three parts is the number made of its digits (0 when it has none or the number
// does not fit); missing parts are 0. "v1.2.3" = 1.2.3, "1" = 1.0.0, "2.0-beta4" = 2.4.0.
using Version = std::array<std::uint64_t, 3>;
Version parseVersion(std::string_view text);

// The feed's `version` is read from its first 20 characters.
inline constexpr std::size_t kVersionChars = 20;
// The download page's address must be shorter than this.
inline constexpr std::size_t kMaxUrlChars = 2000;
// A real feed is a few lines.
inline constexpr std::size_t kMaxFeedBytes = 64 * 1024;
inline constexpr long kFeedTimeoutMs = 10'000;

struct Feed {
  std::string version;  // at most kVersionChars characters
  std::string url;      // https, shorter than kMaxUrlChars
};

// The feed, when `body` is a JSON object with a string `version` that holds at least one
// digit and a string `url` that starts with "https://", is shorter than 2000 characters and
// holds no white space or control character. Anything else is a failed check, never an update.
std::optional<Feed> readFeed(std::string_view body);

enum class State { Newer, Current, NoFeed, Failed };

struct Result {
  State state = State::Failed;
  std::string version;  // Newer: the feed's; Current: the program's
  std::string url;      // Newer only
  // The detail of the page's `vx-update` event: {state, version?, url?}.
  nlohmann::json toJson() const;
};

// The trimmed `updateUrl`.
std::string feedAddress(const settings::Record& settings);
// Whether the address may be asked: https, or http to this machine (tests).
bool usableFeedAddress(std::string_view address);

// The body at `address`, or nothing when the request failed.
using Fetch = std::function<std::optional<std::string>(const std::string& address, const std::atomic<bool>* cancel)>;

// The whole check: NoFeed for an address that may not be asked, Failed when the request or
// the feed fails, else Newer or Current against `ownVersion`. `fetch` empty: fetchFeed.
Result check(std::string_view address, std::string_view ownVersion, const Fetch& fetch,
             const std::atomic<bool>* cancel = nullptr);

// GET with a time-out of 10 s, status 200, at most kMaxFeedBytes.
std::optional<std::string> fetchFeed(const std::string& address, const std::atomic<bool>* cancel);

}  // namespace mirevo::update
