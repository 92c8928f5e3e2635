#include "core/alerts/break_schedule.h"

#include <charconv>
#include <cmath>

#include "core/filter/host_names.h"
#include "core/text/utf8.h"

namespace mirevo::alerts {

namespace {

constexpr double kMaxLimitMinutes = 1440;
constexpr std::size_t kDayKeyLength = 10;
// Labels reach the chrome's break card; the chrome's own never exceed 40 characters.
constexpr std::size_t kMaxLabel = 80;
constexpr std::size_t kMaxKind = 16;

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && text::isAsciiSpace(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !text::isAsciiSpace(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

std::optional<double> number(std::string_view word) {
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<BreakWindow> readWindow(const nlohmann::json& item) {
  const auto* start = member(item, "start");
  const auto* end = member(item, "end");
  const auto* kind = member(item, "kind");
  const auto* label = member(item, "label");
  if (!start || !end || !kind || !label || !start->is_number() || !end->is_number() || !kind->is_string() ||
      !label->is_string()) {
    return std::nullopt;
  }
  return BreakWindow{start->get<double>(), end->get<double>(),
                     text::firstCodePoints(kind->get_ref<const std::string&>(), kMaxKind),
                     text::firstCodePoints(label->get_ref<const std::string&>(), kMaxLabel)};
}

}  // namespace

std::vector<SiteLimit> parseSiteLimits(const std::vector<std::string>& lines) {
  std::vector<SiteLimit> out;
  for (const auto& line : lines) {
    const auto w = words(line);
    if (w.size() != 2) continue;
    std::string site = filter::normaliseHost(w[0]);
    const auto minutes = number(w[1]);
    if (site.empty() || !minutes || *minutes <= 0 || *minutes > kMaxLimitMinutes) continue;
    out.push_back({std::move(site), *minutes * 60});
  }
  return out;
}

bool limitCovers(const SiteLimit& limit, std::string_view site) {
  return !site.empty() && filter::domainMatch(site, limit.site);
}

bool BreakSchedule::receive(const nlohmann::json& args) {
  if (const auto* day = member(args, "day"); day && day->is_string() && !day->get_ref<const std::string&>().empty()) {
    std::string key = text::firstCodePoints(day->get_ref<const std::string&>(), kDayKeyLength);
    if (key != day_) {
      day_ = std::move(key);
      if (!usage_.empty()) usageChanged_ = true;
      usage_.clear();
    }
  }
  if (const auto* end = member(args, "dayEnd"); end && end->is_number()) dayEnd_ = end->get<double>();
  const auto* list = member(args, "windows");
  if (!list || !list->is_array()) return false;
  std::vector<BreakWindow> windows;
  for (const auto& item : *list) {
    if (windows.size() == kMaxBreakWindows) break;
    auto w = readWindow(item);
    if (!w) return false;
    windows.push_back(std::move(*w));
  }
  windows_ = std::move(windows);
  return true;
}

bool BreakSchedule::addUsage(std::string_view site, double seconds, const std::vector<SiteLimit>& limits) {
  if (site.empty() || !(seconds > 0)) return false;
  bool changed = false;
  for (const auto& limit : limits) {
    if (!limitCovers(limit, site)) continue;
    // Two lines naming the same site share one count.
    bool seen = false;
    for (const auto& other : limits) {
      if (&other == &limit) break;
      if (other.site == limit.site) seen = true;
    }
    if (seen) continue;
    usage_[limit.site] += seconds;
    changed = true;
  }
  if (changed) usageChanged_ = true;
  return changed;
}

std::optional<Break> BreakSchedule::decide(double now, std::string_view site,
                                           const std::vector<SiteLimit>& limits) const {
  for (const auto& w : windows_) {
    if (w.start <= now && now < w.end && w.end > skipMark_) return Break{w.kind, w.label, w.end};
  }
  if (site.empty() || !(now < dayEnd_) || !(dayEnd_ > skipMark_)) return std::nullopt;
  for (const auto& limit : limits) {
    if (limitCovers(limit, site) && usageOf(limit.site) >= limit.seconds) return Break{"limit", limit.site, dayEnd_};
  }
  return std::nullopt;
}

void BreakSchedule::skipUntil(double end) {
  if (end > skipMark_) skipMark_ = end;
}

double BreakSchedule::usageOf(const std::string& site) const {
  auto it = usage_.find(site);
  return it == usage_.end() ? 0 : it->second;
}

std::string BreakSchedule::usageText() const {
  nlohmann::json usage = nlohmann::json::object();
  for (const auto& [site, seconds] : usage_) usage[site] = seconds;
  return nlohmann::json{{"day", day_}, {"usage", usage}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void BreakSchedule::loadUsage(std::string_view text) {
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return;
  if (const auto* day = member(parsed, "day"); day && day->is_string()) {
    day_ = text::firstCodePoints(day->get_ref<const std::string&>(), kDayKeyLength);
  }
  usage_.clear();
  if (const auto* usage = member(parsed, "usage"); usage && usage->is_object()) {
    for (const auto& [site, seconds] : usage->items()) {
      if (!seconds.is_number() || site.empty()) continue;
      const double s = seconds.get<double>();
      if (std::isfinite(s) && s >= 0) usage_[site] = s;
    }
  }
  usageChanged_ = false;
}

}  // namespace mirevo::alerts
