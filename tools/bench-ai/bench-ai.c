/* Runs the real AI page in a real WebKitGTK view, as the browser does, and measures it.
 *
 *   bench-ai --manifest build/generated/assets/manifest.txt --pictures tools/bench-ai/pictures
 *            [--backend wasm|webgl|cpu] [--rounds N] [--window hidden|offscreen|shown]
 *            [--settings default|porda|explicit] [--throttle] [--only NAME]
 *
 * The internal origin is served from the asset manifest the build writes (the same files the
 * program embeds), with the page headers the browser sends. `/proxy?u=` serves the pictures
 * of the folder for addresses https://pictures.test/<name>, as the image copies would. The
 * page's `window.ipc.postMessage` goes to a script message handler here.
 *
 * Prints, per picture, the verdict and the time from the relay call to the answer; then
 * p50/p95 over all pictures and rounds, and the web process's memory (now and peak).
 * --throttle instead measures timers and animation frames in the view while it is never
 * shown, to check that a hidden view is not slowed down. */
#include <webkit2/webkit2.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define AI_CSP                                                                                  \
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self' data: blob: " \
  "http: https:; img-src 'self' data: blob:; style-src 'self'; worker-src 'self'; "           \
  "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'"

typedef struct {
  char* name;
  double* times;
  double* cpu;
  double* busiest;
  char** verdicts;
} Picture;

#define HUGE_NAME "bad-huge-16mib.jpg"

static GHashTable* manifest;  // tree path -> absolute file
static GHashTable* expected;  // picture -> accepted verdicts ("safe|regions", "*" for any answer)
static const char* pictures_dir;
static const char* source_dir;
static Picture* pics;
static int npics, rounds = 3, round_i, pic_i, warm_done;
static guint64 token = 0, waiting_token = 0;
static gint64 sent_at;
static double cpu_at;
static GHashTable* threads_at;
static int web_pid = -1;
static WebKitWebView* view;
static const char* settings_name = "default";
static const char* only;
static gboolean throttle_mode;
static gboolean failed_once;
static int exit_code;

static void die(const char* msg) {
  g_printerr("bench-ai: %s\n", msg);
  exit(1);
}

static void load_manifest(const char* path) {
  gchar* text = NULL;
  if (!g_file_get_contents(path, &text, NULL, NULL)) die("cannot read the manifest");
  manifest = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  gchar** lines = g_strsplit(text, "\n", -1);
  for (gchar** l = lines; *l; l++) {
    gchar* tab = strchr(*l, '\t');
    if (!tab) continue;
    *tab = 0;
    g_hash_table_insert(manifest, g_strdup(*l), g_strdup(tab + 1));
  }
  g_strfreev(lines);
  g_free(text);
}

static void load_expected(const char* path) {
  gchar* text = NULL;
  if (!g_file_get_contents(path, &text, NULL, NULL)) die("cannot read the expected verdicts");
  expected = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  gchar** lines = g_strsplit(text, "\n", -1);
  for (gchar** l = lines; *l; l++) {
    gchar** f = g_strsplit_set(g_strstrip(*l), " \t", 2);
    if (f[0] && f[0][0] && f[0][0] != '#' && f[1]) g_hash_table_insert(expected, g_strdup(f[0]), g_strdup(g_strstrip(f[1])));
    g_strfreev(f);
  }
  g_strfreev(lines);
  g_free(text);
}

// Whether every picture got an accepted verdict in every round; prints each miss.
static gboolean check_verdicts(void) {
  gboolean ok = TRUE;
  for (int i = 0; i < npics; i++) {
    if (only && !strstr(pics[i].name, only)) continue;
    const char* want = g_hash_table_lookup(expected, pics[i].name);
    for (int r = 0; r < rounds; r++) {
      const char* got = pics[i].verdicts[r];
      gboolean fine = FALSE;
      if (!want) {
        fine = FALSE;
      } else if (got && strcmp(got, "null") != 0) {
        gchar** alts = g_strsplit(want, "|", -1);
        for (gchar** a = alts; *a; a++) fine = fine || strcmp(*a, "*") == 0 || strcmp(*a, got) == 0;
        g_strfreev(alts);
      }
      if (!fine) {
        printf("CHECK FAILED: %s round %d: got %s, expected %s\n", pics[i].name, r + 1, got ? got : "no answer",
               want ? want : "(no row in the expected list)");
        ok = FALSE;
      }
    }
  }
  return ok;
}

static const char* type_for(const char* path) {
  const char* dot = strrchr(path, '.');
  const char* ext = dot ? dot + 1 : path;
  static const char* map[][2] = {{"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
                                 {"css", "text/css; charset=utf-8"},   {"json", "application/json"},
                                 {"png", "image/png"},                 {"svg", "image/svg+xml"},
                                 {"wasm", "application/wasm"},         {"jpg", "image/jpeg"},
                                 {"gif", "image/gif"},                 {"webp", "image/webp"}};
  for (size_t i = 0; i < G_N_ELEMENTS(map); i++)
    if (strcmp(ext, map[i][0]) == 0) return map[i][1];
  return "application/octet-stream";
}

static void respond(WebKitURISchemeRequest* req, int status, const char* type, gchar* body, gsize len) {
  GInputStream* s = g_memory_input_stream_new_from_data(body, len, g_free);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(s, len);
  webkit_uri_scheme_response_set_status(r, status, status == 200 ? "OK" : "Not Found");
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(h, "Content-Type", type);
  soup_message_headers_append(h, "Cache-Control", "no-cache");
  if (g_getenv("BENCH_AI_COI")) {
    // Cross-origin isolation, which WASM threads need (SharedArrayBuffer).
    soup_message_headers_append(h, "Cross-Origin-Opener-Policy", "same-origin");
    soup_message_headers_append(h, "Cross-Origin-Embedder-Policy", "require-corp");
    soup_message_headers_append(h, "Cross-Origin-Resource-Policy", "same-origin");
  }
  if (g_str_has_prefix(type, "text/html")) {
    const char* csp = g_getenv("BENCH_AI_CSP");
    soup_message_headers_append(h, "Content-Security-Policy", csp ? csp : AI_CSP);
    soup_message_headers_append(h, "X-Frame-Options", "SAMEORIGIN");
  }
  webkit_uri_scheme_response_set_http_headers(r, h);
  webkit_uri_scheme_response_set_content_type(r, type);
  webkit_uri_scheme_request_finish_with_response(req, r);
  g_object_unref(r);
  g_object_unref(s);
}

static void not_found(WebKitURISchemeRequest* req) { respond(req, 404, "text/plain", g_strdup("Not found"), 9); }

static void serve_file(WebKitURISchemeRequest* req, const char* file, const char* type) {
  gchar* data = NULL;
  gsize len = 0;
  if (!g_file_get_contents(file, &data, &len, NULL)) {
    not_found(req);
    return;
  }
  respond(req, 200, type, data, len);
}

static void on_scheme(WebKitURISchemeRequest* req, gpointer unused) {
  (void)unused;
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(req), G_URI_FLAGS_ENCODED, NULL);
  if (!uri) {
    not_found(req);
    return;
  }
  const char* path = g_uri_get_path(uri);
  while (*path == '/') path++;
  if (strcmp(path, "proxy") == 0) {
    const char* q = g_uri_get_query(uri);
    GHashTable* params = q ? g_uri_parse_params(q, -1, "&", G_URI_PARAMS_WWW_FORM, NULL) : NULL;
    const char* u = params ? g_hash_table_lookup(params, "u") : NULL;
    const char* prefix = "https://pictures.test/";
    if (u && g_str_has_prefix(u, prefix)) {
      gchar* name = g_strndup(u + strlen(prefix), strcspn(u + strlen(prefix), "?#"));
      if (strcmp(name, HUGE_NAME) == 0) {
        // Made here rather than shipped: a body one byte over the copies' 15 MiB limit.
        gsize len = 15 * 1024 * 1024 + 1;
        gchar* body = g_malloc0(len);
        memcpy(body, "\xff\xd8\xff\xe0", 4);
        respond(req, 200, "image/jpeg", body, len);
      } else if (!strchr(name, '/') && name[0] != '.') {
        gchar* file = g_build_filename(pictures_dir, name, NULL);
        // A body that lies about being a picture is served with the type its name claims.
        serve_file(req, file, type_for(name));
        g_free(file);
      } else {
        not_found(req);
      }
      g_free(name);
    } else {
      not_found(req);
    }
    if (params) g_hash_table_unref(params);
  } else if (g_str_has_prefix(path, "bench/")) {
    gchar* file = g_build_filename(source_dir, path + 6, NULL);
    serve_file(req, file, type_for(path));
    g_free(file);
  } else if (g_getenv("BENCH_AI_FAIL_ONCE") && strcmp(path, g_getenv("BENCH_AI_FAIL_ONCE")) == 0 && !failed_once) {
    // One failed model download, to watch the engine report it and try again later.
    failed_once = TRUE;
    not_found(req);
  } else {
    const char* file = g_hash_table_lookup(manifest, path);
    if (file) serve_file(req, file, type_for(path));
    else not_found(req);
  }
  g_uri_unref(uri);
}

static long proc_kb(int pid, const char* field) {
  gchar* path = g_strdup_printf("/proc/%d/status", pid);
  gchar* text = NULL;
  long kb = -1;
  if (g_file_get_contents(path, &text, NULL, NULL)) {
    const char* at = strstr(text, field);
    if (at) kb = strtol(at + strlen(field) + 1, NULL, 10);
  }
  g_free(text);
  g_free(path);
  return kb;
}

// The web process of this harness: a WebKitWebProcess whose parent is us.
static int web_process(void) {
  DIR* d = opendir("/proc");
  struct dirent* e;
  int found = -1;
  while (d && (e = readdir(d))) {
    int pid = atoi(e->d_name);
    if (pid <= 0) continue;
    gchar* p = g_strdup_printf("/proc/%d/stat", pid);
    gchar* stat = NULL;
    if (g_file_get_contents(p, &stat, NULL, NULL)) {
      const char* close = strrchr(stat, ')');
      int ppid = close ? atoi(close + 4) : -1;
      if (ppid == getpid() && strstr(stat, "(WebKitWebProces")) found = pid;
    }
    g_free(stat);
    g_free(p);
  }
  if (d) closedir(d);
  return found;
}

// CPU time (user + system) the web process has used, in milliseconds; on a shared machine
// this tells the engine's own cost apart from time spent waiting for a processor.
static double process_cpu_ms_at(const char* dir) {
  gchar* p = g_strdup_printf("%s/stat", dir);
  gchar* stat = NULL;
  double ms = 0;
  if (g_file_get_contents(p, &stat, NULL, NULL)) {
    const char* close = strrchr(stat, ')');
    if (close) {
      gchar** f = g_strsplit(close + 2, " ", -1);
      if (g_strv_length(f) > 13) ms = (atof(f[11]) + atof(f[12])) * 1000.0 / sysconf(_SC_CLK_TCK);
      g_strfreev(f);
    }
  }
  g_free(stat);
  g_free(p);
  return ms;
}

static double process_cpu_ms(int pid) {
  gchar* dir = g_strdup_printf("/proc/%d", pid);
  double ms = process_cpu_ms_at(dir);
  g_free(dir);
  return ms;
}

// CPU time of each thread of the web process (thread id -> ms). The busiest thread's share of
// one picture bounds from below what the picture takes on an idle machine with a processor per
// thread, which a busy shared machine cannot show in wall time.
static GHashTable* threads_cpu(int pid) {
  GHashTable* t = g_hash_table_new_full(g_direct_hash, g_direct_equal, NULL, g_free);
  gchar* dir_path = g_strdup_printf("/proc/%d/task", pid);
  GDir* dir = g_dir_open(dir_path, 0, NULL);
  const char* name;
  while (dir && (name = g_dir_read_name(dir))) {
    int tid = atoi(name);
    gchar* p = g_strdup_printf("%s/%s", dir_path, name);
    double* ms = g_new(double, 1);
    *ms = process_cpu_ms_at(p);
    g_hash_table_insert(t, GINT_TO_POINTER(tid), ms);
    g_free(p);
  }
  if (dir) g_dir_close(dir);
  g_free(dir_path);
  return t;
}

static double busiest_since(GHashTable* before, GHashTable* after) {
  GHashTableIter it;
  gpointer key, value;
  double most = 0;
  g_hash_table_iter_init(&it, after);
  while (g_hash_table_iter_next(&it, &key, &value)) {
    double* was = g_hash_table_lookup(before, key);
    double d = *(double*)value - (was ? *was : 0);
    if (d > most) most = d;
  }
  return most;
}

static int cmp_double(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static void eval_js(const char* js) { webkit_web_view_evaluate_javascript(view, js, -1, NULL, NULL, NULL, NULL, NULL); }

static const char* hide_for(const char* name) {
  if (strcmp(name, "explicit") == 0)
    return "{\"explicit\":true,\"immodest\":true,\"womenFaces\":false,\"womenBody\":false,\"men\":false,"
           "\"partsMen\":false,\"precise\":false,\"parts\":{}}";
  if (strcmp(name, "porda") == 0) return "null";
  // The settings record's defaults, as the page script builds the checklist from them.
  return "{\"explicit\":true,\"immodest\":true,\"womenFaces\":true,\"womenBody\":false,\"men\":false,"
         "\"partsMen\":false,\"precise\":false,\"parts\":{\"chest\":true,\"belly\":true,\"arms\":true,"
         "\"legs\":true,\"buttocks\":true,\"feet\":false}}";
}

static void report(void) {
  int total = npics * rounds, n = 0, nc = 0;
  double* all = g_new(double, total);
  double* cpus = g_new(double, total);
  double* busy = g_new(double, total);
  printf("\n%-28s %-9s", "picture", "verdict");
  for (int r = 0; r < rounds; r++) printf("  round%-3d", r + 1);
  printf("\n");
  for (int i = 0; i < npics; i++) {
    printf("%-28s %-9s", pics[i].name, pics[i].verdicts[rounds - 1] ? pics[i].verdicts[rounds - 1] : "?");
    for (int r = 0; r < rounds; r++) {
      printf(" %8.1f", pics[i].times[r]);
      // The first round includes each code path's first run; the figures come from the rest.
      // Bad inputs are answered without the models and would flatter the figures.
      if ((r > 0 || rounds == 1) && !g_str_has_prefix(pics[i].name, "bad-") && pics[i].verdicts[r]) {
        all[n++] = pics[i].times[r];
        busy[nc] = pics[i].busiest[r];
        cpus[nc++] = pics[i].cpu[r];
      }
    }
    printf("\n");
  }
  if (!n) die("no picture was judged");
  qsort(all, n, sizeof(double), cmp_double);
  qsort(cpus, nc, sizeof(double), cmp_double);
  int pid = web_process();
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = -1;
  printf("\nper-picture verdict time over %d runs (ms): p50 %.1f  p95 %.1f  max %.1f\n", n, all[n / 2],
         all[(int)(n * 0.95) < n ? (int)(n * 0.95) : n - 1], all[n - 1]);
  printf("web process CPU time per picture (ms):        p50 %.1f  p95 %.1f  (load average %.1f on %ld cores)\n",
         cpus[nc / 2], cpus[(int)(nc * 0.95) < nc ? (int)(nc * 0.95) : nc - 1], load[0], sysconf(_SC_NPROCESSORS_ONLN));
  g_free(cpus);
  qsort(busy, nc, sizeof(double), cmp_double);
  printf("busiest thread's CPU time per picture (ms):   p50 %.1f  p95 %.1f  (what an idle machine would take at best)\n",
         busy[nc / 2], busy[(int)(nc * 0.95) < nc ? (int)(nc * 0.95) : nc - 1]);
  g_free(busy);
  printf("AI view web process memory: now %.1f MiB, peak %.1f MiB\n", proc_kb(pid, "VmRSS:") / 1024.0,
         proc_kb(pid, "VmHWM:") / 1024.0);
  g_free(all);
  eval_js("window.ipc.postMessage(JSON.stringify({kind:'benchInfo', info: window.__vxAiInfo, "
          "memory: (window.tf && tf.memory && tf.memory()) || null, "
          "wasmHeapMiB: (function () { try { return tf.backend().wasm.HEAPU8.length / 1048576; } catch (e) { return null; } })()}))");
}

static void send_next(void) {
  while (pic_i < npics && only && !strstr(pics[pic_i].name, only)) pic_i++;
  if (pic_i >= npics) {
    pic_i = 0;
    if (web_pid > 0)
      g_printerr("after round %d: web process %.1f MiB\n", round_i + 1, proc_kb(web_pid, "VmRSS:") / 1024.0);
    round_i++;
    if (round_i >= rounds) {
      report();
      return;
    }
    while (pic_i < npics && only && !strstr(pics[pic_i].name, only)) pic_i++;
  }
  Picture* p = &pics[pic_i];
  waiting_token = ++token;
  // Each round asks under a new address, so no cache answers for the engine.
  gchar* js = g_strdup_printf(
      "window.__vxAi && __vxAi(%" G_GUINT64_FORMAT ", {target:'offscreen', type:'classify', req:{url:"
      "'https://pictures.test/%s?r=%d', dataUrl:null, cacheId:'https://pictures.test/%s?r=%d', noCache:null, "
      "mode:'porda', sensitivity:'med', cover:'body', hide:%s, urgent:true, video:null}})",
      waiting_token, p->name, round_i, p->name, round_i, hide_for(settings_name));
  if (web_pid < 0) web_pid = web_process();
  cpu_at = process_cpu_ms(web_pid);
  if (threads_at) g_hash_table_unref(threads_at);
  threads_at = threads_cpu(web_pid);
  sent_at = g_get_monotonic_time();
  eval_js(js);
  g_free(js);
}

static void on_message(WebKitUserContentManager* m, WebKitJavascriptResult* res, gpointer unused) {
  (void)m;
  (void)unused;
  JSCValue* v = webkit_javascript_result_get_js_value(res);
  gchar* text = jsc_value_to_string(v);
  if (strstr(text, "\"kind\":\"aiReady\"")) {
    g_printerr("aiReady\n");
    if (throttle_mode) {
      eval_js("VXThrottleProbe()");
    } else {
      eval_js("__vxAi(0, {target:'offscreen', type:'preload', people:true, precise:false});"
              "VXEngine.preload(true, false).then(() => ipc.postMessage(JSON.stringify({kind:'benchWarm'})))");
    }
  } else if (strstr(text, "\"kind\":\"benchWarm\"") && !warm_done) {
    warm_done = 1;
    g_printerr("warm\n");
    const char* probe = g_getenv("BENCH_AI_EVAL");
    if (probe) {
      // A developer's measurement in the warmed-up page instead of the picture run.
      if (web_pid < 0) web_pid = web_process();
      cpu_at = process_cpu_ms(web_pid);
      gchar* js = g_strdup_printf("Promise.resolve().then(async () => (%s)).then((r) => ipc.postMessage(JSON.stringify({kind:'throttle', eval: r})), (e) => ipc.postMessage(JSON.stringify({kind:'throttle', error: String(e)})))", probe);
      eval_js(js);
      g_free(js);
      return;
    }
    send_next();
  } else if (strstr(text, "\"kind\":\"ai\"")) {
    gchar* want = g_strdup_printf("\"token\":%" G_GUINT64_FORMAT ",", waiting_token);
    if (waiting_token && strstr(text, want)) {
      double ms = (g_get_monotonic_time() - sent_at) / 1000.0;
      const char* vv = strstr(text, "\"verdict\":\"");
      gchar* verdict = vv ? g_strndup(vv + 11, strcspn(vv + 11, "\"")) : g_strdup("null");
      pics[pic_i].times[round_i] = ms;
      pics[pic_i].cpu[round_i] = process_cpu_ms(web_pid) - cpu_at;
      GHashTable* now = threads_cpu(web_pid);
      pics[pic_i].busiest[round_i] = busiest_since(threads_at, now);
      g_hash_table_unref(now);
      g_free(pics[pic_i].verdicts[round_i]);
      pics[pic_i].verdicts[round_i] = verdict;
      g_printerr("%-28s %-8s %8.1f ms\n", pics[pic_i].name, verdict, ms);
      if (g_getenv("BENCH_AI_STAGES")) eval_js("ipc.postMessage(JSON.stringify({kind:'stages', last: __vxAiInfo.last, tensors: tf.memory().numTensors}))");
      waiting_token = 0;
      pic_i++;
      send_next();
    }
    g_free(want);
  } else if (strstr(text, "\"kind\":\"benchInfo\"") || strstr(text, "\"kind\":\"throttle\"")) {
    printf("%s\n", text);
    if (expected && !throttle_mode) {
      gboolean ok = check_verdicts();
      printf("%s\n", ok ? "verdicts: all as expected" : "verdicts: some differ from the expected list");
      if (!ok) exit_code = 1;
    }
    if (g_getenv("BENCH_AI_EVAL")) printf("web process CPU during the measurement: %.0f ms\n", process_cpu_ms(web_pid) - cpu_at);
    gtk_main_quit();
  } else if (strstr(text, "\"kind\":\"aiModel\"") || strstr(text, "\"kind\":\"stages\"")) {
    g_printerr("%s\n", text);
  }
  g_free(text);
}

static gboolean on_timeout(gpointer unused) {
  (void)unused;
  die("timed out");
  return G_SOURCE_REMOVE;
}

static int by_name(const void* a, const void* b) { return strcmp(((const Picture*)a)->name, ((const Picture*)b)->name); }

int main(int argc, char** argv) {
  const char* manifest_path = NULL;
  const char* backend = NULL;
  const char* window_kind = "hidden";
  const char* check_path = NULL;
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : NULL;
    if (strcmp(a, "--manifest") == 0 && next) manifest_path = argv[++i];
    else if (strcmp(a, "--pictures") == 0 && next) pictures_dir = argv[++i];
    else if (strcmp(a, "--backend") == 0 && next) backend = argv[++i];
    else if (strcmp(a, "--rounds") == 0 && next) { rounds = atoi(argv[++i]); if (rounds < 1) rounds = 1; }
    else if (strcmp(a, "--window") == 0 && next) window_kind = argv[++i];
    else if (strcmp(a, "--settings") == 0 && next) settings_name = argv[++i];
    else if (strcmp(a, "--only") == 0 && next) only = argv[++i];
    else if (strcmp(a, "--throttle") == 0) throttle_mode = TRUE;
    else if (strcmp(a, "--check") == 0 && next) check_path = argv[++i];
    else die("usage: bench-ai --manifest FILE --pictures DIR [--backend B] [--rounds N] [--window hidden|offscreen|shown] [--settings default|porda|explicit] [--only NAME] [--throttle]");
  }
  if (!manifest_path || !pictures_dir) die("--manifest and --pictures are required");
  load_manifest(manifest_path);
  if (check_path) load_expected(check_path);
  gchar* self_dir = g_path_get_dirname(__FILE__);
  source_dir = self_dir;

  GDir* dir = g_dir_open(pictures_dir, 0, NULL);
  if (!dir) die("cannot open the picture folder");
  const char* entry;
  GArray* list = g_array_new(FALSE, TRUE, sizeof(Picture));
  while ((entry = g_dir_read_name(dir))) {
    if (g_str_has_suffix(entry, ".md") || g_str_has_prefix(entry, "LICENSE") || entry[0] == '.') continue;
    Picture p = {g_strdup(entry), g_new0(double, 64), g_new0(double, 64), g_new0(double, 64), g_new0(char*, 64)};
    g_array_append_val(list, p);
  }
  g_dir_close(dir);
  Picture huge = {g_strdup(HUGE_NAME), g_new0(double, 64), g_new0(double, 64), g_new0(double, 64), g_new0(char*, 64)};
  g_array_append_val(list, huge);
  if (rounds > 64) rounds = 64;
  npics = list->len;
  pics = (Picture*)g_array_free(list, FALSE);
  qsort(pics, npics, sizeof(Picture), by_name);

  WebKitWebContext* ctx = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(ctx, "mirevo", on_scheme, NULL, NULL);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(sec, "mirevo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "mirevo");

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(ucm, "ipc");
  g_signal_connect(ucm, "script-message-received::ipc", G_CALLBACK(on_message), NULL);
  GString* pre = g_string_new(
      "window.ipc = { postMessage: function (t) { window.webkit.messageHandlers.ipc.postMessage(String(t)); } };");
  if (backend) g_string_append_printf(pre, "window.ORVEX_BACKEND = '%s';", backend);
  if (g_getenv("BENCH_AI_DEBUG")) g_string_append(pre, "window.ORVEX_DEBUG = true;");
  WebKitUserScript* us = webkit_user_script_new(pre->str, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(ucm, us);
  if (throttle_mode) {
    gchar* probe = NULL;
    gchar* probe_path = g_build_filename(source_dir, "throttle-probe.js", NULL);
    if (!g_file_get_contents(probe_path, &probe, NULL, NULL)) die("missing throttle-probe.js");
    webkit_user_content_manager_add_script(
        ucm, webkit_user_script_new(probe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                    NULL, NULL));
  }

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm, NULL));
  WebKitSettings* s = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
  webkit_settings_set_enable_webgl(s, TRUE);
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  // What the browser must set on its AI view (see the README): a view that is never shown
  // otherwise gets its timers throttled after a while.
  if (!g_getenv("BENCH_AI_DEFAULT_SETTINGS")) {
    WebKitFeatureList* all = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(all); i++) {
      WebKitFeature* f = webkit_feature_list_get(all, i);
      const char* id = webkit_feature_get_identifier(f);
      if (strcmp(id, "HiddenPageDOMTimerThrottling") == 0 || strcmp(id, "PageVisibilityBasedProcessSuppression") == 0)
        webkit_settings_set_feature_enabled(s, f, FALSE);
      if (strcmp(id, "CanvasFilters") == 0) webkit_settings_set_feature_enabled(s, f, TRUE);
    }
    webkit_feature_list_unref(all);
  }

  GtkWidget* win = strcmp(window_kind, "offscreen") == 0 ? gtk_offscreen_window_new() : gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 320, 240);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
  if (strcmp(window_kind, "hidden") != 0) gtk_widget_show_all(win);
  else gtk_widget_show(GTK_WIDGET(view));

  g_timeout_add_seconds(1800, on_timeout, NULL);
  webkit_web_view_load_uri(view, "mirevo://localhost/ai/ai.html");
  gtk_main();
  return exit_code;
}
