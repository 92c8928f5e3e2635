/* Makes the small VP8 clips the screening tests play:
 *
 *   gcc tools/screening-check/make-video.c -o /tmp/make-video \
 *     $(pkg-config --cflags --libs gstreamer-1.0 gdk-pixbuf-2.0)
 *   /tmp/make-video solid RRGGBB OUT.webm
 *   /tmp/make-video walk PICTURE OUT.webm
 *
 * "solid" is two seconds of one colour (the screening checks recognise a picture on screen
 * by its exact colour). "walk" moves a photograph of a person across a grey stage and back
 * over four seconds, so that the person detector's boxes, and the masks that follow them,
 * have somewhere to go. Frames are drawn here and handed to the encoder through appsrc, so
 * the clip is the same on every machine. */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/gst.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { W = 480, H = 270, FPS = 25 };

static GdkPixbuf* stage(guint32 rgb) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, W, H);
  gdk_pixbuf_fill(p, (rgb << 8) | 0xff);
  return p;
}

static int encode(const char* out, int frames, GdkPixbuf* (*frame)(int, void*), void* data) {
  char* desc = g_strdup_printf(
      "appsrc name=src format=time caps=video/x-raw,format=RGB,width=%d,height=%d,framerate=%d/1 ! videoconvert ! "
      "vp8enc deadline=1 target-bitrate=400000 keyframe-max-dist=25 ! webmmux ! filesink location=%s",
      W, H, FPS, out);
  GError* err = NULL;
  GstElement* pipe = gst_parse_launch(desc, &err);
  g_free(desc);
  if (!pipe) {
    fprintf(stderr, "pipeline: %s\n", err ? err->message : "?");
    return 1;
  }
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipe), "src");
  gst_element_set_state(pipe, GST_STATE_PLAYING);
  for (int i = 0; i < frames; i++) {
    GdkPixbuf* f = frame(i, data);
    const int stride = gdk_pixbuf_get_rowstride(f);
    GstBuffer* buf = gst_buffer_new_allocate(NULL, (gsize)W * H * 3, NULL);
    GstMapInfo map;
    gst_buffer_map(buf, &map, GST_MAP_WRITE);
    for (int y = 0; y < H; y++) memcpy(map.data + (gsize)y * W * 3, gdk_pixbuf_get_pixels(f) + (gsize)y * stride, W * 3);
    gst_buffer_unmap(buf, &map);
    GST_BUFFER_PTS(buf) = gst_util_uint64_scale(i, GST_SECOND, FPS);
    GST_BUFFER_DURATION(buf) = gst_util_uint64_scale(1, GST_SECOND, FPS);
    GstFlowReturn ret;
    g_signal_emit_by_name(src, "push-buffer", buf, &ret);
    gst_buffer_unref(buf);
    g_object_unref(f);
  }
  GstFlowReturn ret;
  g_signal_emit_by_name(src, "end-of-stream", &ret);
  GstBus* bus = gst_element_get_bus(pipe);
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
  int rc = !m || GST_MESSAGE_TYPE(m) != GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipe, GST_STATE_NULL);
  gst_object_unref(src);
  gst_object_unref(pipe);
  return rc;
}

static GdkPixbuf* solid_frame(int i, void* data) {
  (void)i;
  return stage(*(guint32*)data);
}

static GdkPixbuf* walk_frame(int i, void* data) {
  GdkPixbuf* person = data;
  GdkPixbuf* f = stage(0x9aa0a6);
  const int pw = gdk_pixbuf_get_width(person), ph = gdk_pixbuf_get_height(person);
  // There and back: frames 0..49 left to right, 50..99 right to left.
  const int span = W - pw, half = 2 * FPS;
  const int step = i % (2 * half);
  const int x = step < half ? span * step / (half - 1) : span * (2 * half - 1 - step) / (half - 1);
  gdk_pixbuf_copy_area(person, 0, 0, pw, ph, f, x, H - ph);
  return f;
}

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc != 4) {
    fprintf(stderr, "usage: make-video solid RRGGBB OUT.webm | walk PICTURE OUT.webm\n");
    return 2;
  }
  if (!strcmp(argv[1], "solid")) {
    guint32 rgb = (guint32)strtoul(argv[2], NULL, 16);
    return encode(argv[3], 2 * FPS, solid_frame, &rgb);
  }
  if (!strcmp(argv[1], "walk")) {
    GError* err = NULL;
    // The person fills most of the stage's height, as in a talking-head clip.
    GdkPixbuf* person = gdk_pixbuf_new_from_file_at_scale(argv[2], -1, H - 20, TRUE, &err);
    if (!person) {
      fprintf(stderr, "%s: %s\n", argv[2], err ? err->message : "?");
      return 1;
    }
    if (gdk_pixbuf_get_has_alpha(person)) {
      GdkPixbuf* flat = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, gdk_pixbuf_get_width(person), gdk_pixbuf_get_height(person));
      gdk_pixbuf_fill(flat, 0x9aa0a6ff);
      gdk_pixbuf_composite(person, flat, 0, 0, gdk_pixbuf_get_width(person), gdk_pixbuf_get_height(person), 0, 0, 1, 1,
                           GDK_INTERP_BILINEAR, 255);
      g_object_unref(person);
      person = flat;
    }
    int rc = encode(argv[3], 4 * FPS, walk_frame, person);
    g_object_unref(person);
    return rc;
  }
  fprintf(stderr, "unknown kind %s\n", argv[1]);
  return 2;
}
