// Permission requests of pages: named for the browser, decided by the view's observer, and
// held open (a reference to the engine's request) until the user answers. Location requests
// also need a position: without the system's location service the page is told why.
#include <gio/gio.h>

#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

using ViewRec = WebKitPlatform::ViewRec;

// The browser's names of what a request asks for; empty for kinds the engine keeps to itself
// (screen sharing, pointer lock, device lists, media keys, storage access).
std::vector<std::string> namesOf(WebKitPermissionRequest* request) {
  std::vector<std::string> names;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return names;
    if (webkit_user_media_permission_is_for_video_device(media)) names.emplace_back("camera");
    if (webkit_user_media_permission_is_for_audio_device(media)) names.emplace_back("microphone");
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    names.emplace_back("location");
  } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    names.emplace_back("notifications");
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    names.emplace_back("clipboard");
  }
  return names;
}

constexpr const char* kGeoClue = "org.freedesktop.GeoClue2";

// Whether the system's location service runs or can be started on the system bus.
bool locationServiceAvailable() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  bool found = false;
  GVariant* owner = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kGeoClue),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (owner) {
    gboolean has = FALSE;
    g_variant_get(owner, "(b)", &has);
    found = has != FALSE;
    g_variant_unref(owner);
  }
  if (!found) {
    GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                                  nullptr);
    if (names) {
      GVariantIter* iter = nullptr;
      const char* name = nullptr;
      g_variant_get(names, "(as)", &iter);
      while (g_variant_iter_loop(iter, "&s", &name)) {
        if (g_strcmp0(name, kGeoClue) == 0) found = true;
      }
      g_variant_iter_free(iter);
      g_variant_unref(names);
    }
  }
  g_object_unref(bus);
  return found;
}

// A page was allowed to know the location: the engine asks for positions. GeoClue gives them
// when it is there; without it the page's error says so plainly instead of a bare failure.
gboolean onLocationStart(WebKitGeolocationManager* manager, gpointer) {
  if (locationServiceAvailable()) return FALSE;
  webkit_geolocation_manager_failed(
      manager, "Location is not available on this computer: the system location service (GeoClue) is not running.");
  return TRUE;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  static_cast<WebKitPlatform*>(data)->downloadStarted(download);
}

}  // namespace

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* rec = static_cast<ViewRec*>(data);
  PermissionRequest r;
  r.names = namesOf(request);
  const char* uri = webkit_web_view_get_uri(view);
  r.url = uri ? uri : "";
  if (!rec->observer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  r.id = rec->platform->newPermissionId();
  switch (rec->observer->onPermissionRequested(rec->id, r)) {
    case PermissionVerdict::Allow: webkit_permission_request_allow(request); return TRUE;
    case PermissionVerdict::Deny: webkit_permission_request_deny(request); return TRUE;
    case PermissionVerdict::Hold: rec->platform->holdPermission(r.id, request); return TRUE;
    case PermissionVerdict::Default: break;
  }
  return FALSE;  // the engine's own handling
}

void WebKitPlatform::holdPermission(PermissionId id, WebKitPermissionRequest* request) {
  heldPermissions_[id] = WEBKIT_PERMISSION_REQUEST(g_object_ref(request));
}

void WebKitPlatform::resolvePermission(PermissionId id, bool allow) {
  auto it = heldPermissions_.find(id);
  if (it == heldPermissions_.end()) return;
  WebKitPermissionRequest* request = it->second;
  heldPermissions_.erase(it);
  // A request whose page is gone is answered into the void, which the engine ignores.
  if (allow) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  g_object_unref(request);
}

void allowCaptureRequests(ViewRec* rec) {
  // Pages of tabs may ask for the camera and microphone; each request waits for the user.
  if (rec->role == ViewRole::Tab) webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(rec->view), TRUE);
}

void WebKitPlatform::watchContext() {
  if (contextWatched_ || !context_) return;
  contextWatched_ = true;
  g_signal_connect(context_, "download-started", G_CALLBACK(onDownloadStarted), this);
  g_signal_connect(webkit_web_context_get_geolocation_manager(context_), "start", G_CALLBACK(onLocationStart), this);
}

}  // namespace mirevo::platform
