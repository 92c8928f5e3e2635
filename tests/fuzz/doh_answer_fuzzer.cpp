// What the family resolvers send back, and what the browser keeps of it on disk: a
// DNS-over-HTTPS answer in the JSON form (first byte even), or dns-cache.json as it may be
// found in the data folder (first byte odd). An answer gives a verdict whatever it holds;
// the cache keeps only verdicts it can vouch for and reads back from its own text as it
// was written.
#include <cmath>

#include "core/dns/doh_answer.h"
#include "core/dns/verdict_cache.h"
#include "core/filter/host_names.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

namespace {

constexpr std::string_view kProvider = "cloudflare";
constexpr double kNow = 1'700'000'000'000.0;

void checkAnswer(std::string_view body) {
  const dns::Outcome first = dns::readAnswer(body);
  FUZZ_CHECK(first == dns::Outcome::Allowed || first == dns::Outcome::Blocked || first == dns::Outcome::Failed,
             "outcome %d", int(first));
  FUZZ_CHECK(dns::readAnswer(body) == first, "two verdicts for one answer");
}

void checkCache(std::string_view text) {
  const auto& folder = fuzz::scratchFolder();
  fuzz::writeBytes(folder / dns::kCacheFile, text);
  const dns::LoadedCache loaded = dns::loadCache(folder, kProvider, kNow);
  if (loaded.state != dns::CacheState::Loaded) {
    FUZZ_CHECK(loaded.verdicts.empty(), "%zu verdicts from a cache not used", loaded.verdicts.size());
    return;
  }
  for (const auto& [host, v] : loaded.verdicts) {
    FUZZ_CHECK(!host.empty() && host.size() <= 253 && filter::normaliseHost(host) == host, "[%s]", host.c_str());
    FUZZ_CHECK(std::isfinite(v.at) && v.at <= kNow && kNow - v.at < dns::kCacheMaxAgeMs, "%s at %f", host.c_str(),
               v.at);
  }

  // Saved and read again: the same hosts with the same verdicts, times to the millisecond
  // (a time at the very edge of the day may round out of it).
  FUZZ_CHECK(dns::saveCache(folder, kProvider, loaded.verdicts), "the cache could not be written");
  const dns::LoadedCache again = dns::loadCache(folder, kProvider, kNow);
  FUZZ_CHECK(again.state == dns::CacheState::Loaded, "state %d", int(again.state));
  FUZZ_CHECK(again.verdicts.size() <= dns::kCacheMaxHosts, "%zu hosts", again.verdicts.size());
  for (const auto& [host, v] : again.verdicts) {
    const auto was = loaded.verdicts.find(host);
    FUZZ_CHECK(was != loaded.verdicts.end(), "%s appeared", host.c_str());
    FUZZ_CHECK(was->second.blocked == v.blocked && std::fabs(was->second.at - v.at) <= 0.5, "%s changed", host.c_str());
  }
  if (loaded.verdicts.size() <= dns::kCacheMaxHosts) {
    for (const auto& [host, v] : loaded.verdicts) {
      const bool atEdge = kNow - std::round(v.at) >= dns::kCacheMaxAgeMs;
      FUZZ_CHECK(atEdge || again.verdicts.count(host), "%s was lost", host.c_str());
    }
  }
  // Once written, the text is its own fixed point.
  FUZZ_CHECK(dns::cacheText(kProvider, again.verdicts) == fuzz::readBytes(folder / dns::kCacheFile),
             "the cache reads back differently from its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::asText(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    checkAnswer(rest);
  } else {
    checkCache(rest);
  }
  return 0;
}
