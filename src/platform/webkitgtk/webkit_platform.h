#pragma once
// The real platform: GTK 3 windows holding WebKitGTK web views.
//
// Each browser window is an undecorated GtkWindow whose only child is a GtkLayout; the
// chrome view and the tab views are children of that layout at the bounds the host gives
// (later children draw above earlier ones, so tab views lie over the chrome's stage).
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitPermissionRequest WebKitPermissionRequest;
typedef struct _WebKitDownload WebKitDownload;

namespace mirevo::platform {

class WebKitPlatform final : public Platform {
 public:
  WebKitPlatform();
  ~WebKitPlatform() override;

  bool post(std::function<void()> task) override;
  void run() override;
  void quit() override;

  bool prepareEnvironment(const EnvironmentSpec& spec, std::string* error) override;
  void setOriginHandler(OriginHandler* handler) override { originHandler_ = handler; }
  OriginHandler* originHandler() const { return originHandler_; }
  std::string engineVersion() const override;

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
  std::optional<Point> pointer() const override;
  std::optional<Point> windowPosition(WindowId) const override;

  ViewId createView(const ViewSpec& spec, ViewObserver* observer, std::string* error) override;
  void destroyView(ViewId) override;
  bool moveView(ViewId, WindowId to) override;
  void setBounds(ViewId, Rect bounds) override;
  void setVisible(ViewId, bool visible) override;
  void focus(ViewId) override;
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
  void setUserStyleSheets(ViewId, const std::vector<std::string>& sheets) override;
  std::string currentUrl(ViewId) const override;
  void setZoom(ViewId, double factor) override;
  void setMuted(ViewId, bool muted) override;
  void setDevtoolsAllowed(ViewId, bool allowed) override;
  void setPasswordSaving(ViewId, bool on) override;
  void resolveNavigation(NavigationId, bool allow) override;
  void setTrackingPrevention(bool strict) override;
  void clearBrowsingData(std::function<void(bool)> done) override;
  // Picture copies (webkit_responses.cpp).
  void setResponseSink(ResponseSink* sink) override { responseSink_ = sink; }
  void watchResponses(ViewId) override;
  ResponseSink* responseSink() const { return responseSink_; }
  void publishState(std::string_view name, std::string_view json) override;
  void snapshotWindow(WindowId, std::function<void(std::optional<std::string>)> done) override;

  // The card window (webkit_notify_window.cpp) and alert sounds (webkit_sound.cpp).
  WindowId createCardWindow(const std::string& title, Size size) override;
  std::optional<Rect> primaryWorkArea() const override;
  void showCard(WindowId, Size size, std::optional<Point> at) override;
  void hideCard(WindowId) override;
  bool playSound(const std::string& path, std::function<void()> failed) override;
  void stopSound() override;

  // Permission requests held open and downloads (webkit_permissions.cpp, webkit_downloads.cpp)
  // and the docked developer tools (webkit_inspector.cpp).
  void resolvePermission(PermissionId id, bool allow) override;
  void setDownloadObserver(DownloadObserver* observer) override { downloadObserver_ = observer; }
  void resolveDownload(DownloadId id, std::optional<std::string> path) override;
  void cancelDownload(DownloadId id) override;
  std::string downloadFolder() const override;
  void openDevtools(ViewId view) override;
  void closeDevtools(ViewId view) override;
  bool devtoolsOpen(ViewId view) const override;
  void placeDevtools(ViewId view, std::optional<Rect> bounds) override;
  // Where downloads go instead of the user's download folder ("" = that folder again).
  void setDownloadFolder(std::string folder) { downloadFolder_ = std::move(folder); }
  // The toolkit widget of a view's docked developer tools, or null (engine tests look at it).
  GtkWidget* devtoolsWidget(ViewId view);

  // The toolkit widget of a view (engine tests drive it with real input events).
  GtkWidget* widget(ViewId id);

  // Pages that are allowed to know the location get this position instead of asking the
  // system's location service (a computer without one, and engine tests).
  void useFixedLocation(double latitude, double longitude);

  // The program icon (PNG files of several sizes) for every window created later.
  void setIcons(std::vector<std::string> pngs) { icons_ = std::move(pngs); }

  // Internal: signal handlers reach the platform through these.
  struct WindowRec;
  struct ViewRec;
  ViewRec* viewRec(ViewId id);
  WindowRec* windowRec(WindowId id);
  ViewId viewIdOf(WebKitWebView* view) const;
  NavigationId newNavigationId() { return nextNavigation_++; }
  void holdNavigation(NavigationId id, WebKitPolicyDecision* decision);
  void handleSchemeRequest(WebKitURISchemeRequest* request);
  std::map<std::string, std::string>& publishedState() { return published_; }
  PermissionId newPermissionId() { return nextPermission_++; }
  void holdPermission(PermissionId id, WebKitPermissionRequest* request, ViewId view);
  // Location use of pages, as the engine's location requests show it (webkit_location.cpp).
  void locationAllowed(ViewRec* rec);
  void locationPageGone(ViewRec* rec);
  bool locationStarted(void* manager);
  void locationStopped();
  DownloadObserver* downloadObserver() const { return downloadObserver_; }
  // Downloads and location requests of the shared context are watched from the first view on.
  void watchContext();
  void downloadStarted(WebKitDownload* download);
  void downloadGone(DownloadId id);
  WebKitDownload* downloadOf(DownloadId id) const;

 private:
  void applyIcons(GtkWidget* window);
  // The hidden view that judges pictures, in an offscreen window of its own (webkit_ai_view.cpp).
  ViewId createAiView(const ViewSpec& spec, ViewObserver* observer, std::string* error);

  std::atomic<bool> ended_{false};
  bool running_ = false;
  OriginHandler* originHandler_ = nullptr;
  ResponseSink* responseSink_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<WindowId, std::unique_ptr<WindowRec>> windows_;
  std::map<ViewId, std::unique_ptr<ViewRec>> views_;
  std::map<NavigationId, WebKitPolicyDecision*> heldNavigations_;
  struct HeldPermission {
    WebKitPermissionRequest* request = nullptr;
    ViewId view = 0;
  };
  std::map<PermissionId, HeldPermission> heldPermissions_;
  void showLocationUse(bool on);
  bool locationRunning_ = false;
  unsigned locationRelease_ = 0;  // the timer that takes the location dot off after a use
  bool hasFixedLocation_ = false;
  double fixedLatitude_ = 0, fixedLongitude_ = 0;
  std::map<DownloadId, WebKitDownload*> downloads_;
  DownloadObserver* downloadObserver_ = nullptr;
  PermissionId nextPermission_ = 1;
  DownloadId nextDownload_ = 1;
  bool contextWatched_ = false;
  std::string downloadFolder_;
  std::map<std::string, std::string> published_;
  std::vector<std::string> icons_;
  std::uint64_t nextWindow_ = 1, nextView_ = 1, nextNavigation_ = 1;
};

}  // namespace mirevo::platform
