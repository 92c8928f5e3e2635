#pragma once
// Records the GTK/WebKit platform keeps per window and per view (private to this folder).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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
};

// Shared helpers of the platform's source files.
void connectViewSignals(WebKitPlatform::ViewRec* rec);
void rememberPress(WebKitPlatform::WindowRec* rec, GdkEventButton* event);

}  // namespace mirevo::platform
