// Location use of pages, as the engine itself shows it. The engine asks the context's
// location manager for positions ("start") while at least one page that was allowed to know
// the location is waiting for or watching positions, and lets go ("stop") when none is. A
// page's own script cannot fake or hide that, so the tab's location dot follows it: on for
// every page allowed to know the location while positions flow, off four seconds after they
// stop (a single position asked for shows the dot for a moment, not for a frame).
//
// The manager is one for all views, so when two pages are allowed at once both show the dot
// while either of them uses it: the dot may show a use too many, never one too few.
#include <gio/gio.h>

#include "platform/webkitgtk/webkit_records.h"

namespace mirevo::platform {

namespace {

using ViewRec = WebKitPlatform::ViewRec;

constexpr guint kReleaseMs = 4000;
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

gboolean onLocationStart(WebKitGeolocationManager* manager, gpointer data) {
  return static_cast<WebKitPlatform*>(data)->locationStarted(manager) ? TRUE : FALSE;
}

void onLocationStop(WebKitGeolocationManager*, gpointer data) { static_cast<WebKitPlatform*>(data)->locationStopped(); }

}  // namespace

void watchLocation(WebKitGeolocationManager* manager, WebKitPlatform* platform) {
  g_signal_connect(manager, "start", G_CALLBACK(onLocationStart), platform);
  g_signal_connect(manager, "stop", G_CALLBACK(onLocationStop), platform);
}

void WebKitPlatform::useFixedLocation(double latitude, double longitude) {
  hasFixedLocation_ = true;
  fixedLatitude_ = latitude;
  fixedLongitude_ = longitude;
}

// True when the platform answers the request itself (a fixed position or the plain reason
// why there is none); false leaves it to the engine's own provider (GeoClue).
bool WebKitPlatform::locationStarted(void* m) {
  auto* manager = static_cast<WebKitGeolocationManager*>(m);
  if (hasFixedLocation_) {
    WebKitGeolocationPosition* position = webkit_geolocation_position_new(fixedLatitude_, fixedLongitude_, 50.0);
    webkit_geolocation_manager_update_position(manager, position);
    webkit_geolocation_position_free(position);
  } else if (!locationServiceAvailable()) {
    // The page's error says so plainly instead of a bare failure; no position, no dot.
    webkit_geolocation_manager_failed(
        manager, "Location is not available on this computer: the system location service (GeoClue) is not running.");
    return true;
  }
  locationRunning_ = true;
  if (locationRelease_) {
    g_source_remove(locationRelease_);
    locationRelease_ = 0;
  }
  showLocationUse(true);
  return hasFixedLocation_;
}

void WebKitPlatform::locationStopped() {
  if (!locationRunning_) return;
  locationRunning_ = false;
  if (locationRelease_) g_source_remove(locationRelease_);
  locationRelease_ = g_timeout_add(
      kReleaseMs,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<WebKitPlatform*>(data);
        self->locationRelease_ = 0;
        if (!self->locationRunning_) self->showLocationUse(false);
        return G_SOURCE_REMOVE;
      },
      this);
}

void WebKitPlatform::locationAllowed(ViewRec* rec) {
  rec->locationAllowed = true;
  if (locationRunning_ || locationRelease_) showLocationUse(true);
}

// A new page in the view: what the old one was allowed does not carry over.
void WebKitPlatform::locationPageGone(ViewRec* rec) {
  rec->locationAllowed = false;
  if (!rec->locationShown) return;
  rec->locationShown = false;
  if (rec->observer) rec->observer->onLocationUseChanged(rec->id, false);
}

void WebKitPlatform::showLocationUse(bool on) {
  for (auto& [id, rec] : views_) {
    const bool shown = on && rec->locationAllowed;
    if (shown == rec->locationShown) continue;
    rec->locationShown = shown;
    if (rec->observer) rec->observer->onLocationUseChanged(id, shown);
  }
}

}  // namespace mirevo::platform
