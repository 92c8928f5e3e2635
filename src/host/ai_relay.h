#pragma once
// The relay of picture checks between tab pages and the hidden AI view, and the AI view itself.
//
// Tab pages cannot reach the AI view. A check travels page -> host -> AI view as a relay
// script that calls `__vxAi(token, message)` there; the verdict comes back as an `ai` message
// with the same token and goes to the asking tab as the reply to the page's request. Tokens
// count up from 1 and are never reused; token 0 is the warm-up ("preload") message.
//
// Until the AI page has said `aiReady`, relay scripts wait in order and run when it does.
// The warm-up competes with the start-up for the processor, so it waits until a page has
// finished loading, a picture is to be checked, or a few seconds have passed.
// Checks that nobody answers are forgotten after 35 s (the page gives up after 30 s), and a
// tab's checks are forgotten when it navigates or closes: their late answers are counted and
// dropped. The chrome hears the figures (pending checks, ready, answers) at the start and the
// end of each burst, and at most once a second in between (see shouldSend()).
//
// Everything here runs on the main thread. The AI view's messages arrive as `AiIpc` events.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/events.h"
#include "host/records.h"
#include "platform/platform.h"

namespace mirevo::host {

class AiRelay {
 public:
  struct Wiring {
    // Hands an event to the main thread (the AI view's messages become `AiIpc`).
    std::function<bool(UserEvent)> post;
    // Answers a page request in the browser's page-script world of the frame that asked (0:
    // the top document).
    std::function<void(TabId, std::uint64_t frame, const nlohmann::json& id, const nlohmann::json& result)> reply;
    // The figures may have changed; `force` asks for them to be sent whatever shouldSend()
    // says about bursts.
    std::function<void(bool force)> figuresChanged;
    // The AI view became ready: the owner sends the preload message (see preload()).
    std::function<void()> becameReady;
    // A model of the AI page changed state (loading, ready, error): its record for the chrome.
    std::function<void(const nlohmann::json& record)> modelState;
    std::function<double()> clock;  // milliseconds since 1970-01-01 UTC
    // Wait between two attempts at creating the view.
    std::chrono::milliseconds retryDelay{500};
    // How long after the view is created its warm-up (the preload message: models, compiled
    // code, the backend probe) may wait for the first page to finish loading; 0: no wait.
    double warmUpHoldMs = 0;
  };

  static constexpr int kCreateAttempts = 12;
  static constexpr double kForgetAfterMs = 35'000;
  // After a crash of the AI view's web process it is loaded again after this wait, doubled
  // after each crash up to kMaxReloadDelayMs.
  static constexpr double kFirstReloadDelayMs = 2'000;
  static constexpr double kMaxReloadDelayMs = 120'000;

  AiRelay(platform::Platform& platform, Wiring wiring);
  // Closes the AI view.
  ~AiRelay();
  AiRelay(const AiRelay&) = delete;
  AiRelay& operator=(const AiRelay&) = delete;

  // Builds the hidden AI view on the internal page `ai/ai.html` (in `window`'s engine
  // environment; the view is never shown). Tries kCreateAttempts times, waiting retryDelay
  // in between; throws std::runtime_error with the engine's reason when every try failed.
  void createView(platform::WindowId window);
  platform::ViewId view() const { return view_; }

  // A tab's `orvex:classify` message `msg`, sent by `frame` (0: the top document) with the
  // page request id `pageId`.
  void classify(TabId tab, std::uint64_t frame, const nlohmann::json& pageId, const nlohmann::json& msg);

  // An `AiIpc` message: `aiReady`, `ai` or `aiModel`. Malformed text is dropped.
  void onMessage(std::string_view text);

  // The warm-up message with the detectors the settings want; only while ready. While the
  // warm-up is held (see releaseWarmUp()) the latest wish is kept and sent on release.
  void preload(bool people, bool precise);
  // Ends the hold on the warm-up: a page finished loading. The hold also ends at the first
  // picture check, and at the first tick warmUpHoldMs after the view was created.
  void releaseWarmUp();
  bool warmUpHeld() const { return holdUntil_ > 0; }

  // Forgets the checks of `tab` (navigated or closed); returns how many there were.
  std::size_t forgetTab(TabId tab);
  // The once-a-second housekeeping: forgets checks handed out 35 s ago or earlier, and those
  // of tabs that `tabExists` no longer knows; loads the AI view again when it crashed and its
  // wait is over. Then forces the figures out.
  void tick(const std::function<bool(TabId)>& tabExists);

  // The AI view's web process ended. Checks it held are answered null (the page asks again
  // later), and the view is loaded again at a later tick; until it says `aiReady` again,
  // checks wait as at start-up.
  void viewCrashed();

  AiFigures figures() const { return {pending_.size(), ready_, answers_}; }
  bool ready() const { return ready_; }
  std::size_t waiting() const { return waiting_.size(); }
  std::uint64_t lastToken() const { return tokens_; }
  // The last state record of every model the AI page reported, by model name.
  const std::map<std::string, nlohmann::json>& modelStates() const { return models_; }

  // Whether a window whose chrome last heard `last` (nothing: its chrome page reloaded) must
  // hear `now`: when the call is forced, ready changed, or the pending count went from zero
  // to non-zero or back, and the figures differ from what it heard. A reloaded chrome hears
  // the next figures whatever they are.
  static bool shouldSend(const std::optional<AiFigures>& last, const AiFigures& now, bool force);
  // The chrome call for `f`.
  static std::string chromeScript(const AiFigures& f);
  // The chrome call that reports a model's state.
  static std::string modelScript(const nlohmann::json& record);
  // `people` of the preload message: one of the settings that cover people is on.
  static bool wantsPeople(const nlohmann::json& settings);

 private:
  class ViewEvents;
  struct Pending {
    TabId tab = 0;
    std::uint64_t frame = 0;
    std::uint64_t pageId = 0;
    double handedOut = 0;
    bool sent = false;  // its script has been evaluated in the AI view
  };
  double now() const { return clock_(); }
  void send(std::uint64_t token, const std::string& script);
  void onReady();
  void onAnswer(const nlohmann::json& msg);
  void onModel(const nlohmann::json& msg);
  void dropWaitingOf(std::uint64_t token);

  platform::Platform& platform_;
  Wiring w_;
  std::function<double()> clock_;
  std::unique_ptr<ViewEvents> events_;
  // Lets a task posted by an engine callback outlive the relay safely.
  std::shared_ptr<AiRelay*> alive_;
  platform::ViewId view_ = 0;

  bool ready_ = false;
  // Relay scripts built before ready, in order, with their tokens (0: preload).
  std::deque<std::pair<std::uint64_t, std::string>> waiting_;
  std::uint64_t tokens_ = 0;
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t answers_ = 0;
  std::map<std::string, nlohmann::json> models_;

  // The warm-up waits until then (ms on the clock; 0: it does not wait), with the last
  // detectors asked for meanwhile.
  double holdUntil_ = 0;
  std::optional<std::pair<bool, bool>> heldPreload_;

  bool crashed_ = false;
  double reloadAt_ = 0;
  double reloadDelay_ = kFirstReloadDelayMs;
};

}  // namespace mirevo::host
