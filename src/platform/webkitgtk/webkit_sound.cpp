// Alert sounds with GStreamer: one playbin for the whole program, audio only (a video file
// chosen by mistake never opens a window of its own), driven from the main loop.
#include <gst/gst.h>

#include "platform/webkitgtk/webkit_platform.h"

namespace mirevo::platform {

namespace {

// playbin's GstPlayFlags: audio, and volume applied in software.
constexpr guint kPlayAudio = 1u << 1;
constexpr guint kPlaySoftVolume = 1u << 4;

struct Player {
  GstElement* playbin = nullptr;
  std::function<void()> failed;  // the playing file's failure report, used at most once
};

Player& player() {
  static Player p;
  return p;
}

// The file itself is at fault (not there, unreadable, not a sound), not the sound output.
bool fileProblem(const GError* error) {
  if (error->domain == GST_STREAM_ERROR) return true;
  return error->domain == GST_RESOURCE_ERROR &&
         (error->code == GST_RESOURCE_ERROR_NOT_FOUND || error->code == GST_RESOURCE_ERROR_OPEN_READ ||
          error->code == GST_RESOURCE_ERROR_READ);
}

gboolean onBusMessage(GstBus*, GstMessage* message, gpointer) {
  Player& p = player();
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      gst_element_set_state(p.playbin, GST_STATE_NULL);
      p.failed = nullptr;
      break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      gst_element_set_state(p.playbin, GST_STATE_NULL);
      auto failed = std::move(p.failed);
      p.failed = nullptr;
      // Going to NULL drops the rest of this sound's messages, so each failure is told once.
      if (error && fileProblem(error) && failed) failed();
      if (error) g_error_free(error);
      break;
    }
    default:
      break;
  }
  return G_SOURCE_CONTINUE;
}

GstElement* playbin() {
  Player& p = player();
  if (p.playbin) return p.playbin;
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) return nullptr;
  p.playbin = gst_element_factory_make("playbin", "mirevo-alert-sound");
  if (!p.playbin) return nullptr;
  g_object_set(p.playbin, "flags", kPlayAudio | kPlaySoftVolume, nullptr);
  GstBus* bus = gst_element_get_bus(p.playbin);
  gst_bus_add_watch(bus, onBusMessage, nullptr);
  gst_object_unref(bus);
  return p.playbin;
}

}  // namespace

bool WebKitPlatform::playSound(const std::string& path, std::function<void()> failed) {
  GstElement* bin = playbin();
  if (!bin) return false;
  Player& p = player();
  gst_element_set_state(bin, GST_STATE_NULL);
  p.failed = nullptr;
  // A file name, never an address: the sound is always a local file.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return false;
  g_object_set(bin, "uri", uri, nullptr);
  g_free(uri);
  p.failed = std::move(failed);
  if (gst_element_set_state(bin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(bin, GST_STATE_NULL);
    p.failed = nullptr;
    return false;
  }
  return true;
}

void WebKitPlatform::stopSound() {
  Player& p = player();
  p.failed = nullptr;
  if (p.playbin) gst_element_set_state(p.playbin, GST_STATE_NULL);
}

}  // namespace mirevo::platform
