// Construction, start-up, the observers that turn engine callbacks into user events, and
// the tick thread.
#include "host/browser.h"

#include <chrono>
#include <stdexcept>

#include "core/origin/internal_origin.h"
#include "core/settings/settings_reads.h"
#include "core/webproc/channel.h"
#include "core/stores/session.h"
#include "core/address/resolve_input.h"
#include "host/message_json.h"
#include "host/pages.h"
#include "host/site_name.h"

namespace mirevo::host {

double systemNow() {
  using namespace std::chrono;
  const double ms = double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  return ms < 0 ? 0 : ms;
}

// Native window events are handled at once, as their own pass of the loop.
class Browser::WindowEvents final : public platform::WindowObserver {
 public:
  explicit WindowEvents(Browser& b) : b_(b) {}
  void onWindowResized(platform::WindowId id) override {
    if (b_.ended_ || !b_.makeCurrent(id)) return;
    b_.layout(b_.cur());
    b_.markDirty();
    b_.pushSnapshot(b_.cur());
    b_.finishPass();
  }
  void onWindowScaleChanged(platform::WindowId id) override {
    if (b_.ended_ || !b_.makeCurrent(id)) return;
    b_.layout(b_.cur());
    b_.pushSnapshot(b_.cur());
    b_.finishPass();
  }
  void onWindowCloseRequested(platform::WindowId id) override {
    if (b_.ended_ || !b_.findWindow(id)) return;
    if (b_.closeWindow(id)) {
      b_.endLoop();
      return;
    }
    b_.finishPass();
  }
  void onWindowFocused(platform::WindowId id) override {
    if (b_.ended_ || !b_.makeCurrent(id)) return;
    b_.focused_ = id;
  }
  void onWindowStateChanged(platform::WindowId id) override {
    // The chrome draws the maximise button from the snapshot.
    if (Window* w = b_.findWindow(id)) w->dirty = true;
    if (!b_.ended_) b_.finishPass();
  }

 private:
  Browser& b_;
};

// Tab web views: every callback becomes a user event, so state changes keep the loop's order.
class Browser::ViewEvents final : public platform::ViewObserver {
 public:
  explicit ViewEvents(Browser& b) : b_(b) {}
  void onMessage(platform::ViewId v, const platform::WebMessage& m) override {
    // The origin is derived from the address the engine reports for the sending document,
    // never from anything the page wrote, so an internal-page claim cannot be forged.
    if (TabId t = tab(v)) {
      b_.post(ev::TabIpc{t, originOf(b_.parser_, m.senderUrl), m.text, m.mainFrame,
                         m.world == platform::ScriptWorld::Page, m.frameId});
    }
  }
  void onTitleChanged(platform::ViewId v, const std::string& title) override {
    if (TabId t = tab(v)) b_.post(ev::Title{t, title});
  }
  void onLoadStarted(platform::ViewId v, const std::string& url) override {
    if (TabId t = tab(v)) {
      b_.post(ev::PageLoad{t, true, url});
      b_.post(ev::NavStart{t, url});
    }
  }
  void onLoadFinished(platform::ViewId v, const std::string& url, bool) override {
    if (TabId t = tab(v)) {
      b_.post(ev::PageLoad{t, false, url});
    }
  }
  void onLoadFailed(platform::ViewId v, const platform::LoadFailure& f) override {
    if (TabId t = tab(v)) b_.post(ev::NavFailed{t, f.url, f.error});
  }
  // The navigation check runs in the web process, where each document request says which
  // frame it is for; its refusals arrive as reports.
  platform::NavigationVerdict onNavigationStarting(platform::ViewId v, const platform::NavigationRequest& r) override {
    const TabId t = tab(v);
    if (!t) return platform::NavigationVerdict::Allow;
    return b_.familyDns_->onNavigation(r.id, r.url, t);
  }
  void onNewWindowRequested(platform::ViewId v, const std::string& url) override {
    if (TabId t = tab(v)) b_.post(ev::NewWindow{t, url});
  }
  // The engine's own record of what a page captures and of a page being given the location:
  // shown at once, as its own pass.
  void onCaptureChanged(platform::ViewId v, bool camera, bool microphone, bool screen) override {
    setDevices(v, kCamera | kMicrophone | kScreen,
               (camera ? kCamera : 0) | (microphone ? kMicrophone : 0) | (screen ? kScreen : 0));
  }
  void onLocationUseChanged(platform::ViewId v, bool inUse) override {
    setDevices(v, kLocation, inUse ? kLocation : 0);
  }
  void setDevices(platform::ViewId v, unsigned which, unsigned on) {
    TabId t = tab(v);
    Window* w = t ? b_.windowOfTab(t) : nullptr;
    if (!w || b_.ended_) return;
    Tab& tab = *w->tab(t);
    const auto dev = std::uint8_t((tab.dev & ~which) | on);
    if (dev == tab.dev) return;
    tab.dev = dev;
    w->dirty = true;
    b_.finishPass();
  }
  void onFullscreenChanged(platform::ViewId v, bool on) override {
    if (TabId t = tab(v)) b_.post(ev::Fullscreen{t, on});
  }
  void onReport(platform::ViewId v, const std::string& name, const std::string& json) override {
    TabId t = tab(v);
    if (!t) return;
    auto parsed = parseMessage(json);
    if (!parsed || !parsed->is_object()) return;
    const nlohmann::json& body = *parsed;
    auto text = [&](const char* key) {
      return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
    };
    using namespace webproc;
    if (name == kReportBlocked) b_.post(ev::Blocked{t, text("url"), text("category")});
    else if (name == kReportFakeSite) b_.post(ev::FakeSite{t, text("url"), text("real")});
    else if (name == kReportLoad) b_.onNavigationLoadReport(t, body);
    else if (name == kReportAdBlocked) b_.post(ev::AdBlocked{t});
    else if (name == kReportStat) b_.post(ev::Stat{text("counter")});
  }
  // Permission requests are decided here, while the engine waits; those that must be asked
  // are held and their questions posted.
  platform::PermissionVerdict onPermissionRequested(platform::ViewId v, const platform::PermissionRequest& r) override {
    TabId t = tab(v);
    return t ? b_.questions_->onPermission(t, r) : platform::PermissionVerdict::Deny;
  }
  void onDevtoolsChanged(platform::ViewId v, bool open) override {
    // Closed tools leave the dock at the next tick.
    if (TabId t = tab(v); t && open) b_.post(ev::DevtoolsFound{t, v});
  }

 private:
  TabId tab(platform::ViewId v) const {
    auto it = b_.viewTabs_.find(v);
    return it == b_.viewTabs_.end() ? 0 : it->second;
  }
  Browser& b_;
};

// The chrome web views: commands from the browser's own frame. Only the shell page itself may
// send them, so the chrome view never leaves the internal origin and a message from any other
// document is dropped.
class Browser::ChromeEvents final : public platform::ViewObserver {
 public:
  explicit ChromeEvents(Browser& b) : b_(b) {}
  void onMessage(platform::ViewId v, const platform::WebMessage& m) override {
    auto it = b_.chromeViews_.find(v);
    if (it == b_.chromeViews_.end() || !m.mainFrame || m.world != platform::ScriptWorld::Main ||
        !origin::isInternal(m.senderUrl)) {
      return;
    }
    b_.post(ev::ShellIpc{it->second, m.text});
  }
  platform::NavigationVerdict onNavigationStarting(platform::ViewId, const platform::NavigationRequest& r) override {
    return origin::isInternal(r.url) ? platform::NavigationVerdict::Allow : platform::NavigationVerdict::Cancel;
  }

 private:
  Browser& b_;
};

Browser::Browser(platform::Platform& platform, const url::Parser& parser, Options options)
    : platform_(platform),
      parser_(parser),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : Clock(systemNow)),
      alerts_(options_.alerts ? options_.alerts : &alertLog_),
      windowEvents_(std::make_unique<WindowEvents>(*this)),
      viewEvents_(std::make_unique<ViewEvents>(*this)),
      chromeEvents_(std::make_unique<ChromeEvents>(*this)),
      alive_(std::make_shared<Browser*>(this)) {
  engine_ = options_.engineVersion.empty() ? platform_.engineVersion() : options_.engineVersion;
  if (options_.settings) {
    settings_ = std::make_unique<settings::SettingsStore>(std::move(*options_.settings));
    options_.settings.reset();
  } else {
    settings_ = std::make_unique<settings::SettingsStore>(settings::SettingsStore::load(options_.dataDir));
  }
  notify_ = std::make_unique<NotifyWindow>(
      platform_, NotifyWindow::Wiring{clock_, [this]() -> const nlohmann::json& { return settings_->record(); },
                                      alerts_, [this](UserEvent e) { return post(std::move(e)); }});
  alertSchedule_ = std::make_unique<AlertSchedule>(
      platform_, AlertSchedule::Wiring{options_.dataDir, options_.readOnly, clock_,
                                       [this](alerts::Alert a) { raise(std::move(a)); }});
  icons_ = std::make_unique<IconCache>(
      parser_, IconCache::Wiring{options_.dataDir, options_.readOnly, options_.proxyUrl,
                                 [this](const std::string& address) { return iconRefused(address); },
                                 [this](std::function<void()> task) { return platform_.post(std::move(task)); },
                                 [this](const std::string& host) { iconStored(host); }, options_.iconFetch});
  images_ = std::make_unique<ImageRoutes>(*icons_, parser_);
  questions_ = std::make_unique<Questions>(
      platform_, parser_,
      Questions::Wiring{clock_, [this]() -> const filter::FilterSettings& { return filter_.settings; },
                        [this]() -> const settings::Record& { return settings_->record(); },
                        [this](const nlohmann::json& patch) { applySettingsPatch(patch); },
                        [this](UserEvent e) { return post(std::move(e)); },
                        [this](platform::ViewId v) {
                          auto it = viewTabs_.find(v);
                          return it == viewTabs_.end() ? TabId(0) : it->second;
                        },
                        [this](const std::string& script) { runInChrome(script); },
                        [this] {
                          if (!current_ || cur().infobarHeight == 0) return;
                          cur().infobarHeight = 0;
                          layout(cur());
                        },
                        [this](std::string_view counter) { count(counter); },
                        [this](alerts::Alert a) { raise(std::move(a)); }});
  platform_.setDownloadObserver(questions_.get());
  failures_ = std::make_unique<LoadFailures>(platform_);
  guard_ = std::make_unique<GuardSheet>(options_.scripts.guardSheetTemplate);
  dock_ = std::make_unique<DevtoolsDock>(
      platform_, DevtoolsDock::Wiring{[this](Window& w) { layout(w); },
                                      [this] { return !pin_ || pin_->devtoolsAllowed(now()); }});
  platform_.setResponseSink(&images_->copies());
  makeAiComponents();
  FamilyDns::Wiring dns;
  dns.dataDir = options_.dataDir;
  dns.clock = clock_;
  dns.post = [this](UserEvent e) { return post(std::move(e)); };
  dns.resolveNavigation = [this](platform::NavigationId id, bool allow) { platform_.resolveNavigation(id, allow); };
  dns.blockedHostsChanged = [this] { publishDnsBlocked(); };
  dns.readOnly = options_.readOnly;
  familyDns_ = std::make_unique<FamilyDns>(parser_, std::move(dns));
}

platform::WindowObserver* Browser::windowObserver() { return windowEvents_.get(); }
platform::ViewObserver* Browser::tabObserver() { return viewEvents_.get(); }
platform::ViewObserver* Browser::chromeObserver() { return chromeEvents_.get(); }

Browser::~Browser() {
  stopTickThread();
  *alive_ = nullptr;
  platform_.setResponseSink(nullptr);
  platform_.setDownloadObserver(nullptr);
}

void Browser::start() {
  // The settings that only take effect at start, as this run read them: the settings page
  // compares them with the stored ones to say what a restart would change.
  startupSettings_ = nlohmann::json::object();
  for (const char* key : {"secureDns", "familyDns", "proxyServer", "blockThirdPartyCookies", "extensionsEnabled"}) {
    if (settings_->record().contains(key)) startupSettings_[key] = settings_->record()[key];
  }
  // The web processes must hold the protection state before the first page is requested.
  publishRules();
  settingsChangedForProtection();
  // The main window and its chrome (the first window's page has no "#window").
  platform::WindowSpec spec;
  firstWindow_ = createBrowserWindow(spec, true);
  focused_ = firstWindow_;
  // The view that judges pictures; it warms its models up once the start-up page is in.
  startAiView();

  // Stores and lock state.
  stats_ = std::make_unique<settings::StatsStore>(settings::StatsStore::load(options_.dataDir));
  bookmarks_ = std::make_unique<stores::BookmarkStore>(options_.dataDir);
  bookmarks_->load();
  history_ = std::make_unique<stores::HistoryStore>(options_.dataDir);
  history_->load();
  pin_ = std::make_unique<pin::PinLock>(options_.dataDir);
  lockedNow_ = pin_->lockedNow(now());

  // The card window, hidden until its first card.
  notify_->open();

  // The first tabs: the command line wins over the saved session.
  const auto& record = settings_->record();
  if (!options_.addresses.empty()) {
    const std::string engine = settings::readText(record, "searchEngine");
    bool first = true;
    for (const auto& a : options_.addresses) {
      openTab(address::resolveInput(a, engine, parser_).url, first, false);
      first = false;
    }
  } else {
    std::vector<std::string> session;
    if (settings::readSwitch(record, "restoreSession")) session = stores::loadSession(options_.dataDir);
    if (!session.empty()) {
      const auto pinned = settings::readTextList(record, "pinnedTabs");
      bool first = true;
      for (const auto& address : session) {
        TabId id = openTab(address, first, false);
        first = false;
        if (Tab* t = cur().tab(id)) t->pinned = std::find(pinned.begin(), pinned.end(), address) != pinned.end();
      }
      normalise();
    } else {
      openTab(std::string(kNewTabPage), true, false);
    }
  }
  markDirty();
  // The detector download (when wanted and missing) and the automatic update check.
  startBackgroundJobs();
  if (options_.tickThread) startTickThread();
}

bool Browser::post(UserEvent event) {
  std::weak_ptr<Browser*> token = alive_;
  return platform_.post([token, event = std::move(event)] {
    if (auto p = token.lock()) {
      if (*p) (*p)->handle(event);
    }
  });
}

void Browser::onFirstPageShown(std::function<void()> callback) {
  firstPageShown_ = std::move(callback);
  checkFirstPageShown();
}

void Browser::bringToFront() {
  if (current_ && !ended_) platform_.present(current_->id);
}

void Browser::command(std::string_view name, const nlohmann::json& args) {
  if (!current_ || ended_) return;
  execute(name, args);
  finishPass();
}

const Window* Browser::window(platform::WindowId id) const {
  return const_cast<Browser*>(this)->findWindow(id);
}

std::vector<const Window*> Browser::windows() const {
  std::vector<const Window*> out;
  if (current_) out.push_back(current_.get());
  for (const auto& w : parked_) out.push_back(w.get());
  return out;
}

void Browser::startTickThread() {
  if (tickThread_.joinable()) return;
  std::weak_ptr<Browser*> token = alive_;
  tickThread_ = std::thread([this, token] {
    std::unique_lock lock(tickMutex_);
    for (;;) {
      if (tickWake_.wait_for(lock, std::chrono::seconds(1), [this] { return tickStop_; })) return;
      lock.unlock();
      // A failed post means the loop has ended: the thread stops.
      const bool posted = platform_.post([token] {
        if (auto p = token.lock()) {
          if (*p) (*p)->handle(ev::Tick{});
        }
      });
      lock.lock();
      if (!posted) return;
    }
  });
}

void Browser::stopTickThread() {
  {
    std::lock_guard lock(tickMutex_);
    tickStop_ = true;
  }
  tickWake_.notify_all();
  if (tickThread_.joinable()) tickThread_.join();
}

}  // namespace mirevo::host
