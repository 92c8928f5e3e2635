// Permission requests of pages: named for the browser, decided by the view's observer, and
// held open (a reference to the engine's request) until the user answers. An allowed
// location request is handed to the location watch (webkit_location.cpp).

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
    case PermissionVerdict::Allow:
      if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) rec->platform->locationAllowed(rec);
      webkit_permission_request_allow(request);
      return TRUE;
    case PermissionVerdict::Deny: webkit_permission_request_deny(request); return TRUE;
    case PermissionVerdict::Hold: rec->platform->holdPermission(r.id, request, rec->id); return TRUE;
    case PermissionVerdict::Default: break;
  }
  return FALSE;  // the engine's own handling
}

void WebKitPlatform::holdPermission(PermissionId id, WebKitPermissionRequest* request, ViewId view) {
  heldPermissions_[id] = HeldPermission{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), view};
}

void WebKitPlatform::resolvePermission(PermissionId id, bool allow) {
  auto it = heldPermissions_.find(id);
  if (it == heldPermissions_.end()) return;
  const HeldPermission held = it->second;
  heldPermissions_.erase(it);
  if (allow && WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(held.request)) {
    if (ViewRec* rec = viewRec(held.view)) locationAllowed(rec);
  }
  // A request whose page is gone is answered into the void, which the engine ignores.
  if (allow) webkit_permission_request_allow(held.request);
  else webkit_permission_request_deny(held.request);
  g_object_unref(held.request);
}

void allowCaptureRequests(ViewRec* rec) {
  // Pages of tabs may ask for the camera and microphone; each request waits for the user.
  if (rec->role == ViewRole::Tab) webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(rec->view), TRUE);
}

void WebKitPlatform::watchContext() {
  if (contextWatched_ || !context_) return;
  contextWatched_ = true;
  g_signal_connect(context_, "download-started", G_CALLBACK(onDownloadStarted), this);
  watchLocation(webkit_web_context_get_geolocation_manager(context_), this);
}

}  // namespace mirevo::platform
