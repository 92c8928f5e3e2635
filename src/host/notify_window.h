#pragma once
// The card window: desktop notifications that reach the user even when the browser is not in
// front (prayer times, a blocked site, pictures hidden, protection resumed, ...). One small
// window at the bottom-right of the primary monitor's work area, above other windows, never
// taking the focus, holds one web view on `ui/notify.html`, which draws the cards and tells
// the host how tall the stack is.
//
// raise() is the one way an alert reaches the screen: it passes every alert to the host's
// log, then shows it unless desktop alerts are off or a card of the same key was raised in
// the last 8 seconds. Alerts raised before the page has loaded wait and are shown in order.
// Everything here runs on the main thread.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/alerts/alert.h"
#include "host/events.h"
#include "platform/platform.h"

namespace mirevo::host {

class NotifyWindow final : public alerts::AlertSink {
 public:
  struct Wiring {
    std::function<double()> clock;                         // milliseconds since 1970-01-01 UTC
    std::function<const nlohmann::json&()> settings;       // `desktopAlerts`, `theme`
    alerts::AlertSink* log = nullptr;                      // every alert raised, shown or not
    std::function<bool(UserEvent)> post;                   // the page's messages, as `NotifyIpc`
  };

  static constexpr double kWidth = 400;           // logical pixels
  static constexpr double kInitialHeight = 120;
  static constexpr double kMinHeight = 40;
  static constexpr double kMaxHeight = 900;
  static constexpr double kMargin = 6;             // from the work area's right and bottom edges
  static constexpr double kRepeatMs = 8000;        // a key raised again sooner is dropped
  static constexpr std::size_t kKeysKept = 200;    // beyond this, keys older than kForgetMs go
  static constexpr double kForgetMs = 60000;
  static constexpr std::size_t kMaxQueued = 32;    // the page shows 4 cards; older waiting ones go

  NotifyWindow(platform::Platform& platform, Wiring wiring);
  ~NotifyWindow() override;
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  // Makes the hidden window and starts loading its page (start-up). Without a view, alerts
  // are dropped.
  void open();
  // Takes the window away for good (the browser's last window closed).
  void close();

  void raise(const alerts::Alert& alert) override;

  // A message of the page (`NotifyIpc`). Returns the card's action when the user clicked a
  // card ("" for none, "shield", "open:<address>"): the browser comes to the front and
  // carries it out.
  std::optional<std::string> handle(const std::string& text);

  // --- Read access for tests ---
  platform::WindowId window() const { return window_; }
  platform::ViewId view() const { return view_; }
  bool ready() const { return ready_; }
  bool shown() const { return shown_; }
  std::size_t queued() const { return queue_.size(); }

 private:
  class Observer;
  void place(double height);
  void run(const std::string& script);

  platform::Platform& platform_;
  Wiring wiring_;
  std::unique_ptr<Observer> observer_;
  platform::WindowId window_ = 0;
  platform::ViewId view_ = 0;
  bool ready_ = false;
  bool shown_ = false;
  std::deque<std::string> queue_;        // push scripts made before the page was ready
  std::map<std::string, double> raised_; // key -> when it was last shown
};

}  // namespace mirevo::host
