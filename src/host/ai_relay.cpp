#include "host/ai_relay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/origin/origin_server.h"
#include "core/settings/settings_reads.h"
#include "core/stores/json_text.h"
#include "core/text/utf8.h"
#include "host/message_json.h"

namespace mirevo::host {
namespace {

constexpr std::string_view kAiPage = "mirevo://localhost/ai/ai.html";
constexpr std::string_view kAiPagePath = "ai/ai.html";

// The members of a picture check that the AI view receives, in this order.
constexpr std::array<const char*, 10> kRequestMembers = {"url",  "dataUrl",     "cacheId", "noCache", "mode",
                                                         "sensitivity", "cover", "hide",    "urgent",  "video"};

std::string relayScript(std::uint64_t token, const nlohmann::json& message) {
  return "window.__vxAi && __vxAi(" + std::to_string(token) + ", " + stores::dumpCompact(message) + ")";
}

// A non-negative integer (a page id or a token); nothing for anything else.
std::optional<std::uint64_t> wholeNumber(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= 0) return std::uint64_t(n);
    return std::nullopt;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Beyond 2^53 a double no longer names one integer.
    if (d >= 0 && d <= 9007199254740992.0 && std::floor(d) == d) return std::uint64_t(d);
  }
  return std::nullopt;
}

bool isModelName(const std::string& s) {
  if (s.empty() || s.size() > 32) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

// The AI view's engine events. Only the AI page itself may speak for it, and the view never
// leaves that page.
class AiRelay::ViewEvents final : public platform::ViewObserver {
 public:
  explicit ViewEvents(AiRelay& relay) : relay_(relay) {}
  void onMessage(platform::ViewId, const platform::WebMessage& m) override {
    if (!m.mainFrame || m.world != platform::ScriptWorld::Main) return;
    if (origin::OriginServer::routePath(m.senderUrl) != kAiPagePath) return;
    if (relay_.w_.post) relay_.w_.post(ev::AiIpc{m.text});
  }
  platform::NavigationVerdict onNavigationStarting(platform::ViewId, const platform::NavigationRequest& r) override {
    return origin::OriginServer::routePath(r.url) == kAiPagePath ? platform::NavigationVerdict::Allow
                                                                 : platform::NavigationVerdict::Cancel;
  }
  void onViewCrashed(platform::ViewId) override {
    // Handled as its own pass of the loop, like every other change of host state.
    std::weak_ptr<AiRelay*> token = relay_.alive_;
    relay_.platform_.post([token] {
      if (auto p = token.lock(); p && *p) (*p)->viewCrashed();
    });
  }

 private:
  AiRelay& relay_;
};

AiRelay::AiRelay(platform::Platform& platform, Wiring wiring)
    : platform_(platform),
      w_(std::move(wiring)),
      clock_(w_.clock),
      events_(std::make_unique<ViewEvents>(*this)),
      alive_(std::make_shared<AiRelay*>(this)) {}

AiRelay::~AiRelay() {
  *alive_ = nullptr;
  if (view_) platform_.destroyView(view_);
}

void AiRelay::createView(platform::WindowId window) {
  platform::ViewSpec spec;
  spec.role = platform::ViewRole::Ai;
  spec.window = window;
  spec.url = std::string(kAiPage);
  spec.visible = false;
  std::string error;
  for (int attempt = 1; attempt <= kCreateAttempts; ++attempt) {
    view_ = platform_.createView(spec, events_.get(), &error);
    if (view_) {
      if (w_.warmUpHoldMs > 0) holdUntil_ = now() + w_.warmUpHoldMs;
      // Pictures the engine loads itself here become picture copies, like a tab's.
      platform_.watchResponses(view_);
      return;
    }
    if (attempt < kCreateAttempts) std::this_thread::sleep_for(w_.retryDelay);
  }
  throw std::runtime_error("the hidden view that judges pictures could not be created: " + error);
}

void AiRelay::classify(TabId tab, std::uint64_t frame, const nlohmann::json& pageId, const nlohmann::json& msg) {
  // A picture is waiting for its verdict: the models are wanted now.
  releaseWarmUp();
  const std::uint64_t token = ++tokens_;
  pending_[token] = Pending{tab, frame, wholeNumber(pageId).value_or(0), now(), false};
  if (w_.figuresChanged) w_.figuresChanged(false);
  nlohmann::json req = nlohmann::json::object();
  for (const char* key : kRequestMembers) {
    auto it = msg.is_object() ? msg.find(key) : msg.end();
    req[key] = msg.is_object() && it != msg.end() ? *it : nlohmann::json(nullptr);
  }
  send(token, relayScript(token, {{"target", "offscreen"}, {"type", "classify"}, {"req", std::move(req)}}));
}

void AiRelay::send(std::uint64_t token, const std::string& script) {
  if (!ready_) {
    waiting_.emplace_back(token, script);
    return;
  }
  if (auto it = pending_.find(token); it != pending_.end()) it->second.sent = true;
  platform_.runScript(view_, script);
}

void AiRelay::preload(bool people, bool precise) {
  if (!ready_) return;
  if (warmUpHeld()) {
    heldPreload_ = {people, precise};
    return;
  }
  platform_.runScript(view_, relayScript(0, {{"target", "offscreen"},
                                             {"type", "preload"},
                                             {"people", people},
                                             {"precise", precise}}));
}

void AiRelay::releaseWarmUp() {
  if (!warmUpHeld()) return;
  holdUntil_ = 0;
  const auto held = std::exchange(heldPreload_, std::nullopt);
  if (held) preload(held->first, held->second);
}

void AiRelay::onMessage(std::string_view text) {
  auto parsed = parseMessage(text);
  if (!parsed || !parsed->is_object()) return;
  const nlohmann::json& msg = *parsed;
  auto kind = msg.find("kind");
  if (kind == msg.end() || !kind->is_string()) return;
  const std::string& k = kind->get_ref<const std::string&>();
  if (k == "aiReady") onReady();
  else if (k == "ai") onAnswer(msg);
  else if (k == "aiModel") onModel(msg);
}

void AiRelay::onReady() {
  ready_ = true;
  crashed_ = false;
  // In the order they were asked; checks forgotten meanwhile have nobody to answer.
  auto queued = std::move(waiting_);
  waiting_.clear();
  for (auto& [token, script] : queued) {
    auto it = pending_.find(token);
    if (it == pending_.end()) continue;
    it->second.sent = true;
    platform_.runScript(view_, script);
  }
  if (w_.becameReady) w_.becameReady();
  if (w_.figuresChanged) w_.figuresChanged(true);
}

void AiRelay::onAnswer(const nlohmann::json& msg) {
  ++answers_;
  auto tokenField = msg.find("token");
  const auto token = tokenField == msg.end() ? std::nullopt : wholeNumber(*tokenField);
  if (token) {
    if (auto it = pending_.find(*token); it != pending_.end()) {
      const Pending check = it->second;
      pending_.erase(it);
      auto res = msg.find("res");
      if (w_.reply) w_.reply(check.tab, check.frame, check.pageId, res == msg.end() ? nlohmann::json(nullptr) : *res);
    }
  }
  if (w_.figuresChanged) w_.figuresChanged(false);
}

void AiRelay::onModel(const nlohmann::json& msg) {
  auto text = [&](const char* key) {
    auto it = msg.find(key);
    return it != msg.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string model = text("model");
  const std::string state = text("state");
  if (!isModelName(model) || (state != "loading" && state != "ready" && state != "error")) return;
  nlohmann::json record = {{"model", model}, {"state", state}};
  if (state == "error") {
    const std::string error = text("error");
    record["error"] = error.empty() ? std::string("unknown error") : text::firstCodePoints(error, 300);
  }
  const std::string backend = text("backend");
  if (backend == "wasm" || backend == "webgl" || backend == "cpu") record["backend"] = backend;
  models_[model] = record;
  if (w_.modelState) w_.modelState(record);
}

void AiRelay::dropWaitingOf(std::uint64_t token) {
  std::erase_if(waiting_, [token](const auto& entry) { return entry.first == token; });
}

std::size_t AiRelay::forgetTab(TabId tab) {
  std::size_t n = 0;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.tab != tab) {
      ++it;
      continue;
    }
    dropWaitingOf(it->first);
    it = pending_.erase(it);
    ++n;
  }
  return n;
}

void AiRelay::tick(const std::function<bool(TabId)>& tabExists) {
  const double cutoff = now() - kForgetAfterMs;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.handedOut > cutoff && (!tabExists || tabExists(it->second.tab))) {
      ++it;
      continue;
    }
    dropWaitingOf(it->first);
    it = pending_.erase(it);
  }
  if (warmUpHeld() && now() >= holdUntil_) releaseWarmUp();
  if (crashed_ && view_ && now() >= reloadAt_) {
    crashed_ = false;
    platform_.loadUrl(view_, kAiPage);
  }
  if (w_.figuresChanged) w_.figuresChanged(true);
}

void AiRelay::viewCrashed() {
  ready_ = false;
  crashed_ = true;
  reloadAt_ = now() + reloadDelay_;
  reloadDelay_ = std::min(reloadDelay_ * 2, kMaxReloadDelayMs);
  // What the dead view held will never be answered; the pages ask again later.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (!it->second.sent) {
      ++it;
      continue;
    }
    const Pending check = it->second;
    it = pending_.erase(it);
    if (w_.reply) w_.reply(check.tab, check.frame, check.pageId, nullptr);
  }
  if (w_.figuresChanged) w_.figuresChanged(true);
}

bool AiRelay::shouldSend(const std::optional<AiFigures>& last, const AiFigures& now, bool force) {
  if (!last) return true;
  if (*last == now) return false;
  return force || last->ready != now.ready || (last->busy == 0) != (now.busy == 0);
}

std::string AiRelay::chromeScript(const AiFigures& f) {
  return "window.VXShell && VXShell.ai(" + std::to_string(f.busy) + ", " + (f.ready ? "true" : "false") + ", " +
         std::to_string(f.done) + ")";
}

std::string AiRelay::modelScript(const nlohmann::json& record) {
  return "window.VXShell && VXShell.aiModel && VXShell.aiModel(" + stores::dumpCompact(record) + ")";
}

bool AiRelay::wantsPeople(const nlohmann::json& settings) {
  for (const char* key : {"hideWomenFaces", "hideWomenBody", "hideMen", "hideParts"}) {
    if (settings::readSwitch(settings, key)) return true;
  }
  return false;
}

}  // namespace mirevo::host
