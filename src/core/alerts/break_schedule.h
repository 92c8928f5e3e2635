#pragma once
// Breaks: the windows of time in which browsing pauses (prayer pauses and scheduled breaks,
// both worked out by the chrome from the prayer times and the settings), the daily time
// limits per site, and the record of how long each limited site was used today.
//
// Which break is in force is decided here from plain values; the host applies the decision
// to its windows (tabs hidden and muted) and keeps one current break per window.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::alerts {

// A break window as the chrome sends it. Times are milliseconds since 1970-01-01 UTC.
struct BreakWindow {
  double start = 0;
  double end = 0;
  std::string kind;   // "salah" or "schedule"
  std::string label;  // the prayer's name or the schedule's label
};

// The break in force: a window of the schedule, or "limit" (a site's daily time is used up;
// `label` is the site and `end` the next local midnight).
struct Break {
  std::string kind;
  std::string label;
  double end = 0;
  bool operator==(const Break&) const = default;
};

// One valid line of the `siteLimits` setting: a site name and the seconds allowed a day.
struct SiteLimit {
  std::string site;
  double seconds = 0;
};

// The valid lines of `siteLimits`: exactly two words, a site name (normalised like a host)
// and a number of minutes above 0 and at most 1440. Invalid lines are left out.
std::vector<SiteLimit> parseSiteLimits(const std::vector<std::string>& lines);

// `site` is the limit's site or one of its subdomains.
bool limitCovers(const SiteLimit& limit, std::string_view site);

inline constexpr std::size_t kMaxBreakWindows = 200;

class BreakSchedule {
 public:
  // A schedule from the chrome (`setBreaks`): `day` (cut to 10 characters), `dayEnd` and
  // `windows`. A new day empties the usage. Windows that are not a list of complete windows
  // leave the previous ones in place. Returns true when the windows were taken.
  bool receive(const nlohmann::json& args);

  // Adds `seconds` of use of `site` to every limited site that covers it, once each.
  // Returns true when some usage changed.
  bool addUsage(std::string_view site, double seconds, const std::vector<SiteLimit>& limits);

  // The break in force at `now` for a window whose active tab shows `site` ("" when it shows
  // no web page): the first window of the schedule that holds `now`, else the first used-up
  // limit covering the site while the day lasts; a break that ends at or before the skip
  // mark is passed over.
  std::optional<Break> decide(double now, std::string_view site, const std::vector<SiteLimit>& limits) const;

  // Ignores every break that ends at or before `end` from now on.
  void skipUntil(double end);

  const std::string& day() const { return day_; }
  double dayEnd() const { return dayEnd_; }
  const std::vector<BreakWindow>& windows() const { return windows_; }
  double skipMark() const { return skipMark_; }

  // Seconds used today per limited site.
  const std::map<std::string, double>& usage() const { return usage_; }
  double usageOf(const std::string& site) const;
  bool usageChanged() const { return usageChanged_; }
  void usageSaved() { usageChanged_ = false; }

  // `usage.json`: {"day": text, "usage": {site: seconds}}. Reading text that is not such an
  // object, or values that are not non-negative numbers, keeps what can be read.
  std::string usageText() const;
  void loadUsage(std::string_view text);

 private:
  std::string day_;
  double dayEnd_ = 0;
  std::vector<BreakWindow> windows_;
  double skipMark_ = 0;
  std::map<std::string, double> usage_;
  bool usageChanged_ = false;
};

}  // namespace mirevo::alerts
