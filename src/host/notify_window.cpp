#include "host/notify_window.h"

#include <algorithm>
#include <cmath>

#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "host/message_json.h"

namespace mirevo::host {

namespace {

std::string pageAddress() { return std::string(origin::kInternalPrefix) + "ui/notify.html"; }

std::string jsonText(const nlohmann::json& value) {
  // Alert texts may carry a page's title or host; a broken byte must not stop the card.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Only the card page itself speaks for the window: its top document, in its own world, on the
// internal origin. The view never leaves that origin.
class NotifyWindow::Observer final : public platform::ViewObserver {
 public:
  explicit Observer(NotifyWindow& owner) : owner_(owner) {}
  void onMessage(platform::ViewId v, const platform::WebMessage& m) override {
    if (v != owner_.view_ || !m.mainFrame || m.world != platform::ScriptWorld::Main ||
        !origin::isInternal(m.senderUrl) || !owner_.wiring_.post) {
      return;
    }
    owner_.wiring_.post(ev::NotifyIpc{m.text});
  }
  platform::NavigationVerdict onNavigationStarting(platform::ViewId, const platform::NavigationRequest& r) override {
    return origin::isInternal(r.url) ? platform::NavigationVerdict::Allow : platform::NavigationVerdict::Cancel;
  }
  // The page's process ended: its cards are gone. The window hides, and alerts wait until the
  // reloaded page says it is ready again.
  void onViewCrashed(platform::ViewId v) override {
    if (v != owner_.view_) return;
    owner_.ready_ = false;
    if (owner_.shown_) owner_.platform_.hideCard(owner_.window_);
    owner_.shown_ = false;
    owner_.platform_.loadUrl(v, pageAddress());
  }

 private:
  NotifyWindow& owner_;
};

NotifyWindow::NotifyWindow(platform::Platform& platform, Wiring wiring)
    : platform_(platform), wiring_(std::move(wiring)), observer_(std::make_unique<Observer>(*this)) {}

NotifyWindow::~NotifyWindow() { close(); }

void NotifyWindow::open() {
  if (window_) return;
  window_ = platform_.createCardWindow("Mirevo alerts", {kWidth, kInitialHeight});
  if (!window_) return;
  platform::ViewSpec spec;
  spec.role = platform::ViewRole::Notify;
  spec.window = window_;
  spec.url = pageAddress();
  spec.bounds = {0, 0, kWidth, kInitialHeight};
  spec.visible = true;
  std::string error;
  view_ = platform_.createView(spec, observer_.get(), &error);
  if (!view_) {
    // Cards are a convenience: the browser goes on without them.
    platform_.destroyWindow(window_);
    window_ = 0;
  }
}

void NotifyWindow::close() {
  if (!window_) return;
  platform_.destroyWindow(window_);  // takes its view along
  window_ = 0;
  view_ = 0;
  ready_ = shown_ = false;
  queue_.clear();
}

void NotifyWindow::raise(const alerts::Alert& alert) {
  if (wiring_.log) wiring_.log->raise(alert);
  const nlohmann::json& settings = wiring_.settings();
  if (!settings::readSwitch(settings, "desktopAlerts")) return;
  const double now = wiring_.clock();
  // A key names one card; an alert without one never stands in for another.
  if (!alert.key.empty()) {
    auto it = raised_.find(alert.key);
    if (it != raised_.end() && now - it->second < kRepeatMs) return;
    raised_[alert.key] = now;
    if (raised_.size() > kKeysKept) {
      std::erase_if(raised_, [now](const auto& entry) { return entry.second <= now - kForgetMs; });
    }
  }
  if (!view_) return;
  nlohmann::json push = {{"kind", alert.kind},
                         {"title", alert.title},
                         {"text", alert.text},
                         {"key", alert.key},
                         {"action", alert.action},
                         {"time", nullptr},
                         {"theme", settings::readText(settings, "theme")}};
  if (std::isfinite(alert.time) && alert.time != 0) push["time"] = alert.time;
  const std::string script = "window.VXNotify && VXNotify.push(" + jsonText(push) + ")";
  if (ready_) {
    run(script);
    return;
  }
  if (queue_.size() == kMaxQueued) queue_.pop_front();
  queue_.push_back(script);
}

std::optional<std::string> NotifyWindow::handle(const std::string& text) {
  auto parsed = parseMessage(text);
  if (!parsed || !parsed->is_object() || !view_) return std::nullopt;
  const nlohmann::json& msg = *parsed;
  auto kindIt = msg.find("kind");
  if (kindIt == msg.end() || !kindIt->is_string()) return std::nullopt;
  const std::string& kind = kindIt->get_ref<const std::string&>();
  if (kind == "ready") {
    ready_ = true;
    while (!queue_.empty()) {
      run(queue_.front());
      queue_.pop_front();
    }
  } else if (kind == "size") {
    auto h = msg.find("h");
    if (h != msg.end() && !h->is_number()) return std::nullopt;
    place(h == msg.end() ? 0 : h->get<double>());
  } else if (kind == "empty") {
    if (shown_) platform_.hideCard(window_);
    shown_ = false;
  } else if (kind == "open") {
    auto action = msg.find("action");
    return action != msg.end() && action->is_string() ? action->get<std::string>() : std::string();
  }
  return std::nullopt;
}

// GTK places windows in logical pixels on every monitor, so the sizes need no scaling here;
// the window system draws them at the monitor's scale.
void NotifyWindow::place(double height) {
  const double h = std::clamp(std::isfinite(height) ? height : 0.0, kMinHeight, kMaxHeight);
  platform_.setBounds(view_, {0, 0, kWidth, h});
  std::optional<platform::Point> at;
  if (auto area = platform_.primaryWorkArea()) {
    at = platform::Point{std::round(area->x + area->w - kWidth - kMargin), std::round(area->y + area->h - h - kMargin)};
  }
  platform_.showCard(window_, {kWidth, h}, at);
  shown_ = true;
}

void NotifyWindow::run(const std::string& script) { platform_.runScript(view_, script); }

}  // namespace mirevo::host
