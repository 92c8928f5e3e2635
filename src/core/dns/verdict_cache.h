#pragma once
// The family DNS verdicts kept on disk between runs, as `dns-cache.json` in the data folder:
//
//   {"hosts":{"example.com":[false,1700000000000],...},"provider":"cloudflare"}
//
// `provider` names the resolver the verdicts came from (verdicts of another provider are
// never used); each member of `hosts` is a host with [blocked, obtained at] (milliseconds
// since 1970-01-01 UTC). Hosts are written in ascending byte order, at most 4000 of them,
// the newest verdicts. The format has no version member: a change that an older reader
// would misread needs a new file name.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mirevo::dns {

inline constexpr std::string_view kCacheFile = "dns-cache.json";
inline constexpr std::size_t kCacheMaxHosts = 4000;
// A verdict older than this is not loaded: the provider's lists change.
inline constexpr double kCacheMaxAgeMs = 86'400'000;

struct Verdict {
  bool blocked = false;
  double at = 0;  // when it was obtained, milliseconds since 1970-01-01 UTC
};

using Verdicts = std::unordered_map<std::string, Verdict>;

enum class CacheState {
  Missing,   // no file
  Damaged,   // unreadable, not JSON, or not an object
  Foreign,   // another provider's verdicts (or none named)
  Loaded,    // this provider's verdicts (possibly none usable)
};

struct LoadedCache {
  CacheState state = CacheState::Missing;
  Verdicts verdicts;
};

// Reads the cache file of `dataDir` for `provider`. Keeps the members whose value is an
// array starting with a boolean and a finite number, whose time is not later than `now` and less than
// 24 hours before it, and whose name is a host in its normal form; skips the others.
LoadedCache loadCache(const std::filesystem::path& dataDir, std::string_view provider, double now);

// The file's text for `verdicts`: the newest 4000 (ties by host name), members in ascending
// byte order of the host names, times as whole milliseconds, compact.
std::string cacheText(std::string_view provider, const Verdicts& verdicts);

// Writes the file by the safe-write rule. False when nothing could be written.
bool saveCache(const std::filesystem::path& dataDir, std::string_view provider, const Verdicts& verdicts);

}  // namespace mirevo::dns
