#pragma once
// Records the GTK/WebKit platform keeps per window and per view (private to this folder).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/webkitgtk/webkit_platform.h"

namespace mirevo::platform {

struct WebKitPlatform::WindowRec {
  WebKitPlatform* platform = nullptr;
  WindowId id = 0;
  GtkWidget* window = nullptr;
  GtkWidget* layout = nullptr;
  WindowObserver* observer = nullptr;
  // The last pointer press inside the window: the system move and resize loops start from it.
  guint button = 0;
  double rootX = 0, rootY = 0;
  guint32 time = 0;
  bool minimized = false;
  bool fullscreen = false;
  int width = 0, height = 0, scale = 0;
};

struct WebKitPlatform::ViewRec {
  WebKitPlatform* platform = nullptr;
  ViewId id = 0;
  WebKitWebView* view = nullptr;
  ViewObserver* observer = nullptr;
  WindowId window = 0;
  ViewRole role = ViewRole::Tab;
  Rect bounds;
  bool visible = false;
  bool loadFailed = false;
  bool errorAnswer = false;  // the current load ended at an error answer the engine cannot show
  // The certificate the last load failed with, and the host it was for (a tab view only): a
  // parent may choose to trust it for that host.
  GTlsCertificate* badCertificate = nullptr;
  std::string badCertificateHost;
  // The page was allowed to know the location, and the location dot is on for it
  // (webkit_location.cpp).
  bool locationAllowed = false;
  bool locationShown = false;
  // Developer tools docked in the view's window (webkit_inspector.cpp).
  bool inspectorWired = false;
  bool devtoolsOpen = false;
  GtkWidget* inspectorView = nullptr;
  // The user-level style sheets in the view's content manager (a reference each), so that a
  // new set can go in before the old one comes out.
  std::vector<WebKitUserStyleSheet*> userSheets;

  ViewRec() = default;
  ViewRec(const ViewRec&) = delete;
  ViewRec& operator=(const ViewRec&) = delete;
  ~ViewRec() {
    if (badCertificate) g_object_unref(badCertificate);
    for (auto* sheet : userSheets) webkit_user_style_sheet_unref(sheet);
  }
};

// Shared helpers of the platform's source files.
void connectViewSignals(WebKitPlatform::ViewRec* rec);
void rememberPress(WebKitPlatform::WindowRec* rec, GdkEventButton* event);
// The permission-request handler of a view (webkit_permissions.cpp).
gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer rec);
// Top documents that cannot be shown, or that come as attachments, become downloads
// (webkit_downloads.cpp); FALSE leaves the response to the engine.
// An error answer (status 400 or more) that the engine cannot show, such as a proxy's refusal
// without a page, is neither shown nor downloaded: `failed` is set and the load fails.
gboolean decideResponse(WebKitPolicyDecision* decision, bool* failed);
// Follows the engine's location requests of the shared context (webkit_location.cpp).
void watchLocation(WebKitGeolocationManager* manager, WebKitPlatform* platform);
// Lets the pages of a tab view ask for the camera and microphone (webkit_permissions.cpp).
void allowCaptureRequests(WebKitPlatform::ViewRec* rec);
// Docks the developer tools of a tab view whenever they open (webkit_inspector.cpp).
void wireInspector(WebKitPlatform::ViewRec* rec);
// Takes a view's docked developer tools out of its window before the view goes.
void forgetInspector(WebKitPlatform::ViewRec* rec);

}  // namespace mirevo::platform
