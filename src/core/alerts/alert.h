#pragma once
// A desktop notification as the rest of the browser raises it. The notification window
// shows it; until it is built, records are kept so that what would be shown stays testable.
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

// Keeps every raised alert in order; used by tests and until the notification window exists.
class AlertLog final : public AlertSink {
 public:
  void raise(const Alert& alert) override { alerts.push_back(alert); }
  std::vector<Alert> alerts;
};

}  // namespace mirevo::alerts
