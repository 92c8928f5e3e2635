#pragma once
// The one interface between the browser and its web engine and window system.
//
// The host (src/host) drives windows and web views only through this interface; the real
// implementation (src/platform/webkitgtk) maps it onto GTK 3 + WebKitGTK, and the test
// double (src/platform/fake) records calls and lets tests fire engine events. No engine or
// toolkit type ever crosses this header.
//
// Threading: every member is called on the main thread, except post(), which any thread
// may call. Observers are called on the main thread, between passes of the event loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/imgcache/response_sink.h"
#include "core/origin/origin_types.h"

namespace mirevo::platform {

using WindowId = std::uint64_t;  // 0 = none
using ViewId = std::uint64_t;    // 0 = none
using NavigationId = std::uint64_t;

struct Point {
  double x = 0, y = 0;
};
struct Size {
  double w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------------------------------
// Windows

struct WindowSpec {
  std::string title = "Mirevo";
  Size size{1280, 820};     // inner size, logical pixels
  Size minSize{520, 360};   // inner size, logical pixels
  // Top-left corner in screen coordinates (logical pixels). Without one the window is
  // centred in the work area of the monitor under the pointer.
  std::optional<Point> position;
  bool frameless = true;    // the chrome page draws title bar and frame itself
};

// Edges for a system resize, numbered as the chrome names them.
enum class ResizeEdge { West = 1, East, North, NorthWest, NorthEast, South, SouthWest, SouthEast };

class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  virtual void onWindowResized(WindowId) {}
  virtual void onWindowScaleChanged(WindowId) {}
  virtual void onWindowCloseRequested(WindowId) {}
  virtual void onWindowFocused(WindowId) {}
  // Maximised, minimised or fullscreen state changed.
  virtual void onWindowStateChanged(WindowId) {}
};

// ---------------------------------------------------------------------------------------
// Web views

enum class ViewRole { Chrome, Tab, Ai, Notify };

struct ViewSpec {
  ViewRole role = ViewRole::Tab;
  WindowId window = 0;
  std::string url;
  Rect bounds;
  bool visible = true;
  bool privateMode = false;     // nothing of the page is kept after the view closes
  bool devtoolsAllowed = false;
  bool passwordSaving = false;
  // Scripts run at document start in every frame of every page of this view, in the
  // browser's own script world: they see the page's document, but the page's scripts cannot
  // see them, call them or change what they see of JavaScript.
  std::vector<std::string> documentStartScripts;
  // Scripts run at document start in the top frame's main world (the world of the page's own
  // scripts). Only the browser's own pages have a channel to the host there, so these
  // scripts give those pages their API and do nothing elsewhere.
  std::vector<std::string> mainWorldScripts;
  // Scripts run at document start in every frame's main world, before the page's own: small
  // shims that keep the page's DOM within reach of our scripts (they send nothing).
  std::vector<std::string> mainWorldFrameScripts;
  // Style sheets of the user's level in every frame, from the first paint on: a page can
  // neither remove nor override them.
  std::vector<std::string> userStyleSheets;
};

// Where a script runs in a view's top document.
enum class ScriptWorld {
  Main,  // the page's own world
  Page,  // the browser's own script world (documentStartScripts)
};

// A message a document posted with window.ipc.postMessage(text). `senderUrl` is the address
// of the document that posted it as the engine knew it when the document started; a page
// can neither choose it nor post in the name of the document that replaces it.
struct WebMessage {
  std::string text;
  std::string senderUrl;
  bool mainFrame = true;
  std::uint64_t frameId = 0;
  // Sent by the browser's own scripts in their world (true) or by the page's own scripts of
  // one of the browser's own pages (false; web pages' own scripts cannot send at all).
  ScriptWorld world = ScriptWorld::Main;
};

// A document navigation in some frame of a view, before anything of it is requested. The
// engine does not say here which frame navigates; decisions that depend on that are made in
// the web process, where each document request carries its destination (see webproc).
struct NavigationRequest {
  NavigationId id = 0;
  std::string url;          // as the engine parsed it
  bool redirect = false;
  bool userGesture = false;
};

enum class NavigationVerdict {
  Allow,
  Cancel,
  // The observer keeps the navigation waiting and answers later with resolveNavigation().
  Defer,
};

// --- Permission and download questions, developer tools (types) ---
// A page's request for a device or capability. The platform keeps it open under `id` while
// the observer answers Hold, until resolvePermission().
using PermissionId = std::uint64_t;
struct PermissionRequest {
  PermissionId id = 0;
  // The capabilities asked for, by the browser's names ("camera", "microphone", "location",
  // "notifications", "clipboard", "sensors", "fonts", "midi"); one request for camera and
  // microphone together names both. Empty for kinds the browser does not decide about.
  std::vector<std::string> names;
  std::string url;  // the address of the page that asks, as the engine knows it
};
enum class PermissionVerdict {
  Allow,
  Deny,
  Hold,     // kept open until resolvePermission()
  Default,  // the engine's own handling
};

// Why a page could not be loaded, as far as the engine and the system can tell.
enum class LoadError { Offline, NameNotFound, Refused, TimedOut, Certificate, Failed };

struct LoadFailure {
  std::string url;  // the address that failed
  LoadError error = LoadError::Failed;
};

class ViewObserver {
 public:
  virtual ~ViewObserver() = default;
  virtual void onMessage(ViewId, const WebMessage&) {}
  virtual void onTitleChanged(ViewId, const std::string& /*title*/) {}
  // A top-level navigation began (started) or completed (finished; failed = it did not load).
  virtual void onLoadStarted(ViewId, const std::string& /*url*/) {}
  virtual void onLoadFinished(ViewId, const std::string& /*url*/, bool /*failed*/) {}
  // A tab's page could not be loaded (not a cancelled or refused navigation): the engine
  // shows nothing for it, the host shows its own page with showFailurePage.
  virtual void onLoadFailed(ViewId, const LoadFailure&) {}
  // Decides a document navigation before any byte of it is requested.
  virtual NavigationVerdict onNavigationStarting(ViewId, const NavigationRequest&) { return NavigationVerdict::Allow; }
  // The page asked for a new window; the engine's own window is never opened.
  virtual void onNewWindowRequested(ViewId, const std::string& /*url*/) {}
  virtual void onFullscreenChanged(ViewId, bool /*on*/) {}
  // The view's web process ended unexpectedly.
  virtual void onViewCrashed(ViewId) {}
  // The page started or stopped using the camera, the microphone or the screen, as the engine
  // itself knows it (a page cannot fake or hide it).
  virtual void onCaptureChanged(ViewId, bool /*camera*/, bool /*microphone*/, bool /*screen*/) {}
  // The page is being given the location (from the engine's own location requests: a page
  // that was allowed to know it while the engine delivers positions).
  virtual void onLocationUseChanged(ViewId, bool /*inUse*/) {}
  // A named report of the web process extension about this view's pages.
  virtual void onReport(ViewId, const std::string& /*name*/, const std::string& /*json*/) {}
  // --- Permission questions and developer tools ---
  // A page asks for a device or capability. Views that do not answer refuse.
  virtual PermissionVerdict onPermissionRequested(ViewId, const PermissionRequest&) { return PermissionVerdict::Deny; }
  // The view's developer tools were opened (also from the page's own menu) and are docked in
  // its window (open), or were closed by the user or the engine (not open).
  virtual void onDevtoolsChanged(ViewId, bool /*open*/) {}
};

// Called with the script's result as JSON text, or nothing when it failed or gave undefined
// (also for a view that is gone). Always called later, never inside runScript.
using ScriptCompletion = std::function<void(std::optional<std::string>)>;

// ---------------------------------------------------------------------------------------
// The internal origin

using origin::OriginHandler;
using origin::OriginRequest;
using origin::OriginResponder;
using origin::OriginResponse;

// ---------------------------------------------------------------------------------------
// Picture copies: the network responses of watched views go to one sink, which may ask for
// their bodies (see core/imgcache/response_sink.h).

using imgcache::ResponseSink;

// ---------------------------------------------------------------------------------------
// Downloads. Every download of a view waits at its destination: the observer hears of it
// with the name the site suggests and answers with resolveDownload(), now or later.

using DownloadId = std::uint64_t;

struct DownloadRequest {
  DownloadId id = 0;
  ViewId view = 0;  // 0 when no view started it
  std::string url;
  std::string suggestedName;  // as the site suggests it: outside input, may hold folders
};

class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  virtual void onDownloadWaiting(const DownloadRequest&) = 0;
  // Bytes written so far and the expected total (0 when unknown).
  virtual void onDownloadProgress(DownloadId, std::uint64_t /*received*/, std::uint64_t /*total*/) {}
  // The download ended: written whole (error empty), failed (error says why in words for
  // the user) or cancelled (`cancelled`).
  virtual void onDownloadEnded(DownloadId, bool /*cancelled*/, const std::string& /*error*/) {}
};

// ---------------------------------------------------------------------------------------
// The engine environment, prepared once before the first web view.

struct EnvironmentSpec {
  std::string profileDir;          // the engine's data and cache folder
  std::string extensionDir;        // folder of the web process extension
  std::string extensionInitJson;   // payload the extension receives at start
  bool blockThirdPartyCookies = true;
  std::string proxyUrl;            // scheme://host[:port], empty for none
  bool ephemeral = false;          // keep nothing on disk (used by --headless)
};

// ---------------------------------------------------------------------------------------

class Platform {
 public:
  virtual ~Platform() = default;

  // Event loop. post() may be called from any thread; it returns false once the loop ended.
  virtual bool post(std::function<void()> task) = 0;
  virtual void run() = 0;
  virtual void quit() = 0;

  // Must be called once before the first view. Returns false with a reason when the engine
  // cannot start.
  virtual bool prepareEnvironment(const EnvironmentSpec& spec, std::string* error) = 0;
  virtual void setOriginHandler(OriginHandler* handler) = 0;
  virtual std::string engineVersion() const = 0;

  // Windows.
  virtual WindowId createWindow(const WindowSpec& spec, WindowObserver* observer) = 0;
  virtual void destroyWindow(WindowId) = 0;
  virtual void setWindowTitle(WindowId, std::string_view title) = 0;
  virtual Size clientSize(WindowId) const = 0;  // logical pixels
  virtual double scaleFactor(WindowId) const = 0;
  virtual bool isMaximized(WindowId) const = 0;
  virtual bool isMinimized(WindowId) const = 0;
  virtual bool isForeground(WindowId) const = 0;
  virtual void minimize(WindowId) = 0;
  virtual void toggleMaximize(WindowId) = 0;
  virtual void setFullscreen(WindowId, bool on) = 0;
  // Restores a minimised window and brings it to the front.
  virtual void present(WindowId) = 0;
  // Starts the system move or resize loop from the current pointer press.
  virtual void beginMove(WindowId) = 0;
  virtual void beginResize(WindowId, ResizeEdge edge) = 0;
  // Hands the pointer's ongoing drag over to the window, so the user keeps dragging it.
  virtual void continueDrag(WindowId) = 0;
  // Screen position of the pointer in logical pixels, when it can be read.
  virtual std::optional<Point> pointer() const = 0;
  // Screen position of the window's top-left corner in logical pixels, when it can be read
  // (new windows open cascaded from the one they come from).
  virtual std::optional<Point> windowPosition(WindowId) const = 0;

  // Views. createView returns 0 and fills `error` when the view cannot be made.
  virtual ViewId createView(const ViewSpec& spec, ViewObserver* observer, std::string* error) = 0;
  virtual void destroyView(ViewId) = 0;
  // Moves a live view into another window without reloading its page.
  virtual bool moveView(ViewId, WindowId to) = 0;
  virtual void setBounds(ViewId, Rect bounds) = 0;
  virtual void setVisible(ViewId, bool visible) = 0;
  virtual void focus(ViewId) = 0;
  virtual void loadUrl(ViewId, std::string_view url) = 0;
  virtual void reload(ViewId) = 0;
  // The engine's own history moves and stop: a page can neither refuse nor redirect them.
  virtual void goBack(ViewId) = 0;
  virtual void goForward(ViewId) = 0;
  virtual void stopLoading(ViewId) = 0;
  virtual void runScript(ViewId, std::string_view script, ScriptCompletion done = {}) = 0;
  // Runs a script in the browser's own script world of the view's top document, or of the
  // frame with the engine's id `frame` (a frame that is gone gets nothing).
  virtual void runPageScript(ViewId, std::string_view script, std::uint64_t frame = 0) = 0;
  // Runs a script in the browser's own script world of every frame of the view's page.
  virtual void runPageScriptInAllFrames(ViewId, std::string_view script) = 0;
  // Replaces the view's user-level style sheets (as given at creation): documents already
  // shown are restyled with them, documents to come get them from their start.
  virtual void setUserStyleSheets(ViewId, const std::vector<std::string>& sheets) = 0;
  // Shows `html` in place of the page that failed: the view keeps `failedUrl` as its address
  // (and in its history, so that Back and reload work as for the page itself), while the
  // document is one of the browser's own pages at `documentUrl`, which its scripts and
  // style sheets are resolved against.
  virtual void showFailurePage(ViewId, std::string_view html, std::string_view failedUrl,
                               std::string_view documentUrl) = 0;
  // Lets the view load `url` despite the certificate problem its last load of that host
  // failed with (nothing when there was none).
  virtual void trustCertificate(ViewId, std::string_view url) = 0;
  // The address the engine shows for the view's page ("" when it has none).
  virtual std::string currentUrl(ViewId) const = 0;
  virtual void setZoom(ViewId, double factor) = 0;
  virtual void setMuted(ViewId, bool muted) = 0;
  virtual void setDevtoolsAllowed(ViewId, bool allowed) = 0;
  virtual void setPasswordSaving(ViewId, bool on) = 0;
  virtual void resolveNavigation(NavigationId, bool allow) = 0;
  // Tracking prevention of the shared profile: strict or balanced.
  virtual void setTrackingPrevention(bool strict) = 0;
  // Clears the shared profile's browsing data (cookies, cache, site storage, the engine's own
  // history). `done` runs on the main thread with whether the engine reported success.
  virtual void clearBrowsingData(std::function<void(bool ok)> done) = 0;

  // --- Picture copies ---
  // Where watched views report their responses (null: nowhere; then no body is read). Tab
  // views are watched from their creation on; the AI view once watchResponses() is called.
  virtual void setResponseSink(ResponseSink* sink) = 0;
  // Reports every network response of `view` to the sink from now on (again: no change).
  virtual void watchResponses(ViewId view) = 0;

  // Publishes named state to every web process, now and to those started later.
  virtual void publishState(std::string_view name, std::string_view json) = 0;

  // Renders the window as the user sees it (the chrome and the visible views over it) and
  // hands over PNG bytes, or nothing when it could not be drawn.
  virtual void snapshotWindow(WindowId, std::function<void(std::optional<std::string>)> done) = 0;

  // --- The card window (desktop notifications) ---
  // An undecorated window without a taskbar entry that stays above other windows and never
  // takes the focus, hidden until showCard(). Its view is made with createView like any
  // other; destroyWindow() ends it. Returns 0 when it cannot be made.
  virtual WindowId createCardWindow(const std::string& title, Size size) = 0;
  // The work area (the monitor less panels and docks) of the primary monitor, in logical
  // pixels, when the window system tells it.
  virtual std::optional<Rect> primaryWorkArea() const = 0;
  // Sizes a card window (logical pixels), moves it to `at` (screen coordinates) unless
  // nothing is given, and shows it without taking the focus.
  virtual void showCard(WindowId, Size size, std::optional<Point> at) = 0;
  virtual void hideCard(WindowId) = 0;

  // --- Alert sounds ---
  // Plays the sound file at the absolute `path` from its start, ending the sound that plays.
  // False when playing could not start. `failed` runs later on the main thread when the file
  // turns out not to be playable (no sound the player can read); never after a newer
  // playSound() or a stopSound().
  virtual bool playSound(const std::string& path, std::function<void()> failed) = 0;
  virtual void stopSound() = 0;

  // --- Permission and download questions ---
  // Answers a permission request held open by an observer's Hold; an unknown or finished one
  // is ignored (the page may be gone).
  virtual void resolvePermission(PermissionId id, bool allow) = 0;
  virtual void setDownloadObserver(DownloadObserver* observer) = 0;
  // Starts writing a waiting download to the absolute `path` (a file that must not exist
  // yet), or cancels it when nothing is given. Unknown ids are ignored.
  virtual void resolveDownload(DownloadId id, std::optional<std::string> path) = 0;
  // Stops a running download.
  virtual void cancelDownload(DownloadId id) = 0;
  // The user's download folder (absolute), whether or not it exists yet.
  virtual std::string downloadFolder() const = 0;

  // --- Developer tools dock ---
  // Opens the view's developer tools docked in the view's window (hidden until placed);
  // onDevtoolsChanged reports them open. Nothing happens while the view does not allow them.
  virtual void openDevtools(ViewId view) = 0;
  virtual void closeDevtools(ViewId view) = 0;
  // Whether the view's developer tools are open.
  virtual bool devtoolsOpen(ViewId view) const = 0;
  // Shows the view's docked tools at `bounds` (logical pixels of the window), or hides
  // them when nothing is given.
  virtual void placeDevtools(ViewId view, std::optional<Rect> bounds) = 0;
};

}  // namespace mirevo::platform
