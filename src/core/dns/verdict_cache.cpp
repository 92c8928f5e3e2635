#include "core/dns/verdict_cache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/filter/host_names.h"
#include "core/fs/files.h"
#include "core/stores/json_text.h"

namespace mirevo::dns {
namespace {

using nlohmann::json;

// Host names are at most 253 characters; longer member names are not hosts.
constexpr std::size_t kMaxHostLength = 253;

bool isHostName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxHostLength && filter::normaliseHost(name) == name;
}

}  // namespace

LoadedCache loadCache(const std::filesystem::path& dataDir, std::string_view provider, double now) {
  LoadedCache out;
  const auto text = fs::readFile(dataDir / kCacheFile);
  if (!text) {
    std::error_code ec;
    out.state = std::filesystem::exists(dataDir / kCacheFile, ec) ? CacheState::Damaged : CacheState::Missing;
    return out;
  }
  const auto doc = stores::parseJson(*text);
  if (!doc || !doc->is_object()) {
    out.state = CacheState::Damaged;
    return out;
  }
  auto owner = doc->find("provider");
  if (owner == doc->end() || !owner->is_string() || owner->get_ref<const std::string&>() != provider) {
    out.state = CacheState::Foreign;
    return out;
  }
  out.state = CacheState::Loaded;
  auto hosts = doc->find("hosts");
  if (hosts == doc->end() || !hosts->is_object()) return out;
  for (const auto& [host, value] : hosts->items()) {
    if (!value.is_array() || value.size() < 2 || !value[0].is_boolean() || !value[1].is_number()) continue;
    const double at = value[1].get<double>();
    if (!std::isfinite(at) || at > now || now - at >= kCacheMaxAgeMs || !isHostName(host)) continue;
    out.verdicts[host] = Verdict{value[0].get<bool>(), at};
  }
  return out;
}

std::string cacheText(std::string_view provider, const Verdicts& verdicts) {
  std::vector<std::pair<const std::string*, Verdict>> newest;
  newest.reserve(verdicts.size());
  for (const auto& [host, v] : verdicts) newest.emplace_back(&host, v);
  const auto newerFirst = [](const auto& a, const auto& b) {
    return a.second.at != b.second.at ? a.second.at > b.second.at : *a.first < *b.first;
  };
  if (newest.size() > kCacheMaxHosts) {
    std::partial_sort(newest.begin(), newest.begin() + kCacheMaxHosts, newest.end(), newerFirst);
    newest.resize(kCacheMaxHosts);
  }
  // nlohmann's object keeps its members in std::string order, which is byte order.
  json hosts = json::object();
  for (const auto& [host, v] : newest) {
    hosts[*host] = json::array({v.blocked, static_cast<std::int64_t>(std::llround(v.at))});
  }
  return stores::dumpCompact(json{{"provider", std::string(provider)}, {"hosts", std::move(hosts)}});
}

bool saveCache(const std::filesystem::path& dataDir, std::string_view provider, const Verdicts& verdicts) {
  return fs::safeWrite(dataDir / kCacheFile, cacheText(provider, verdicts));
}

}  // namespace mirevo::dns
