#pragma once
// A desktop notification as the rest of the browser raises it. The card window shows it
// (after its own checks: the `desktopAlerts` setting and one card per key at a time); the
// host also keeps the latest ones it raised, so that what would be shown stays testable.
#include <cstddef>
#include <string>
#include <vector>

namespace mirevo::alerts {

struct Alert {
  std::string kind;    // "info", "success", "caution" or "warning"
  std::string title;
  std::string text;    // **bold** spans marked with two asterisks
  std::string key;     // de-duplication key
  std::string action;  // "" (none), "shield", "open:<url>", ...
  double time = 0;     // a moment the text names in place of "{time}", ms since 1970; 0 = none

  bool operator==(const Alert&) const = default;
};

class AlertSink {
 public:
  virtual ~AlertSink() = default;
  virtual void raise(const Alert& alert) = 0;
};

// Keeps the latest raised alerts in order (a long session raises many; only the newest
// are kept).
class AlertLog final : public AlertSink {
 public:
  static constexpr std::size_t kKept = 200;
  void raise(const Alert& alert) override {
    if (alerts.size() == kKept) alerts.erase(alerts.begin());
    alerts.push_back(alert);
  }
  std::vector<Alert> alerts;
};

}  // namespace mirevo::alerts
