#include "core/protect/link_cleaning.h"

#include "core/assets/asset_tree.h"
#include "core/filter/list_file.h"
#include "core/text/utf8.h"
#include "core/url/with_query.h"

namespace mirevo::protect {
namespace {
// Every member of the ad rule file, so that a fault anywhere in it empties the tags too.
const std::vector<std::string_view> kAdRuleKeys = {"hosts", "patterns", "allow", "hide", "params", "paramPrefixes"};
constexpr std::int64_t kMemoWindowMs = 10'000;
}  // namespace

bool TrackingParams::isTracking(std::string_view key) const {
  const std::string lower = text::asciiLower(key);
  if (names.count(lower)) return true;
  for (const auto& p : prefixes) {
    if (text::startsWith(lower, p)) return true;
  }
  return false;
}

TrackingParams loadTrackingParams(std::string_view bytes) {
  TrackingParams out;
  const auto file = filter::parseListFile(bytes, kAdRuleKeys);
  if (!file) return out;
  for (const auto& n : filter::listOf(*file, "params")) out.names.insert(text::asciiLower(n));
  for (const auto& p : filter::listOf(*file, "paramPrefixes")) out.prefixes.push_back(text::asciiLower(p));
  return out;
}

const TrackingParams& shippedTrackingParams() {
  static const TrackingParams params = loadTrackingParams(assets::text("data/adblock.json"));
  return params;
}

std::optional<std::string> cleanLink(const url::Url& parsed, const TrackingParams& params) {
  const std::string scheme = parsed.scheme();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const std::string_view query = url::queryOf(parsed);
  if (query.empty()) return std::nullopt;
  std::string kept;
  bool removed = false;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    if (params.isTracking(piece.substr(0, piece.find('=')))) {
      removed = true;
      continue;
    }
    if (!kept.empty()) kept += '&';
    kept += piece;
  }
  if (!removed) return std::nullopt;
  return url::withQuery(parsed, kept.empty() ? std::nullopt : std::optional<std::string_view>(kept));
}

bool shouldRedirectCleaned(LinkMemo& memo, std::string_view cleaned, std::string_view method, std::int64_t nowMs) {
  if (text::asciiLower(method) != "get") return false;
  if (memo.used && memo.url == cleaned && nowMs - memo.atMs < kMemoWindowMs) return false;
  memo.url = std::string(cleaned);
  memo.atMs = nowMs;
  memo.used = true;
  return true;
}

std::string cleanRedirectHeaders(std::string_view cleaned) {
  return "Location: " + std::string(cleaned) + "\r\nCache-Control: no-store";
}

}  // namespace mirevo::protect
