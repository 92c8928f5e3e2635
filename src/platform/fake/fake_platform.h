#pragma once
// The in-memory test double of the platform: records every call, keeps the state a real
// engine would report (address, bounds, visibility, zoom, ...), and lets tests fire the
// engine's events through the stored observers. Posted tasks run when the test says so.
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mirevo::platform {

class FakePlatform : public Platform {
 public:
  struct Window {
    WindowSpec spec;
    WindowObserver* observer = nullptr;
    std::string title;
    Size client{1280, 820};
    double scale = 1.0;
    bool maximized = false, minimized = false, fullscreen = false, foreground = false;
    int presented = 0;
    std::optional<Point> position;  // as created, or the fake centre (100, 100)
    std::vector<std::string> calls;  // "beginMove", "beginResize:3", "continueDrag", ...
  };
  struct View {
    ViewSpec spec;
    ViewObserver* observer = nullptr;
    WindowId window = 0;
    std::string url;
    Rect bounds;
    bool visible = false;
    double zoom = 1.0;
    bool muted = false;
    bool devtoolsAllowed = false;
    bool passwordSaving = false;
    int reloads = 0;
    std::vector<std::string> moves;  // "back", "forward", "stop", in order
    std::vector<std::string> loads;    // every loadUrl, in order
    // every showFailurePage: {failed address, document address, page text}, in order
    std::vector<std::array<std::string, 3>> failurePages;
    std::vector<std::string> trusted;  // every trustCertificate address, in order
    std::vector<std::string> scripts;      // every runScript, in order
    std::vector<std::string> pageScripts;  // every runPageScript, in order
    bool devtoolsOpen = false;
    std::optional<Rect> devtoolsBounds;  // where the docked tools show; nothing: hidden
  };

  // --- Platform ---
  bool post(std::function<void()> task) override;
  void run() override;
  void quit() override {
    running_ = false;
    ended_ = true;
  }
  bool prepareEnvironment(const EnvironmentSpec& spec, std::string* error) override;
  void setOriginHandler(OriginHandler* handler) override { originHandler = handler; }
  std::string engineVersion() const override { return engine; }

  WindowId createWindow(const WindowSpec& spec, WindowObserver* observer) override;
  void destroyWindow(WindowId) override;
  void setWindowTitle(WindowId, std::string_view title) override;
  Size clientSize(WindowId) const override;
  double scaleFactor(WindowId) const override;
  bool isMaximized(WindowId) const override;
  bool isMinimized(WindowId) const override;
  bool isForeground(WindowId) const override;
  void minimize(WindowId) override;
  void toggleMaximize(WindowId) override;
  void setFullscreen(WindowId, bool on) override;
  void present(WindowId) override;
  void beginMove(WindowId) override;
  void beginResize(WindowId, ResizeEdge edge) override;
  void continueDrag(WindowId) override;
  std::optional<Point> pointer() const override { return pointerPos; }
  std::optional<Point> windowPosition(WindowId id) const override;

  ViewId createView(const ViewSpec& spec, ViewObserver* observer, std::string* error) override;
  void destroyView(ViewId) override;
  bool moveView(ViewId, WindowId to) override;
  void setBounds(ViewId, Rect bounds) override;
  void setVisible(ViewId, bool visible) override;
  void focus(ViewId id) override { focusedView = id; }
  void loadUrl(ViewId, std::string_view url) override;
  void showFailurePage(ViewId, std::string_view html, std::string_view failedUrl, std::string_view documentUrl) override;
  void trustCertificate(ViewId, std::string_view url) override;
  void reload(ViewId) override;
  void goBack(ViewId) override;
  void goForward(ViewId) override;
  void stopLoading(ViewId) override;
  void runScript(ViewId, std::string_view script, ScriptCompletion done) override;
  void runPageScript(ViewId, std::string_view script, std::uint64_t frame = 0) override;
  void runPageScriptInAllFrames(ViewId, std::string_view script) override;
  void setUserStyleSheets(ViewId id, const std::vector<std::string>& sheets) override {
    if (auto* v = view(id)) v->spec.userStyleSheets = sheets;
  }
  std::string currentUrl(ViewId) const override;
  void setZoom(ViewId, double factor) override;
  void setMuted(ViewId, bool muted) override;
  void setDevtoolsAllowed(ViewId, bool allowed) override;
  void setPasswordSaving(ViewId, bool on) override;
  void resolveNavigation(NavigationId id, bool allow) override { resolvedNavigations.emplace_back(id, allow); }
  void setTrackingPrevention(bool strict) override { trackingStrict = strict; }
  void clearBrowsingData(std::function<void(bool)> done) override {
    ++dataClears;
    post([done = std::move(done), ok = clearSucceeds] { if (done) done(ok); });
  }
  void setResponseSink(ResponseSink* sink) override { responseSink = sink; }
  void watchResponses(ViewId id) override;
  void publishState(std::string_view name, std::string_view json) override {
    published[std::string(name)] = std::string(json);
  }
  void snapshotWindow(WindowId id, std::function<void(std::optional<std::string>)> done) override {
    std::optional<std::string> png;
    if (window(id)) png = std::string("\x89PNG fake");
    post([done = std::move(done), png] { done(png); });
  }

  // --- The card window and alert sounds ---
  WindowId createCardWindow(const std::string& title, Size size) override;
  std::optional<Rect> primaryWorkArea() const override { return workArea; }
  void showCard(WindowId id, Size size, std::optional<Point> at) override;
  void hideCard(WindowId id) override;
  bool playSound(const std::string& path, std::function<void()> failed) override;
  void stopSound() override {
    ++soundStops;
    soundFailed = nullptr;
  }

  // --- Permission and download questions, developer tools ---
  void resolvePermission(PermissionId id, bool allow) override { resolvedPermissions.emplace_back(id, allow); }
  void setDownloadObserver(DownloadObserver* observer) override { downloadObserver = observer; }
  void resolveDownload(DownloadId id, std::optional<std::string> path) override {
    resolvedDownloads.emplace_back(id, std::move(path));
  }
  void cancelDownload(DownloadId id) override { cancelledDownloads.push_back(id); }
  std::string downloadFolder() const override { return downloadDir; }
  // Opening reports the tools open on the next pass, as the engine does once they attached.
  void openDevtools(ViewId id) override;
  void closeDevtools(ViewId id) override;
  bool devtoolsOpen(ViewId id) const override;
  void placeDevtools(ViewId id, std::optional<Rect> bounds) override;

  // A page of `view` asks for `names`; the request gets the next permission id.
  PermissionVerdict requestPermission(ViewId view, std::vector<std::string> names, std::string url);
  // The user closes the view's tools with their own close button.
  void userClosesDevtools(ViewId view);
  std::vector<std::pair<PermissionId, bool>> resolvedPermissions;
  PermissionId lastPermission = 0;
  DownloadObserver* downloadObserver = nullptr;
  std::vector<std::pair<DownloadId, std::optional<std::string>>> resolvedDownloads;
  std::vector<DownloadId> cancelledDownloads;
  std::string downloadDir = "/tmp/mirevo-fake-downloads";

  // --- Test controls ---
  // Runs posted tasks until none is left (tasks may post more). Returns how many ran.
  int runPending();
  Window* window(WindowId id);
  View* view(ViewId id);
  const std::map<WindowId, Window>& windows() const { return windows_; }
  const std::map<ViewId, View>& views() const { return views_; }
  // Views of a window in creation order.
  std::vector<ViewId> viewsOf(WindowId id) const;
  // Simulates a resize by the user: sets the client size and notifies the observer.
  void resize(WindowId id, Size client);

  // Hands a response of a watched view to the sink as the engine would, and its body
  // (nothing: the body could not be read) when the sink asks for it. False when the view is
  // not watched, there is no sink, or the sink did not want the body.
  bool deliverResponse(ViewId id, const imgcache::ResponseHead& head, std::optional<std::string> body = {});

  // Card windows as the host last placed them.
  struct Card {
    std::string title;
    Size size;
    std::optional<Point> at;  // the last position asked for
    bool shown = false;
    int shows = 0;
  };
  std::map<WindowId, Card> cards;
  std::optional<Rect> workArea = Rect{0, 0, 1920, 1050};
  bool cardWindowsFail = false;
  // Alert sounds: every path played, in order; stops; the failure report of the playing
  // file (a test calls it to say the file was no sound); whether playing starts.
  std::vector<std::string> soundPlays;
  int soundStops = 0;
  std::function<void()> soundFailed;
  bool soundStarts = true;

  // Failure injection: the next `n` createView calls fail with `failText`.
  int failNextViews = 0;
  std::string failText = "engine unavailable";
  // Answers for runScript completions: script prefix -> JSON result.
  std::map<std::string, std::string> scriptResults;

  OriginHandler* originHandler = nullptr;
  std::optional<EnvironmentSpec> environment;
  std::string engine = "2.50-fake";
  std::optional<Point> pointerPos;
  bool trackingStrict = true;
  int dataClears = 0;
  bool clearSucceeds = true;
  ViewId focusedView = 0;
  std::vector<std::pair<NavigationId, bool>> resolvedNavigations;
  std::map<std::string, std::string> published;
  ResponseSink* responseSink = nullptr;
  std::set<ViewId> watched;  // views whose responses reach the sink

 private:
  std::deque<std::function<void()>> tasks_;
  std::map<WindowId, Window> windows_;
  std::map<ViewId, View> views_;
  std::uint64_t nextWindow_ = 1, nextView_ = 1;
  std::mutex tasksMutex_;
  bool running_ = false;
  std::atomic<bool> ended_{false};
};

}  // namespace mirevo::platform
