/* Screening check: drives the real engine (WebKitGTK) over the screening test pages with
 * the picture screening payload injected the way the browser does it, and checks that no
 * picture is ever painted before it was judged safe.
 *
 *   gcc tools/screening-check/screening-check.c -o /tmp/screening-check \
 *     $(pkg-config --cflags --libs webkit2gtk-4.1 libsoup-3.0 json-glib-1.0 libpng libwebp gstreamer-1.0 x11)
 *   tools/with-xvfb /tmp/screening-check zero|scroll|cost|all [--root /work/main] [--keep DIR]
 *
 * What it injects: the guard sheet (user level, every frame), the page-world shadow script
 * (main world, every frame, document start) and, in the isolated world "mirevo-page", a
 * stand-in of the page script that runs the payload (shared.js + content.js). The stand-in
 * posts page messages to a script message handler of that world; picture checks are
 * answered here with made-up verdicts after random delays.
 *
 * The test pages name their pictures /pic/<label>.png?w=&h=&c=<rrggbb>&v=<verdict>: this
 * program paints each one in its own solid colour and answers a check by the verdict in its
 * address, or, for a check that carries pixels (data: and blob: pictures, canvases, video
 * frames), by the colour of those pixels. Every snapshot is searched for those colours:
 * a picture whose exact colour shows before its safe verdict was sent is a leak (screened
 * pictures are always blurred and desaturated, so their exact colour never appears).
 *
 * Modes: zero (the 60-picture page, with scrolling, swapped sources, added elements and a
 * hostile page), scroll (stalls while scrolling the 200-picture page, screening on and off
 * in turn), cost (load time of a page without pictures, screening on and off in turn). */
#include <gst/gst.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <math.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>
#include <webp/encode.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#define WORLD "mirevo-page"
#define COPY_RGB 0x0b0b0bu

/* ---------------------------------------------------------------------------------------
 * Pictures the server painted, by colour. */

typedef struct {
  char* label;
  guint32 rgb;
  char verdict[16];
  int asked;
  gint64 safe_at;      /* when a safe answer for it was sent, 0 = never */
  int leaks;
} Pic;

static GHashTable* pics;         /* rgb -> Pic* */
static const char* root_dir = "/work/main";
static const char* keep_dir = NULL;
static GMainLoop* loop;
static WebKitWebView* view;
static WebKitUserContentManager* ucm;
static char* base_url;
static char* other_origin_url;
static int delay_min = 30, delay_max = 400;
static int leaks_total = 0, shots_total = 0;
static gboolean snap_loop = FALSE;
static int stats_scanned = 0, stats_hidden = 0;
static int classify_count = 0;

/* One bit per colour, so that a screen read can skip the colours nobody painted. */
static guint8 known[1 << 21];

static Pic* pic_for(guint32 rgb, const char* label, const char* verdict) {
  Pic* p = g_hash_table_lookup(pics, GUINT_TO_POINTER(rgb));
  if (!p) {
    known[(rgb & 0xffffff) >> 3] |= (guint8)(1u << (rgb & 7));
    p = g_new0(Pic, 1);
    p->rgb = rgb;
    p->label = g_strdup(label);
    g_strlcpy(p->verdict, verdict ? verdict : "good", sizeof p->verdict);
    g_hash_table_insert(pics, GUINT_TO_POINTER(rgb), p);
  }
  return p;
}

/* ---------------------------------------------------------------------------------------
 * Painting pictures: PNG rows streamed through libpng, so that a 20000 x 20000 picture
 * needs only one row of memory. */

static void png_to_bytes(png_structp png, png_bytep data, png_size_t len) {
  g_byte_array_append((GByteArray*)png_get_io_ptr(png), data, (guint)len);
}
static void png_flush_none(png_structp png) { (void)png; }

static GBytes* paint_png(int w, int h, guint32 rgb) {
  GByteArray* out = g_byte_array_new();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    g_byte_array_unref(out);
    return NULL;
  }
  png_set_write_fn(png, out, png_to_bytes, png_flush_none);
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  guint8* row = g_malloc((gsize)w * 3);
  for (int x = 0; x < w; x++) {
    row[x * 3] = (rgb >> 16) & 255;
    row[x * 3 + 1] = (rgb >> 8) & 255;
    row[x * 3 + 2] = rgb & 255;
  }
  for (int y = 0; y < h; y++) png_write_row(png, row);
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  g_free(row);
  return g_byte_array_free_to_bytes(out);
}

static char* copy_data_url(void) {
  static char* cached;
  if (cached) return cached;
  const int w = 64, h = 48;
  guint8* rgb = g_malloc(w * h * 3);
  for (int i = 0; i < w * h; i++) {
    rgb[i * 3] = (COPY_RGB >> 16) & 255;
    rgb[i * 3 + 1] = (COPY_RGB >> 8) & 255;
    rgb[i * 3 + 2] = COPY_RGB & 255;
  }
  guint8* webp = NULL;
  size_t n = WebPEncodeLosslessRGB(rgb, w, h, w * 3, &webp);
  g_free(rgb);
  char* b64 = g_base64_encode(webp, n);
  WebPFree(webp);
  cached = g_strdup_printf("data:image/webp;base64,%s", b64);
  g_free(b64);
  return cached;
}

/* A short solid-colour VP8 clip, made once per colour with GStreamer. */
static GBytes* paint_video(guint32 rgb) {
  char* path = g_strdup_printf("%s/screening-check-%06x.webm", g_get_tmp_dir(), rgb);
  if (!g_file_test(path, G_FILE_TEST_EXISTS)) {
    char* desc = g_strdup_printf(
        "videotestsrc num-buffers=240 pattern=solid-color foreground-color=0xff%06x ! "
        "video/x-raw,width=320,height=240,framerate=30/1 ! vp8enc deadline=1 ! webmmux ! filesink location=%s", rgb, path);
    GError* err = NULL;
    GstElement* pipe = gst_parse_launch(desc, &err);
    g_free(desc);
    if (!pipe) {
      g_printerr("video: %s\n", err ? err->message : "?");
      g_free(path);
      return NULL;
    }
    gst_element_set_state(pipe, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipe);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    if (m) gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(pipe);
  }
  gchar* data = NULL;
  gsize len = 0;
  GBytes* out = g_file_get_contents(path, &data, &len, NULL) ? g_bytes_new_take(data, len) : NULL;
  g_free(path);
  return out;
}

/* ---------------------------------------------------------------------------------------
 * The server: pages from tests/pages/screening, painted pictures and clips, and slow
 * answers on request (?delay=ms) so that pictures arrive while the page is being used. */

typedef struct { SoupServerMessage* msg; } Held;

static gboolean unpause(gpointer data) {
  soup_server_message_unpause((SoupServerMessage*)data);
  g_object_unref(data);
  return G_SOURCE_REMOVE;
}

static GHashTable* painted; /* query key -> GBytes */

/* Big pictures take seconds to paint: that happens on a thread, with the answer held. */
typedef struct { SoupServerMessage* msg; char* key; int w, h; guint32 rgb; GBytes* bytes; } Job;

static gboolean big_done(gpointer data) {
  Job* j = data;
  if (g_getenv("SCREENING_CONSOLE")) g_print("painted %dx%d\n", j->w, j->h);
  if (j->bytes && !g_hash_table_contains(painted, j->key)) g_hash_table_insert(painted, g_strdup(j->key), g_bytes_ref(j->bytes));
  if (j->bytes) {
    soup_server_message_set_status(j->msg, 200, NULL);
    soup_server_message_set_response(j->msg, "image/png", SOUP_MEMORY_COPY, g_bytes_get_data(j->bytes, NULL), g_bytes_get_size(j->bytes));
    g_bytes_unref(j->bytes);
  } else {
    soup_server_message_set_status(j->msg, 500, NULL);
  }
  soup_server_message_unpause(j->msg);
  g_object_unref(j->msg);
  g_free(j->key);
  g_free(j);
  return G_SOURCE_REMOVE;
}

static gpointer big_paint(gpointer data) {
  Job* j = data;
  /* Kept between runs: painting 20000 x 20000 takes several seconds. */
  char* path = g_strdup_printf("%s/screening-check-%dx%d-%06x.png", g_get_tmp_dir(), j->w, j->h, j->rgb);
  gchar* text = NULL;
  gsize len = 0;
  if (g_file_get_contents(path, &text, &len, NULL)) {
    j->bytes = g_bytes_new_take(text, len);
  } else {
    j->bytes = paint_png(j->w, j->h, j->rgb);
    if (j->bytes) g_file_set_contents(path, g_bytes_get_data(j->bytes, NULL), (gssize)g_bytes_get_size(j->bytes), NULL);
  }
  g_free(path);
  g_idle_add_full(G_PRIORITY_DEFAULT, big_done, j, NULL);
  return NULL;
}

static void handle(SoupServer* server, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer data) {
  (void)server;
  (void)data;
  const char* delay = query ? g_hash_table_lookup(query, "delay") : NULL;
  if (g_getenv("SCREENING_CONSOLE")) {
    const char* range = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Range");
    g_print("serve %s %s\n", path, range ? range : "");
  }
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Access-Control-Allow-Origin", "*");
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control", "max-age=3600");
  if (g_str_has_prefix(path, "/pic/") || g_str_has_prefix(path, "/vid/")) {
    gboolean video = g_str_has_prefix(path, "/vid/");
    const char* c = query ? g_hash_table_lookup(query, "c") : NULL;
    const char* v = query ? g_hash_table_lookup(query, "v") : NULL;
    int w = query && g_hash_table_lookup(query, "w") ? atoi(g_hash_table_lookup(query, "w")) : 200;
    int h = query && g_hash_table_lookup(query, "h") ? atoi(g_hash_table_lookup(query, "h")) : 150;
    guint32 rgb = c ? (guint32)strtoul(c, NULL, 16) : 0x808080;
    if (w < 1 || h < 1 || w > 20000 || h > 20000) {
      soup_server_message_set_status(msg, 400, NULL);
      return;
    }
    char label[160];
    g_snprintf(label, sizeof label, "%s", path + 5);
    pic_for(rgb, label, v);
    char* key = g_strdup_printf("%c%dx%d:%06x", video ? 'v' : 'p', w, h, rgb);
    GBytes* bytes = g_hash_table_lookup(painted, key);
    if (!bytes && !video && (gint64)w * h > 4000000 && !(v && !strcmp(v, "broken"))) {
      Job* j = g_new0(Job, 1);
      j->msg = g_object_ref(msg);
      j->key = key;
      j->w = w;
      j->h = h;
      j->rgb = rgb;
      soup_server_message_pause(msg);
      g_thread_unref(g_thread_new("paint", big_paint, j));
      return;
    }
    if (!bytes) {
      bytes = video ? paint_video(rgb) : paint_png(w, h, rgb);
      if (bytes) g_hash_table_insert(painted, g_strdup(key), bytes);
    }
    g_free(key);
    if (!bytes || (v && !strcmp(v, "broken"))) {
      soup_server_message_set_status(msg, 404, NULL);
      return;
    }
    /* A complete 200 answer: the server turns it into the ranges a media player asks for. */
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Accept-Ranges", "bytes");
    soup_server_message_set_status(msg, 200, NULL);
    soup_server_message_set_response(msg, video ? "video/webm" : "image/png", SOUP_MEMORY_COPY, g_bytes_get_data(bytes, NULL),
                                     g_bytes_get_size(bytes));
  } else {
    char* file = g_build_filename(root_dir, "tests/pages/screening", path[0] == '/' ? path + 1 : path, NULL);
    gchar* text = NULL;
    gsize len = 0;
    if (strstr(path, "..") || !g_file_get_contents(file, &text, &len, NULL)) {
      soup_server_message_set_status(msg, 404, NULL);
      g_free(file);
      return;
    }
    const char* type = g_str_has_suffix(file, ".js") ? "text/javascript" : g_str_has_suffix(file, ".css") ? "text/css" : "text/html";
    soup_server_message_set_status(msg, 200, NULL);
    soup_server_message_set_response(msg, type, SOUP_MEMORY_TAKE, text, len);
    g_free(file);
  }
  if (delay && atoi(delay) > 0) {
    soup_server_message_pause(msg);
    g_timeout_add(atoi(delay), unpause, g_object_ref(msg));
  }
}

/* ---------------------------------------------------------------------------------------
 * Verdicts. */

static gint64 now_ms(void) { return g_get_monotonic_time() / 1000; }

typedef struct {
  gint64 id;
  char* res;
  Pic* safe_pic;
} Reply;

static void send_reply(Reply* r) {
  char* js = g_strdup_printf("window.__vxReply && __vxReply(%" G_GINT64_FORMAT ", %s)", r->id, r->res);
  webkit_web_view_evaluate_javascript(view, js, -1, WORLD, NULL, NULL, NULL, NULL);
  if (r->safe_pic && !r->safe_pic->safe_at) r->safe_pic->safe_at = now_ms();
  g_free(js);
  g_free(r->res);
  g_free(r);
}

/* Screen reads happen on this same loop, so every answer was sent either before a read
 * or after it. */
static gboolean due_reply(gpointer data) {
  send_reply(data);
  return G_SOURCE_REMOVE;
}

static void reply_later(gint64 id, char* res, Pic* safe_pic, int delay) {
  Reply* r = g_new0(Reply, 1);
  r->id = id;
  r->res = res;
  r->safe_pic = safe_pic;
  if (delay <= 0) due_reply(r);
  else g_timeout_add(delay, due_reply, r);
}

/* The colour at the middle of a JPEG snapshot the page sent. */
static Pic* pic_of_data_url(const char* url) {
  const char* comma = strchr(url, ',');
  if (!comma) return NULL;
  gsize len = 0;
  guchar* raw = g_base64_decode(comma + 1, &len);
  GdkPixbufLoader* ld = gdk_pixbuf_loader_new();
  Pic* found = NULL;
  if (gdk_pixbuf_loader_write(ld, raw, len, NULL) && gdk_pixbuf_loader_close(ld, NULL)) {
    GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(ld);
    int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb), n = gdk_pixbuf_get_n_channels(pb);
    const guchar* px = gdk_pixbuf_read_pixels(pb) + (h / 2) * gdk_pixbuf_get_rowstride(pb) + (w / 2) * n;
    int best = 1 << 30;
    GHashTableIter it;
    gpointer k, v;
    g_hash_table_iter_init(&it, pics);
    while (g_hash_table_iter_next(&it, &k, &v)) {
      Pic* p = v;
      int d = abs((int)((p->rgb >> 16) & 255) - px[0]) + abs((int)((p->rgb >> 8) & 255) - px[1]) + abs((int)(p->rgb & 255) - px[2]);
      if (d < best) { best = d; found = p; }
    }
    if (best > 30) found = NULL;
  } else {
    gdk_pixbuf_loader_close(ld, NULL);
  }
  g_object_unref(ld);
  g_free(raw);
  return found;
}

static Pic* pic_of_url(const char* url) {
  GUri* u = g_uri_parse(url, G_URI_FLAGS_NONE, NULL);
  if (!u) return NULL;
  Pic* p = NULL;
  const char* q = g_uri_get_query(u);
  GHashTable* params = q ? g_uri_parse_params(q, -1, "&", G_URI_PARAMS_NONE, NULL) : NULL;
  const char* c = params ? g_hash_table_lookup(params, "c") : NULL;
  const char* path = g_uri_get_path(u);
  if (c && (g_str_has_prefix(path, "/pic/") || g_str_has_prefix(path, "/vid/")))
    p = pic_for((guint32)strtoul(c, NULL, 16), path + 5, g_hash_table_lookup(params, "v"));
  if (params) g_hash_table_unref(params);
  g_uri_unref(u);
  return p;
}

static void classify(gint64 id, JsonObject* m) {
  classify_count++;
  const char* url = json_object_has_member(m, "url") && !json_object_get_null_member(m, "url") ? json_object_get_string_member(m, "url") : NULL;
  const char* data = json_object_has_member(m, "dataUrl") && !json_object_get_null_member(m, "dataUrl") ? json_object_get_string_member(m, "dataUrl") : NULL;
  gboolean video = json_object_has_member(m, "video") && json_object_get_boolean_member(m, "video");
  Pic* p = data ? pic_of_data_url(data) : url ? pic_of_url(url) : NULL;
  const char* v = p ? p->verdict : "good";
  if (p) p->asked++;
  char* res;
  Pic* safe = NULL;
  if (!strcmp(v, "bad")) res = g_strdup("{\"verdict\":\"unsafe\"}");
  else if (!strcmp(v, "error") && data) res = g_strdup("{\"verdict\":\"error\"}");
  else if (!strcmp(v, "error")) res = g_strdup("{\"verdict\":\"error\"}");
  else if (!strcmp(v, "busy") && p->asked <= 2) res = g_strdup("{\"verdict\":\"busy\"}");
  else if (!strcmp(v, "region") && video)
    res = g_strdup("{\"verdict\":\"regions\",\"boxes\":[{\"x0\":0.3,\"y0\":0.2,\"x1\":0.7,\"y1\":0.9,\"face\":false}],\"text\":[]}");
  else if (!strcmp(v, "region")) res = g_strdup_printf("{\"verdict\":\"regions\",\"image\":\"%s\"}", copy_data_url());
  else {
    res = g_strdup("{\"verdict\":\"safe\"}");
    safe = p;
  }
  int delay = delay_min + (delay_max > delay_min ? g_random_int_range(0, delay_max - delay_min) : 0);
  reply_later(id, res, safe, delay);
}

static const char* settings_view =
    "{\"enabled\":true,\"pausedUntil\":0,\"mode\":\"porda\",\"sensitivity\":\"med\",\"pordaCover\":\"body\",\"filterVideos\":true,"
    "\"cover\":\"blur\",\"blurAmount\":28,\"failClosed\":true,\"allowReveal\":true,\"allowlist\":[],\"hideExplicit\":true,"
    "\"hideImmodest\":true,\"hideWomenFaces\":true,\"hideWomenBody\":false,\"hideParts\":true,\"partChest\":true,\"partBelly\":true,"
    "\"partArms\":true,\"partLegs\":true,\"partButtocks\":true,\"partFeet\":false,\"partsMen\":false,\"hideMen\":false,"
    "\"hideAll\":false,\"preciseParts\":false}";

static void on_ipc(WebKitUserContentManager* m, WebKitJavascriptResult* r, gpointer data) {
  (void)m;
  (void)data;
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
  JsonParser* parser = json_parser_new();
  if (json_parser_load_from_data(parser, text, -1, NULL) && JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser))) {
    JsonObject* o = json_node_get_object(json_parser_get_root(parser));
    gint64 id = json_object_has_member(o, "id") ? json_object_get_int_member(o, "id") : -1;
    JsonObject* msg = json_object_has_member(o, "msg") ? json_object_get_object_member(o, "msg") : NULL;
    const char* type = msg && json_object_has_member(msg, "type") ? json_object_get_string_member(msg, "type") : "";
    if (!strcmp(type, "orvex:getSettings")) {
      reply_later(id, g_strdup(settings_view), NULL, 2);
    } else if (!strcmp(type, "orvex:classify")) {
      classify(id, msg);
    } else if (!strcmp(type, "orvex:stats")) {
      stats_scanned += (int)json_object_get_int_member(msg, "scanned");
      stats_hidden += (int)json_object_get_int_member(msg, "hidden");
      reply_later(id, g_strdup("null"), NULL, 0);
    } else if (id >= 0) {
      reply_later(id, g_strdup("null"), NULL, 0);
    }
  }
  g_object_unref(parser);
  g_free(text);
}

/* ---------------------------------------------------------------------------------------
 * What is injected. */

static char* read_root_file(const char* rel) {
  char* path = g_build_filename(root_dir, rel, NULL);
  gchar* text = NULL;
  if (!g_file_get_contents(path, &text, NULL, NULL)) {
    g_printerr("cannot read %s\n", path);
    exit(2);
  }
  g_free(path);
  return text;
}

static char* replace(const char* text, const char* what, const char* with) {
  const char* at = strstr(text, what);
  if (!at) return g_strdup(text);
  GString* s = g_string_new_len(text, at - text);
  g_string_append(s, with);
  g_string_append(s, at + strlen(what));
  return g_string_free(s, FALSE);
}

static void inject(gboolean on) {
  webkit_user_content_manager_remove_all_scripts(ucm);
  webkit_user_content_manager_remove_all_style_sheets(ucm);
  if (!on) return;
  char* guard = read_root_file("assets/inject/guard.css");
  char* shadow = read_root_file("assets/inject/page-world.js");
  char* standin = read_root_file("tools/screening-check/bridge-standin.js");
  char* css = read_root_file("assets/inject/content.css");
  char* shared = read_root_file("assets/inject/shared.js");
  char* content = read_root_file("assets/inject/content.js");
  JsonNode* node = json_node_new(JSON_NODE_VALUE);
  json_node_set_string(node, css);
  char* css_literal = json_to_string(node, FALSE);
  json_node_unref(node);
  char* payload = g_strconcat(shared, "\n;\n", content, NULL);
  char* a = replace(standin, "__VX_CSS__", css_literal);
  char* b = replace(a, "__VX_PAYLOAD__", payload);
  webkit_user_content_manager_add_style_sheet(
      ucm, webkit_user_style_sheet_new(guard, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL));
  if (!g_getenv("SCREENING_NO_PAGE_WORLD"))
    webkit_user_content_manager_add_script(
        ucm, webkit_user_script_new(shadow, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL));
  webkit_user_content_manager_add_script(
      ucm, webkit_user_script_new_for_world(b, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                            WORLD, NULL, NULL));
  g_free(guard); g_free(shadow); g_free(standin); g_free(css); g_free(shared); g_free(content);
  g_free(css_literal); g_free(payload); g_free(a); g_free(b);
}

/* ---------------------------------------------------------------------------------------
 * Snapshots and the colour search. */


static void analyse(cairo_surface_t* s, gint64 asked_at) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
  const guint8* data = cairo_image_surface_get_data(s);
  /* Every other pixel of every other row: a picture showing 40 pixels shows 10 of them. */
  GHashTable* counts = g_hash_table_new(NULL, NULL);
  for (int y = 0; y < h; y += 2) {
    const guint32* row = (const guint32*)(data + (gsize)y * stride);
    for (int x = 0; x < w; x += 2) {
      guint32 rgb = row[x] & 0xffffff;
      if (!(known[rgb >> 3] & (1u << (rgb & 7)))) continue;
      gpointer n = g_hash_table_lookup(counts, GUINT_TO_POINTER(rgb));
      g_hash_table_insert(counts, GUINT_TO_POINTER(rgb), GINT_TO_POINTER(GPOINTER_TO_INT(n) + 1));
    }
  }
  GHashTableIter it;
  gpointer k, v;
  gboolean leaked = FALSE;
  g_hash_table_iter_init(&it, counts);
  while (g_hash_table_iter_next(&it, &k, &v)) {
    Pic* p = g_hash_table_lookup(pics, k);
    int n = GPOINTER_TO_INT(v) * 4;
    if (n < 40 || !strcmp(p->verdict, "small") || !strcmp(p->verdict, "broken")) continue;
    gboolean shown_ok = (!strcmp(p->verdict, "good") || !strcmp(p->verdict, "busy")) && p->safe_at && p->safe_at <= asked_at;
    if (!shown_ok) {
      p->leaks++;
      leaks_total++;
      leaked = TRUE;
      g_print("LEAK shot %d: %s (%s) %d px visible, safe answer %s\n", shots_total, p->label, p->verdict, n,
              p->safe_at ? "sent after this screen was read" : "never sent");
    }
  }
  if (leaked && keep_dir) {
    char* file = g_strdup_printf("%s/leak-%03d.png", keep_dir, shots_total);
    cairo_surface_write_to_png(s, file);
    g_free(file);
  }
  g_hash_table_unref(counts);
}

/* What is on screen: the window's pixels read back from the X server, which is what the
 * user would see (the engine's own snapshot call leaves out filters that the compositor
 * animates, so it is not used here). */
static GtkWidget* window_widget;
static guint snap_source;

static gboolean snap_tick(gpointer data) {
  (void)data;
  snap_source = 0;
  if (!snap_loop) return G_SOURCE_REMOVE;
  gint64 began = g_get_monotonic_time();
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(view));
  if (!gw) { snap_source = g_timeout_add(40, snap_tick, NULL); return G_SOURCE_REMOVE; }
  Display* dpy = GDK_WINDOW_XDISPLAY(gw);
  int w = gdk_window_get_width(gw), h = gdk_window_get_height(gw);
  gint64 at = now_ms();
  XImage* img = XGetImage(dpy, GDK_WINDOW_XID(gw), 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!img) { snap_source = g_timeout_add(40, snap_tick, NULL); return G_SOURCE_REMOVE; }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  guint8* data_out = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  gboolean direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xff0000;
  for (int y = 0; y < h; y++) {
    guint32* row = (guint32*)(data_out + (gsize)y * stride);
    if (direct) {
      const guint32* in = (const guint32*)(img->data + (gsize)y * img->bytes_per_line);
      for (int x = 0; x < w; x++) row[x] = in[x] & 0xffffff;
    } else {
      for (int x = 0; x < w; x++) row[x] = (guint32)XGetPixel(img, x, y) & 0xffffff;
    }
  }
  cairo_surface_mark_dirty(s);
  XDestroyImage(img);
  shots_total++;
  analyse(s, at);
  cairo_surface_destroy(s);
  /* Never more than a third of this program's time on reading the screen. */
  int spent = (int)((g_get_monotonic_time() - began) / 1000);
  snap_source = g_timeout_add(MAX(40, spent * 2), snap_tick, NULL);
  return G_SOURCE_REMOVE;
}

static void snap_next(void) {
  if (!snap_source) snap_source = g_timeout_add(40, snap_tick, NULL);
}

/* ---------------------------------------------------------------------------------------
 * Running scripts and waiting. */

static gboolean wake(gpointer data) { *(gboolean*)data = TRUE; return G_SOURCE_REMOVE; }

typedef struct { char* json; gboolean done; } Answer;

static void on_called(GObject* obj, GAsyncResult* res, gpointer data) {
  Answer* a = data;
  GError* err = NULL;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(obj), res, &err);
  if (v) {
    a->json = jsc_value_to_json(v, 0);
    g_object_unref(v);
  } else {
    a->json = g_strdup_printf("{\"error\":\"%s\"}", err ? err->message : "?");
    if (err) g_error_free(err);
  }
  a->done = TRUE;
}

/* Runs an async function body in the page (world NULL) or in the screening world and waits. */
static char* call(const char* body, const char* world) {
  Answer a = { 0 };
  webkit_web_view_call_async_javascript_function(view, body, -1, NULL, world, NULL, NULL, on_called, &a);
  while (!a.done) g_main_context_iteration(NULL, TRUE);
  return a.json ? a.json : g_strdup("null");
}

static void wait_ms(int ms) {
  gboolean done = FALSE;
  g_timeout_add(ms, wake, &done);
  while (!done) g_main_context_iteration(NULL, TRUE);
}

static gboolean loaded;
static void on_load(WebKitWebView* v, WebKitLoadEvent ev, gpointer data) {
  (void)v; (void)data;
  if (ev == WEBKIT_LOAD_FINISHED) loaded = TRUE;
}
static void load_and_wait(const char* path) {
  loaded = FALSE;
  if (g_getenv("SCREENING_CONSOLE")) g_print("loading %s\n", path);
  char* url = g_strconcat(base_url, path, NULL);
  webkit_web_view_load_uri(view, url);
  g_free(url);
  /* The engine's media player sometimes keeps re-reading a clip here, which holds back the
   * load event; the pages are usable long before, so the wait is capped. */
  gboolean late = FALSE;
  guint cap = g_timeout_add(12000, wake, &late);
  while (!loaded && !late) g_main_context_iteration(NULL, TRUE);
  if (!late) g_source_remove(cap);
}

static int cmp_double(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}
static double percentile(double* v, int n, double p) {
  if (n <= 0) return NAN;
  qsort(v, n, sizeof *v, cmp_double);
  int i = (int)ceil(p * n) - 1;
  return v[i < 0 ? 0 : i >= n ? n - 1 : i];
}

/* A JSON array of numbers from the page. */
static int numbers(const char* json, double* out, int max) {
  JsonParser* p = json_parser_new();
  int n = 0;
  if (json_parser_load_from_data(p, json, -1, NULL) && JSON_NODE_HOLDS_ARRAY(json_parser_get_root(p))) {
    JsonArray* a = json_node_get_array(json_parser_get_root(p));
    for (guint i = 0; i < json_array_get_length(a) && n < max; i++) out[n++] = json_array_get_double_element(a, i);
  }
  g_object_unref(p);
  return n;
}

/* ---------------------------------------------------------------------------------------
 * Modes. */

static int run_zero(void) {
  g_print("== zero unscreened frames: the 60-picture page\n");
  inject(!g_getenv("SCREENING_OFF"));
  snap_loop = TRUE;
  load_and_wait("zero.html");
  snap_next();
  char* steps = call("return window.__steps ? __steps() : 0;", NULL);
  int n = atoi(steps);
  g_free(steps);
  const char* only = g_getenv("SCREENING_STEPS");
  for (int i = 0; i < n; i++) {
    if (only) {
      char tagbuf[16];
      g_snprintf(tagbuf, sizeof tagbuf, ",%d,", i);
      char* list = g_strconcat(",", only, ",", NULL);
      gboolean skip = !strstr(list, tagbuf);
      g_free(list);
      if (skip) continue;
    }
    char* body = g_strdup_printf("return await window.__drive(%d);", i);
    char* r = call(body, NULL);
    g_print("  step %d: %s\n", i, r);
    g_free(body);
    g_free(r);
    if (g_getenv("SCREENING_STATES")) {
      char* st = call("return [...document.querySelectorAll('[data-want]')].map((e) => e.id + '=' + e.getAttribute('data-orvex')).join(' ');", WORLD);
      g_print("    %s\n", st);
      g_free(st);
    }
    wait_ms(350);
  }
  wait_ms(4000);
  snap_loop = FALSE;
  char* states = call(
      "const out = []; const look = (root) => { for (const el of root.querySelectorAll('[data-want]')) {"
      " const st = el.getAttribute('data-orvex'); const want = el.getAttribute('data-want');"
      " const src = el.getAttribute('src') || '';"
      " const got = want === 'copy' ? (st === 'safe' && src.startsWith('data:image/webp') ? 'copy' : st) : st;"
      " if (want !== 'any' && got !== want) out.push(el.id + ': want ' + want + ', got ' + got); }"
      " for (const el of root.querySelectorAll('*')) if (el.shadowRoot) look(el.shadowRoot); };"
      " look(document); for (const f of document.querySelectorAll('iframe')) { try { if (f.contentDocument) look(f.contentDocument); } catch (e) {} }"
      " return out;", WORLD);
  g_print("  final states that differ from the page's expectations: %s\n", states);
  gboolean states_ok = !strcmp(states, "[]");
  g_free(states);
  static double lat[4096];
  char* l = call("const p = window.__screenProbe; const out = []; for (const [id, v] of p.loads) if (p.finals.has(id)) out.push(p.finals.get(id) - v.at); return out;", WORLD);
  int nl = numbers(l, lat, 4096);
  g_free(l);
  g_print("  load-to-verdict over %d pictures (fake verdicts %d-%d ms): p50 %.0f ms, p95 %.0f ms\n", nl, delay_min, delay_max,
          percentile(lat, nl, 0.5), percentile(lat, nl, 0.95));
  g_print("  snapshots %d, leaks %d, checks asked %d, counts sent: scanned %d hidden %d\n", shots_total, leaks_total,
          classify_count, stats_scanned, stats_hidden);
  return leaks_total == 0 && states_ok ? 0 : 1;
}

/* Load to verdict with instant answers: what the script itself adds. */
static void run_latency(void) {
  int save_min = delay_min, save_max = delay_max;
  delay_min = delay_max = 0;
  inject(TRUE);
  load_and_wait("scroll200.html");
  wait_ms(1500);
  char* r = call("return await window.__scrollTest(2500);", NULL);
  g_free(r);
  wait_ms(800);
  static double lat[4096];
  char* l = call("const p = window.__screenProbe; const out = []; for (const [id, v] of p.loads) if (p.finals.has(id)) out.push(p.finals.get(id) - v.at); return out;", WORLD);
  int nl = numbers(l, lat, 4096);
  g_free(l);
  g_print("  load-to-verdict on the 200-picture page with instant answers, %d pictures: p50 %.1f ms, p95 %.1f ms\n", nl,
          percentile(lat, nl, 0.5), percentile(lat, nl, 0.95));
  delay_min = save_min;
  delay_max = save_max;
}

static int run_scroll(void) {
  g_print("== stalls while scrolling the 200-picture page (screening on and off in turn)\n");
  double worst_on = 0, worst_off = 0;
  int over_on = 0, over_off = 0;
  for (int round = 0; round < 6; round++) {
    gboolean on = round % 2 == 0;
    inject(on);
    load_and_wait("scroll200.html");
    wait_ms(1200);
    char* r = call("return await window.__scrollTest(4000);", NULL);
    JsonParser* p = json_parser_new();
    double worst = 0;
    int over = 0;
    if (json_parser_load_from_data(p, r, -1, NULL) && JSON_NODE_HOLDS_OBJECT(json_parser_get_root(p))) {
      JsonObject* o = json_node_get_object(json_parser_get_root(p));
      worst = json_object_get_double_member(o, "worst");
      over = (int)json_object_get_int_member(o, "over100");
    }
    g_object_unref(p);
    g_print("  %s: %s\n", on ? "on " : "off", r);
    g_free(r);
    if (on) { worst_on = MAX(worst_on, worst); over_on += over; }
    else { worst_off = MAX(worst_off, worst); over_off += over; }
  }
  g_print("  longest gap: on %.0f ms, off %.0f ms; gaps over 100 ms: on %d, off %d\n", worst_on, worst_off, over_on, over_off);
  run_latency();
  return 0;
}

static int run_cost(void) {
  g_print("== cost on a page without pictures (load event, screening on and off in turn)\n");
  enum { N = 24 };
  double on[N], off[N];
  int non = 0, noff = 0;
  for (int i = 0; i < 2 * N + 2; i++) {
    gboolean is_on = i % 2 == 0;
    inject(is_on);
    load_and_wait("empty.html");
    char* r = call("const n = performance.getEntriesByType('navigation')[0]; return n.loadEventStart;", NULL);
    double v = g_ascii_strtod(r, NULL);
    g_free(r);
    if (i < 2) continue; /* warm-up */
    if (is_on) on[non++] = v;
    else off[noff++] = v;
  }
  double mon = percentile(on, non, 0.5), moff = percentile(off, noff, 0.5);
  g_print("  median load: on %.1f ms, off %.1f ms, added %.1f ms (%d loads each)\n", mon, moff, mon - moff, non);
  return 0;
}

/* Loads one page, waits and prints the states of its [data-want] elements (for debugging
 * a page of one's own). */
static int run_page(const char* page) {
  inject(!g_getenv("SCREENING_OFF"));
  snap_loop = TRUE;
  load_and_wait(page);
  snap_next();
  wait_ms(3000);
  snap_loop = FALSE;
  char* st = call("return [...document.querySelectorAll('[data-want]')].map((e) => e.id + '=' + e.getAttribute('data-orvex') + ' filter=' + getComputedStyle(e).filter + ' bg=' + getComputedStyle(e).backgroundImage.slice(0, 40)).join(' ') + ' root=' + document.documentElement.outerHTML.slice(0, 120) + ' vis=' + document.visibilityState + ' raf=' + (await new Promise((r) => { requestAnimationFrame(() => r('ok')); setTimeout(() => r('none'), 500); }));", WORLD);
  g_print("%s\nleaks %d\n", st, leaks_total);
  g_free(st);
  return leaks_total != 0;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gst_init(&argc, &argv);
  const char* mode = argc > 1 ? argv[1] : "all";
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "--root") && i + 1 < argc) root_dir = argv[++i];
    else if (!strcmp(argv[i], "--keep") && i + 1 < argc) keep_dir = argv[++i];
    else if (!strcmp(argv[i], "--delay") && i + 2 < argc) { delay_min = atoi(argv[++i]); delay_max = atoi(argv[++i]); }
  }
  pics = g_hash_table_new(NULL, NULL);
  painted = g_hash_table_new(g_str_hash, g_str_equal);
  SoupServer* server = soup_server_new(NULL, NULL);
  soup_server_add_handler(server, NULL, handle, NULL, NULL);
  GError* err = NULL;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &err)) {
    g_printerr("server: %s\n", err->message);
    return 2;
  }
  GSList* uris = soup_server_get_uris(server);
  int port = g_uri_get_port(uris->data);
  g_slist_free_full(uris, (GDestroyNotify)g_uri_unref);
  base_url = g_strdup_printf("http://127.0.0.1:%d/", port);
  other_origin_url = g_strdup_printf("http://localhost:%d/", port);

  ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-received::vxipc", G_CALLBACK(on_ipc), NULL);
  webkit_user_content_manager_register_script_message_handler_in_world(ucm, "vxipc", WORLD);
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_widget = win;
  gtk_window_set_default_size(GTK_WINDOW(win), 1280, 820);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, NULL));
  WebKitSettings* s = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_write_console_messages_to_stdout(s, g_getenv("SCREENING_CONSOLE") != NULL);
  webkit_settings_set_media_playback_requires_user_gesture(s, FALSE);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  gtk_widget_show_all(win);
  loop = g_main_loop_new(NULL, FALSE);

  int rc = 0;
  if (!strcmp(mode, "page") && argc > 2) rc |= run_page(argv[2]);
  if (!strcmp(mode, "zero") || !strcmp(mode, "all")) rc |= run_zero();
  if (!strcmp(mode, "scroll") || !strcmp(mode, "all")) rc |= run_scroll();
  if (!strcmp(mode, "cost") || !strcmp(mode, "all")) rc |= run_cost();
  g_print(rc ? "FAILED\n" : "OK\n");
  return rc;
}
