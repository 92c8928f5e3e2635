#pragma once
// The browser's state machine on the platform interface: windows, tabs and their layout, the
// event loop's user events and once-a-second tick, the state snapshot pushed to the chrome,
// and the command dispatcher behind the chrome, the keyboard shortcuts and the internal
// pages. Everything here runs on the main thread; post() is the one door for other threads.
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/adblock/ad_rules.h"
#include "core/alerts/alert.h"
#include "core/filter/filter_state.h"
#include "core/inject/page_script.h"
#include "core/protect/https_upgrade.h"
#include "core/pin/pin_lock.h"
#include "core/settings/settings_store.h"
#include "core/settings/stats.h"
#include "core/stores/bookmarks.h"
#include "core/stores/history.h"
#include "core/url/url.h"
#include "host/ai_relay.h"
#include "host/detector_download.h"
#include "host/devtools_dock.h"
#include "host/alert_schedule.h"
#include "host/events.h"
#include "host/family_dns.h"
#include "host/icon_cache.h"
#include "host/image_routes.h"
#include "host/guard_sheet.h"
#include "host/load_failures.h"
#include "host/notify_window.h"
#include "host/questions.h"
#include "host/records.h"
#include "host/update_check.h"
#include "platform/platform.h"

namespace mirevo::host {

// Milliseconds since 1970-01-01 UTC.
using Clock = std::function<double()>;
double systemNow();

inline constexpr std::string_view kVersion = "0.1.0";

struct Options {
  std::filesystem::path dataDir;
  // The command line's address list, in order (at most 20, resolved like address-bar input).
  std::vector<std::string> addresses;
  // The settings loaded by the program; nothing = read `settings.json` from dataDir.
  std::optional<settings::SettingsStore> settings;
  std::string secureDnsState;  // "on", "fallback", ... (getInfo)
  bool proxyUsable = false;    // the proxy setting holds a usable address (getInfo)
  std::string engineVersion;   // "" = ask the platform
  bool extensionsEnabled = false;  // the extensions flag of this run
  // Nothing may be written to the data folder: no session, history, statistics, settings,
  // bookmark or inbox change reaches the disk.
  bool readOnly = false;
  // What every tab is given before its first document starts (none in unit tests).
  inject::TabScripts scripts;
  Clock clock;                          // default: the system clock
  alerts::AlertSink* alerts = nullptr;  // default: kept in alertLog()
  // Starts the program again with "--relaunched" (called after the save on exit).
  std::function<void()> relaunch;
  // Ends the program after the save on exit (the last window closed, "exit", relaunch).
  // Default: the platform's event loop is asked to quit.
  std::function<void()> exit;
  // Called after every effective settings change with the new record and the changed keys,
  // so that state derived from the settings (the filter state published to the web
  // processes) follows at once.
  std::function<void(const settings::Record&, const std::vector<std::string>&)> settingsChanged;
  bool tickThread = true;  // tests drive the tick by hand
  // Build the hidden view that judges pictures (tests of other features may leave it out;
  // picture checks then wait, as they do while the view loads).
  bool aiView = true;
  // Where other browsers' bookmark files are looked for; empty = the user's config folder.
  std::filesystem::path importConfigHome;
  // The proxy the engine uses (scheme://host[:port], "" for none); site-icon downloads go
  // through it too.
  std::string proxyUrl;
  // Site-icon downloads; empty = libcurl (tests give their own).
  imgcache::IconFetch iconFetch;
};

class Browser {
 public:
  Browser(platform::Platform& platform, const url::Parser& parser, Options options);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Start-up: the main window with its chrome, the stores and the lock state, the first tabs
  // (command line, else the saved session, else the new tab page) and the tick thread.
  // Throws std::runtime_error when the chrome web view cannot be created.
  void start();

  // Hands an event to the main thread; any thread may call it. False once the loop ended.
  bool post(UserEvent event);

  // One pass of the loop for a user event (main thread).
  void handle(const UserEvent& event);

  // Called once, when the first window's active tab has finished loading and the start-up
  // overlay is gone (the headless screenshot waits for this).
  void onFirstPageShown(std::function<void()> callback);

  // Raises a desktop notification (main thread).
  void raiseAlert(const alerts::Alert& alert) { raise(alert); }

  // Restores the current window if minimised and brings it to the front (a second launch
  // without addresses asks for this).
  void bringToFront();

  // Runs a chrome command as if the current window's chrome had sent it (main thread).
  void command(std::string_view name, const nlohmann::json& args);

  // The internal origin's site-icon and image-proxy routes, for the origin server. They
  // live as long as the browser.
  origin::NetworkRoutes& networkRoutes() { return *images_; }

  // --- Read access for the program and for tests ---
  const Window* current() const { return current_.get(); }
  const Window* window(platform::WindowId id) const;
  std::vector<const Window*> windows() const;  // current first, then the parked ones in order
  std::size_t windowCount() const { return current_ ? parked_.size() + 1 : 0; }
  const settings::SettingsStore& settings() const { return *settings_; }
  const settings::StatsStore& stats() const { return *stats_; }
  const stores::BookmarkStore& bookmarks() const { return *bookmarks_; }
  const stores::HistoryStore& history() const { return *history_; }
  const pin::PinLock& pinLock() const { return *pin_; }
  const alerts::AlertLog& alertLog() const { return alertLog_; }
  const NotifyWindow& notifyWindow() const { return *notify_; }
  const AlertSchedule& alertSchedule() const { return *alertSchedule_; }
  std::uint64_t ticks() const { return ticks_; }
  double dockHeight() const { return dock_->height(); }
  const Questions& questions() const { return *questions_; }
  // Seconds of screen time counted today for a site of the `siteLimits` setting.
  double siteUsage(const std::string& site) const;
  bool ended() const { return ended_; }
  // The snapshot the chrome of `w` would receive now.
  nlohmann::ordered_json snapshot(const Window& w) const;

 private:
  class WindowEvents;
  class ViewEvents;
  class ChromeEvents;
  using Handler = void (Browser::*)(const nlohmann::json&);
  using PageHandler = nlohmann::json (Browser::*)(TabId, const nlohmann::json&);
  static const std::unordered_map<std::string_view, Handler>& commandTable();
  static const std::unordered_map<std::string_view, PageHandler>& pageTable();

  platform::WindowObserver* windowObserver();
  platform::ViewObserver* tabObserver();
  platform::ViewObserver* chromeObserver();
  double now() const { return clock_(); }
  Window& cur() { return *current_; }
  alerts::AlertSink& alerts() { return *notify_; }
  bool mayWrite() const { return !options_.readOnly; }

  // --- Windows (host_windows.cpp) ---
  platform::WindowId createBrowserWindow(const platform::WindowSpec& spec, bool first);
  bool makeCurrent(platform::WindowId id);
  Window* findWindow(platform::WindowId id);
  Window* windowOfTab(TabId id);
  void openQueuedWindow(const OpenWindowRequest& request);
  bool closeWindow(platform::WindowId id);  // true: the last window closed, the loop must end
  void updateTitle(Window& w);
  void layout(Window& w);
  void applyVisibility(Window& w);
  void markDirty() { if (current_) current_->dirty = true; }
  void saveOnExit();
  void saveSessionAndHistory();
  void endLoop();

  // --- Protection state shared with the web processes (web_protection.cpp) ---
  void publishRules();
  void settingsChangedForProtection();
  void publishDnsBlocked();
  void onNavigationLoadReport(TabId tab, const nlohmann::json& body);
  // The page host of a tab whose top document failed to load, turned into the question
  // about plain HTTP when the failure followed an HTTPS upgrade.
  // After a failed load of `failedUrl`: asks about plain HTTP when an HTTPS upgrade of its
  // host just happened (true), otherwise leaves the failure to the failure page.
  bool checkFailedUpgrade(TabId tab, const std::string& failedUrl);

  // --- Tabs (host_tabs.cpp) ---
  TabId openTab(const std::string& address, bool activate, bool isPrivate);
  void activate(TabId id);
  void closeTab(TabId id);
  void normalise();
  // Loads `address` in a tab once the navigation check has passed it (see screenedAddress).
  void loadInTab(Tab& tab, const std::string& address);
  // What a tab should load for `address`: the address itself, its rewrite, or the blocked
  // page or a question. The engine opens connections to a site as soon as it is asked to
  // load it, before any request of it can be refused, so a refused site is never handed to
  // the engine at all. Blocks are counted and alerted here.
  std::string screenedAddress(const std::string& address);
  // Counts and alerts a blocked navigation; returns the address of its blocked page.
  std::string blockedPage(const std::string& url, std::string_view category);
  void applyMute(const Window& w, const Tab& tab);
  void setTabUrl(Tab& tab, const std::string& address);
  std::string liveUrl(const Tab& tab) const;
  TabId argTab(const nlohmann::json& args, const char* key = "id") const;

  // --- Tab strip and groups (host_tabstrip.cpp) ---
  void cmdTabPin(const nlohmann::json& args);
  void cmdTabMute(const nlohmann::json& args);
  void cmdTabMove(const nlohmann::json& args);
  void cmdTabDuplicate(const nlohmann::json& args);
  void cmdTabCloseOthers(const nlohmann::json& args);
  void cmdTabCloseRight(const nlohmann::json& args);
  void cmdTabGroup(const nlohmann::json& args);
  void cmdGroupSet(const nlohmann::json& args);
  void cmdGroupUngroup(const nlohmann::json& args);
  void cmdGroupClose(const nlohmann::json& args);

  // --- Event loop (host_loop.cpp, host_tick.cpp) ---
  void dispatchEvent(const UserEvent& event);
  void finishPass();
  void pushDirty();
  void pushSnapshot(Window& w);
  void trace(const UserEvent& event);
  // One handler per event kind (host_loop.cpp, page_messages.cpp, host_tick.cpp).
  void on(const ev::ShellIpc& e);
  void on(const ev::TabIpc& e);
  void on(const ev::AiIpc& e);
  void on(const ev::Title& e);
  void on(const ev::PageLoad& e);
  void on(const ev::Blocked& e);
  void on(const ev::Load& e);
  void on(const ev::NewWindow& e);
  void on(const ev::AdBlocked& e);
  void on(const ev::NotifyIpc& e);
  void on(const ev::FindResult& e);
  void on(const ev::ModelProgress& e);
  void on(const ev::Fullscreen& e);
  void on(const ev::NavStart& e);
  void on(const ev::DnsResult& e);
  void on(const ev::DnsBlocked& e);
  void on(const ev::Update& e);
  void on(const ev::PermAsk& e);
  void on(const ev::DownloadAsk& e);
  void on(const ev::FakeSite& e);
  void on(const ev::Stat& e);
  void on(const ev::NavFailed& e);
  void on(const ev::DevtoolsFound& e);
  void on(const ev::UpdateChecked& e);
  void on(const ev::Extensions& e);
  void on(const ev::ExtChanged& e);
  void on(const ev::Tick& e);
  void readInbox();
  void hiddenPictureAlerts(Window& w);
  void checkFirstPageShown();
  void count(std::string_view counter, std::uint64_t amount = 1);
  void startTickThread();
  void stopTickThread();

  // --- Commands (commands*.cpp) ---
  void execute(std::string_view name, const nlohmann::json& args);
  void runInChrome(const std::string& script);
  void runInActive(const std::string& script);
  void applySettingsPatch(const nlohmann::json& patch);
  void openPage(std::string_view pageUrl);
  void queueWindow(OpenWindowRequest request);
  void setZoom(double zoom);
  void raise(alerts::Alert alert);

  void cmdNavigate(const nlohmann::json& args);
  void cmdNewTab(const nlohmann::json& args);
  void cmdPrivateTab(const nlohmann::json& args);
  void cmdDuplicate(const nlohmann::json& args);
  void cmdReopenTab(const nlohmann::json& args);
  void cmdCloseTab(const nlohmann::json& args);
  void cmdActivate(const nlohmann::json& args);
  void cmdNextTab(const nlohmann::json& args);
  void cmdPrevTab(const nlohmann::json& args);
  void cmdTabDigit(std::string_view name);
  void cmdBack(const nlohmann::json& args);
  void cmdForward(const nlohmann::json& args);
  void cmdStop(const nlohmann::json& args);
  void cmdReload(const nlohmann::json& args);
  void cmdHome(const nlohmann::json& args);
  void cmdNewWindow(const nlohmann::json& args);
  void cmdTabToWindow(const nlohmann::json& args);
  void cmdSettingsPage(const nlohmann::json& args);
  void cmdHistoryPage(const nlohmann::json& args);
  void cmdBookmarksPage(const nlohmann::json& args);
  void cmdAboutPage(const nlohmann::json& args);
  void cmdReportPage(const nlohmann::json& args);
  void cmdQuranPage(const nlohmann::json& args);

  void cmdShellReady(const nlohmann::json& args);
  void cmdFind(const nlohmann::json& args);
  void cmdFindText(const nlohmann::json& args);
  void cmdPalette(const nlohmann::json& args);
  void cmdOverlay(const nlohmann::json& args);
  void cmdFocusAddress(const nlohmann::json& args);
  void cmdFocusContent(const nlohmann::json& args);
  void cmdTabSearch(const nlohmann::json& args);
  void cmdShield(const nlohmann::json& args);
  void cmdDrawer(const nlohmann::json& args);
  void cmdSuggest(const nlohmann::json& args);
  void cmdSuggestOpen(const nlohmann::json& args);
  void cmdInfobarH(const nlohmann::json& args);
  void cmdInfobarAnswer(const nlohmann::json& args);
  void cmdFullscreen(const nlohmann::json& args);
  void cmdZoomIn(const nlohmann::json& args);
  void cmdZoomOut(const nlohmann::json& args);
  void cmdZoomReset(const nlohmann::json& args);
  void cmdPrint(const nlohmann::json& args);
  void cmdReader(const nlohmann::json& args);
  void cmdDownloads(const nlohmann::json& args);
  void cmdDevtools(const nlohmann::json& args);
  void cmdDevtoolsClose(const nlohmann::json& args);
  void cmdDevtoolsResize(const nlohmann::json& args);
  void cmdWin(const nlohmann::json& args);
  void cmdKey(const nlohmann::json& args);

  void cmdBookmark(const nlohmann::json& args);
  void cmdBmOpen(const nlohmann::json& args);
  void cmdBmEdit(const nlohmann::json& args);
  void cmdBmRemove(const nlohmann::json& args);
  void cmdBmAddAll(const nlohmann::json& args);
  void cmdBmImport(const nlohmann::json& args);
  void cmdBookmarksBar(const nlohmann::json& args);

  void cmdSetSettings(const nlohmann::json& args);
  void cmdAllowSite(const nlohmann::json& args);
  void cmdAdSite(const nlohmann::json& args);
  void cmdRevealPage(const nlohmann::json& args);
  void cmdWordBlocked(const nlohmann::json& args);
  void cmdResetStats(const nlohmann::json& args);
  void cmdClearData(const nlohmann::json& args);
  void cmdClearBrowsingData(const nlohmann::json& args);
  void cmdForgetHistory(const nlohmann::json& args);
  void cmdExtAdd(const nlohmann::json& args);
  void cmdExtChange(const nlohmann::json& args);
  void cmdTrustCertificate(const nlohmann::json& args);
  void cmdPrayerAlert(const nlohmann::json& args);
  void cmdSetBreaks(const nlohmann::json& args);
  void cmdSkipBreak(const nlohmann::json& args);
  void cmdUnlock(const nlohmann::json& args);
  void cmdCancelPin(const nlohmann::json& args);
  void reapplyDevtoolsPermission();

  // --- Site icons (host_icons.cpp) ---
  // Whether the protection refuses an icon download from `address` (main thread).
  bool iconRefused(const std::string& address) const;
  // A site's icon reached the cache: tabs of the site show it.
  void iconStored(const std::string& host);

  // --- Desktop cards, prayer alerts and breaks (host_alerts.cpp) ---
  void openAlertAction(const std::string& action);
  std::string activeSite(const Window& w) const;
  // Decides the break of `w` and applies a change: tabs hidden and muted, the chrome told.
  void evaluateBreak(Window& w);
  void sendBreak(Window& w);
  void breaksOnTick(double elapsed);

  // --- Page messages (page_messages.cpp) ---
  // Answers a page message in the world it came from (`ours`: the browser's page scripts),
  // in the frame it came from (0: the top document).
  void replyToTab(TabId tab, const nlohmann::json& id, const nlohmann::json& result, bool ours,
                  std::uint64_t frame = 0);
  // Hands a host event to a tab's page: the browser's own pages get it in their own world,
  // web pages in the world of the browser's page scripts, in every frame.
  void sendPageEvent(const Tab& tab, const nlohmann::json& event);
  // Sends the settings pages the extension list with a note (extensions.cpp).
  void listExtensions(const std::string& note);
  // The settings as the tab's page may see them.
  nlohmann::json pageView(const Tab& tab) const;
  // Tells every page that sees one of the changed keys its new settings view.
  void sendSettingsToPages(const std::vector<std::string>& changed);
  // Notes whether the PIN lock holds now; a change reaches the pages (reveal) and the
  // developer tools.
  void setLocked(bool locked);
  void onPictureStats(Tab& tab, const nlohmann::json& ext);
  void halalNote(const Tab& tab, const nlohmann::json& words);
  nlohmann::json pageGetSettings(TabId, const nlohmann::json&);
  nlohmann::json pageSetSettings(TabId, const nlohmann::json&);
  nlohmann::json pageGetStats(TabId, const nlohmann::json&);
  nlohmann::json pageResetStats(TabId, const nlohmann::json&);
  nlohmann::json pageGetInfo(TabId, const nlohmann::json&);
  nlohmann::json pageLockStatus(TabId, const nlohmann::json&);
  nlohmann::json pageSetPin(TabId, const nlohmann::json&);
  nlohmann::json pageGetHistory(TabId, const nlohmann::json&);
  nlohmann::json pageForgetHistory(TabId, const nlohmann::json&);
  nlohmann::json pageGetBookmarks(TabId, const nlohmann::json&);
  nlohmann::json pageRemoveBookmark(TabId, const nlohmann::json&);
  nlohmann::json pageImportBookmarks(TabId, const nlohmann::json&);
  nlohmann::json pageClearBrowsingData(TabId, const nlohmann::json&);
  nlohmann::json pageExtList(TabId, const nlohmann::json&);
  nlohmann::json pageExtAdd(TabId, const nlohmann::json&);
  nlohmann::json pageExtChange(TabId, const nlohmann::json&);
  nlohmann::json pageTestAdhan(TabId, const nlohmann::json&);
  nlohmann::json pageStopAdhan(TabId, const nlohmann::json&);
  nlohmann::json pageGetUsage(TabId, const nlohmann::json&);
  nlohmann::json pageCheckUpdate(TabId, const nlohmann::json&);
  nlohmann::json pageModelStatus(TabId, const nlohmann::json&);
  nlohmann::json pagePrewarm(TabId, const nlohmann::json&);
  nlohmann::json pageAllowInsecure(TabId, const nlohmann::json&);
  nlohmann::json pageRetryLoad(TabId, const nlohmann::json&);
  nlohmann::json pageTrustCertificate(TabId, const nlohmann::json&);
  void relaunch();

  // --- On-device AI: the picture-check relay, the detector download, the update check
  // (ai_wiring.cpp) ---
  void makeAiComponents();
  void startAiView();
  void startBackgroundJobs();
  void pushAiFigures(bool force);
  void sendPreload();
  void aiSettingsChanged(bool detectorsChanged);
  void aiChromeReloaded();
  // A tab navigated (`closed` false) or closed: its picture checks are forgotten.
  void forgetPictureChecks(TabId tab, bool closed);
  void aiHousekeeping();
  void relayPictureCheck(TabId tab, std::uint64_t frame, const nlohmann::json& message, const nlohmann::json& check);
  static std::string modelProgressScript(const nlohmann::json& record);

  platform::Platform& platform_;
  const url::Parser& parser_;
  Options options_;
  Clock clock_;
  alerts::AlertLog alertLog_;
  alerts::AlertSink* alerts_;  // where every raised alert is also kept (tests, the log)
  std::unique_ptr<NotifyWindow> notify_;
  std::unique_ptr<AlertSchedule> alertSchedule_;
  std::string engine_;

  std::unique_ptr<settings::SettingsStore> settings_;
  filter::FilterState filter_;
  std::shared_ptr<const adblock::AdRules> adRules_;
  protect::HttpsUpgrades upgrades_;
  std::unique_ptr<settings::StatsStore> stats_;
  std::unique_ptr<stores::BookmarkStore> bookmarks_;
  std::unique_ptr<stores::HistoryStore> history_;
  std::unique_ptr<pin::PinLock> pin_;
  std::unique_ptr<IconCache> icons_;
  std::unique_ptr<ImageRoutes> images_;  // the picture copies and the image proxy; uses icons_
  // Permission and download questions, and the developer tools dock.
  std::unique_ptr<Questions> questions_;
  std::unique_ptr<DevtoolsDock> dock_;
  std::unique_ptr<LoadFailures> failures_;
  std::unique_ptr<GuardSheet> guard_;

  std::unique_ptr<WindowEvents> windowEvents_;
  std::unique_ptr<ViewEvents> viewEvents_;
  std::unique_ptr<ChromeEvents> chromeEvents_;

  std::unique_ptr<Window> current_;
  std::vector<std::unique_ptr<Window>> parked_;
  platform::WindowId focused_ = 0;
  platform::WindowId firstWindow_ = 0;
  std::unordered_map<platform::ViewId, TabId> viewTabs_;
  std::unordered_map<platform::ViewId, platform::WindowId> chromeViews_;
  std::deque<OpenWindowRequest> windowQueue_;
  platform::WindowId pendingClose_ = 0;

  TabId tabCounter_ = 0;
  GroupId groupCounter_ = 0;
  std::uint64_t ticks_ = 0;
  double lastTick_ = 0;
  nlohmann::json statsMarked_;  // the counters when the tick last marked the chrome dirty
  nlohmann::json startupSettings_;  // the start-only settings as this run read them
  bool lockedNow_ = false;
  bool ended_ = false;
  int commandDepth_ = 0;
  std::function<void()> firstPageShown_;

  // The weak token lets posted tasks outlive the browser safely: a task whose browser is
  // gone does nothing.
  std::shared_ptr<Browser*> alive_;
  std::thread tickThread_;
  std::mutex tickMutex_;
  std::condition_variable tickWake_;
  bool tickStop_ = false;

  // Last, so that their threads are stopped before anything they post through is gone.
  std::unique_ptr<AiRelay> ai_;
  std::unique_ptr<DetectorDownload> detector_;
  std::unique_ptr<UpdateCheck> updates_;
  // Its lookup threads post through this browser too.
  std::unique_ptr<FamilyDns> familyDns_;
};

}  // namespace mirevo::host
