#include "platform/fake/fake_platform.h"

#include <algorithm>

namespace mirevo::platform {

bool FakePlatform::post(std::function<void()> task) {
  // Worker threads post too (downloads, lookups), as they do to the real event loop.
  std::lock_guard lock(tasksMutex_);
  if (ended_) return false;
  tasks_.push_back(std::move(task));
  return true;
}

void FakePlatform::run() {
  running_ = true;
  while (running_ && runPending() > 0) {
  }
  running_ = false;
}

int FakePlatform::runPending() {
  int n = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(tasksMutex_);
      if (tasks_.empty()) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++n;
  }
  return n;
}

void FakePlatform::watchResponses(ViewId id) {
  if (view(id)) watched.insert(id);
}

bool FakePlatform::deliverResponse(ViewId id, const imgcache::ResponseHead& head, std::optional<std::string> body) {
  if (!responseSink || !watched.count(id) || !view(id)) return false;
  if (!responseSink->onResponse(head)) return false;
  std::optional<imgcache::SharedBytes> bytes;
  if (body) bytes = imgcache::SharedBytes::fromString(std::move(*body));
  responseSink->onBody(head.url, head.contentType, std::move(bytes));
  return true;
}

bool FakePlatform::prepareEnvironment(const EnvironmentSpec& spec, std::string*) {
  environment = spec;
  return true;
}

WindowId FakePlatform::createWindow(const WindowSpec& spec, WindowObserver* observer) {
  WindowId id = nextWindow_++;
  Window w;
  w.spec = spec;
  w.observer = observer;
  w.title = spec.title;
  w.client = spec.size;
  w.position = spec.position ? *spec.position : Point{100, 100};
  windows_[id] = std::move(w);
  return id;
}

void FakePlatform::destroyWindow(WindowId id) {
  for (auto it = views_.begin(); it != views_.end();) {
    if (it->second.window == id) it = views_.erase(it);
    else ++it;
  }
  windows_.erase(id);
  cards.erase(id);
}

WindowId FakePlatform::createCardWindow(const std::string& title, Size size) {
  if (cardWindowsFail) return 0;
  WindowSpec spec;
  spec.title = title;
  spec.size = size;
  spec.frameless = true;
  const WindowId id = createWindow(spec, nullptr);
  cards[id] = Card{title, size, std::nullopt, false, 0};
  return id;
}

void FakePlatform::showCard(WindowId id, Size size, std::optional<Point> at) {
  auto it = cards.find(id);
  if (it == cards.end()) return;
  it->second.size = size;
  if (at) it->second.at = at;
  it->second.shown = true;
  ++it->second.shows;
}

void FakePlatform::hideCard(WindowId id) {
  if (auto it = cards.find(id); it != cards.end()) it->second.shown = false;
}

bool FakePlatform::playSound(const std::string& path, std::function<void()> failed) {
  soundPlays.push_back(path);
  soundFailed = soundStarts ? std::move(failed) : nullptr;
  return soundStarts;
}

void FakePlatform::setWindowTitle(WindowId id, std::string_view title) {
  if (auto* w = window(id)) w->title = std::string(title);
}

Size FakePlatform::clientSize(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? Size{} : it->second.client;
}

double FakePlatform::scaleFactor(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? 1.0 : it->second.scale;
}

std::optional<Point> FakePlatform::windowPosition(WindowId id) const {
  auto it = windows_.find(id);
  if (it == windows_.end()) return std::nullopt;
  return it->second.position;
}

bool FakePlatform::isMaximized(WindowId id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second.maximized;
}

bool FakePlatform::isMinimized(WindowId id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second.minimized;
}

bool FakePlatform::isForeground(WindowId id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second.foreground;
}

void FakePlatform::minimize(WindowId id) {
  if (auto* w = window(id)) w->minimized = true;
}

void FakePlatform::toggleMaximize(WindowId id) {
  if (auto* w = window(id)) w->maximized = !w->maximized;
}

void FakePlatform::setFullscreen(WindowId id, bool on) {
  if (auto* w = window(id)) w->fullscreen = on;
}

void FakePlatform::present(WindowId id) {
  if (auto* w = window(id)) {
    w->minimized = false;
    ++w->presented;
    for (auto& [other, ow] : windows_) ow.foreground = other == id;
  }
}

void FakePlatform::beginMove(WindowId id) {
  if (auto* w = window(id)) w->calls.push_back("beginMove");
}

void FakePlatform::beginResize(WindowId id, ResizeEdge edge) {
  if (auto* w = window(id)) w->calls.push_back("beginResize:" + std::to_string(static_cast<int>(edge)));
}

void FakePlatform::continueDrag(WindowId id) {
  if (auto* w = window(id)) w->calls.push_back("continueDrag");
}

ViewId FakePlatform::createView(const ViewSpec& spec, ViewObserver* observer, std::string* error) {
  if (failNextViews > 0 || !window(spec.window)) {
    if (failNextViews > 0) --failNextViews;
    if (error) *error = window(spec.window) ? failText : "no such window";
    return 0;
  }
  ViewId id = nextView_++;
  View v;
  v.spec = spec;
  v.observer = observer;
  v.window = spec.window;
  v.url = spec.url;
  v.bounds = spec.bounds;
  v.visible = spec.visible;
  v.devtoolsAllowed = spec.devtoolsAllowed;
  v.passwordSaving = spec.passwordSaving;
  if (!spec.url.empty()) v.loads.push_back(spec.url);
  views_[id] = std::move(v);
  if (spec.role == ViewRole::Tab) watched.insert(id);
  return id;
}

void FakePlatform::destroyView(ViewId id) {
  views_.erase(id);
  watched.erase(id);
}

bool FakePlatform::moveView(ViewId id, WindowId to) {
  auto* v = view(id);
  if (!v || !window(to)) return false;
  v->window = to;
  return true;
}

void FakePlatform::setBounds(ViewId id, Rect bounds) {
  if (auto* v = view(id)) v->bounds = bounds;
}

void FakePlatform::setVisible(ViewId id, bool visible) {
  if (auto* v = view(id)) v->visible = visible;
}

void FakePlatform::loadUrl(ViewId id, std::string_view url) {
  if (auto* v = view(id)) {
    v->url = std::string(url);
    v->loads.emplace_back(url);
  }
}

void FakePlatform::showFailurePage(ViewId id, std::string_view html, std::string_view failedUrl,
                                   std::string_view documentUrl) {
  if (auto* v = view(id)) {
    v->url = std::string(failedUrl);
    v->failurePages.push_back({std::string(failedUrl), std::string(documentUrl), std::string(html)});
  }
}

void FakePlatform::trustCertificate(ViewId id, std::string_view url) {
  if (auto* v = view(id)) v->trusted.emplace_back(url);
}

void FakePlatform::reload(ViewId id) {
  if (auto* v = view(id)) ++v->reloads;
}

void FakePlatform::goBack(ViewId id) {
  if (auto* v = view(id)) v->moves.push_back("back");
}

void FakePlatform::goForward(ViewId id) {
  if (auto* v = view(id)) v->moves.push_back("forward");
}

void FakePlatform::stopLoading(ViewId id) {
  if (auto* v = view(id)) v->moves.push_back("stop");
}

void FakePlatform::runScript(ViewId id, std::string_view script, ScriptCompletion done) {
  auto* v = view(id);
  if (!v) {
    if (done) post([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  v->scripts.emplace_back(script);
  if (!done) return;
  std::optional<std::string> result;
  for (const auto& [prefix, value] : scriptResults) {
    if (script.substr(0, prefix.size()) == prefix) result = value;
  }
  post([done = std::move(done), result] { done(result); });
}

void FakePlatform::runPageScript(ViewId id, std::string_view script, std::uint64_t frame) {
  if (auto* v = view(id)) v->pageScripts.emplace_back(frame ? "frame " + std::to_string(frame) + ": " + std::string(script)
                                                            : std::string(script));
}

void FakePlatform::runPageScriptInAllFrames(ViewId id, std::string_view script) {
  if (auto* v = view(id)) v->pageScripts.emplace_back("all frames: " + std::string(script));
}

std::string FakePlatform::currentUrl(ViewId id) const {
  auto it = views_.find(id);
  return it == views_.end() ? std::string() : it->second.url;
}

void FakePlatform::setZoom(ViewId id, double factor) {
  if (auto* v = view(id)) v->zoom = factor;
}

void FakePlatform::setMuted(ViewId id, bool muted) {
  if (auto* v = view(id)) v->muted = muted;
}

void FakePlatform::setDevtoolsAllowed(ViewId id, bool allowed) {
  if (auto* v = view(id)) v->devtoolsAllowed = allowed;
}

void FakePlatform::setPasswordSaving(ViewId id, bool on) {
  if (auto* v = view(id)) v->passwordSaving = on;
}

FakePlatform::Window* FakePlatform::window(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

FakePlatform::View* FakePlatform::view(ViewId id) {
  auto it = views_.find(id);
  return it == views_.end() ? nullptr : &it->second;
}

std::vector<ViewId> FakePlatform::viewsOf(WindowId id) const {
  std::vector<ViewId> out;
  for (const auto& [vid, v] : views_) {
    if (v.window == id) out.push_back(vid);
  }
  return out;
}

void FakePlatform::resize(WindowId id, Size client) {
  auto* w = window(id);
  if (!w) return;
  w->client = client;
  if (w->observer) w->observer->onWindowResized(id);
}

// --- Permission questions and developer tools ---

PermissionVerdict FakePlatform::requestPermission(ViewId id, std::vector<std::string> names, std::string url) {
  View* v = view(id);
  if (!v || !v->observer) return PermissionVerdict::Deny;
  PermissionRequest r{++lastPermission, std::move(names), std::move(url)};
  return v->observer->onPermissionRequested(id, r);
}

void FakePlatform::openDevtools(ViewId id) {
  View* v = view(id);
  if (!v || !v->devtoolsAllowed || v->devtoolsOpen) return;
  v->devtoolsOpen = true;
  post([this, id] {
    View* again = view(id);
    if (again && again->devtoolsOpen && again->observer) again->observer->onDevtoolsChanged(id, true);
  });
}

void FakePlatform::closeDevtools(ViewId id) {
  View* v = view(id);
  if (!v || !v->devtoolsOpen) return;
  v->devtoolsOpen = false;
  v->devtoolsBounds.reset();
}

bool FakePlatform::devtoolsOpen(ViewId id) const {
  auto it = views_.find(id);
  return it != views_.end() && it->second.devtoolsOpen;
}

void FakePlatform::placeDevtools(ViewId id, std::optional<Rect> bounds) {
  if (View* v = view(id); v && v->devtoolsOpen) v->devtoolsBounds = bounds;
}

void FakePlatform::userClosesDevtools(ViewId id) {
  View* v = view(id);
  if (!v || !v->devtoolsOpen) return;
  closeDevtools(id);
  if (v->observer) v->observer->onDevtoolsChanged(id, false);
}

}  // namespace mirevo::platform
