// Picture screening in the real browser: the page bridge and page scripts every tab is given,
// the page channel, the host's relay and the hidden AI view, over the page of about sixty
// pictures that come in every way a page has (scrolled in, lazy, swapped sources, srcset and
// picture sources, backgrounds from style sheets and script, SVG, image buttons, objects,
// canvases, videos, open and closed shadow roots, frames, blob: and data: addresses) and a
// page that fights back (forged states, a page that undoes our blur, replacement loops, a
// flood of mutations, 1 x 1 and 20000 x 20000 pictures, broken pictures).
//
// Every picture of the page is one solid colour of its own. While the page is driven, the
// screen is read back from the X server (what the user sees) again and again; a picture
// whose exact colour is on screen before the AI view sent a safe verdict for it is a picture
// shown unscreened. Screened pictures are always blurred and desaturated or covered, so
// their exact colour never shows.
//
// The fast form in the suite puts a stand-in of the AI page's engine behind the real relay
// (it judges by the verdict written into each picture's address, after a random delay); the
// same check with the real models runs when MIREVO_REAL_MODELS=1 (minutes, not seconds):
//   MIREVO_REAL_MODELS=1 tools/with-xvfb build/tests/mirevo_engine_tests --gtest_filter='ScreeningOnEngine.*'
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "core/adblock/ad_style.h"
#include "core/assets/asset_tree.h"
#include "core/fs/files.h"
#include "core/inject/page_script.h"
#include "core/origin/origin_server.h"
#include "core/settings/settings_store.h"
#include "core/text/utf8.h"
#include "engine_harness.h"
#include "host/browser.h"
#include "platform/urlparse/jsc_url_parser.h"
#include "test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// The source tree, as the build names it (a compiler cache may name this file relative to
// the build folder, so __FILE__ does not tell).
const std::filesystem::path kRoot = MIREVO_SOURCE_TREE;
const std::string kSite = "http://site.test";
// The page's frame of another origin comes from here: its pictures cannot be read from the
// page, and its screening runs in a document of its own.
const std::string kOther = "http://pictures.example";

// The fast forms drive the real engine for minutes: they run on request, like the real-model
// forms. Run after other engine tests in one process, the 60-picture check's page has been
// seen to keep its web process busy for many minutes (not yet explained; alone it passes in
// about two and a half minutes), so it is not part of every suite run.
bool screeningRequested() {
  const char* v = std::getenv("MIREVO_SCREENING_CHECK");
  return v && std::string(v) == "1";
}

bool realModels() {
  const char* v = std::getenv("MIREVO_REAL_MODELS");
  return v && *v && std::string(v) != "0";
}

std::string readSource(const std::string& rel) {
  auto bytes = fs::readFile(kRoot / rel);
  EXPECT_TRUE(bytes.has_value()) << rel;
  return bytes.value_or("");
}

// Runs a script in a view's page world and waits for its JSON result ("" when none came in
// time). Unlike the harness's evaluate(), an answer that comes after the wait is dropped
// safely: a page held busy by a flood must not write into a finished call.
std::string run(platform::ViewId view, const std::string& script, int timeoutMs = 10000) {
  struct Call {
    bool finished = false;
    std::string out;
  };
  auto call = std::make_shared<Call>();
  enginePlatform().runScript(view, script, [call](std::optional<std::string> r) {
    call->out = r.value_or("");
    call->finished = true;
  });
  spinUntil([&] { return call->finished; }, timeoutMs);
  return call->finished ? call->out : "";
}

// --- Pictures of one colour ---------------------------------------------------------------

std::uint32_t crc32(const std::string& data, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (unsigned char ch : data) crc = table[(crc ^ ch) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void putU32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
}

void chunk(std::string& png, const char* type, const std::string& data) {
  putU32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  putU32(png, crc32(body));
}

// A PNG of `w` x `h` pixels of colour `rgb`: one palette entry at one bit a pixel, so that
// even 20000 x 20000 is a few megabytes made in a moment.
std::string solidPng(int w, int h, std::uint32_t rgb) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  putU32(ihdr, static_cast<std::uint32_t>(w));
  putU32(ihdr, static_cast<std::uint32_t>(h));
  ihdr += std::string("\x01\x03\x00\x00\x00", 5);  // depth 1, palette, deflate, no filter, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "PLTE", std::string{static_cast<char>(rgb >> 16), static_cast<char>((rgb >> 8) & 0xff), static_cast<char>(rgb & 0xff)});
  GZlibCompressor* z = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 1);
  GOutputStream* mem = g_memory_output_stream_new_resizable();
  GOutputStream* out = g_converter_output_stream_new(mem, G_CONVERTER(z));
  const std::string row(1 + static_cast<std::size_t>((w + 7) / 8), '\0');
  for (int y = 0; y < h; ++y) g_output_stream_write_all(out, row.data(), row.size(), nullptr, nullptr, nullptr);
  g_output_stream_close(out, nullptr, nullptr);
  const auto* data = static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(mem)));
  chunk(png, "IDAT", std::string(data, g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(mem))));
  g_object_unref(out);
  g_object_unref(mem);
  g_object_unref(z);
  chunk(png, "IEND", "");
  return png;
}

std::string param(const std::string& url, const std::string& name) {
  const std::regex re("[?&]" + name + "=([^&#]*)");
  std::smatch m;
  return std::regex_search(url, m, re) ? m[1].str() : "";
}

struct Picture {
  std::string label, verdict;
  std::uint32_t rgb = 0;
};

// Serves the test pages of tests/pages/screening under kSite, and every picture and clip
// they name (found in their text), painted as its address says: /pic/<label>.png?w=&h=&c=&v=.
class ScreeningSite {
 public:
  explicit ScreeningSite(const std::string& probe) {
    auto& proxy = testProxy();
    for (const char* page : {"zero.html", "frame.html", "scroll200.html"}) {
      std::string text = readSource(std::string("tests/pages/screening/") + page);
      collect(text, page == std::string("scroll200.html") ? scroll_ : zero_);
      // The probe runs first in the page's own world: it notes when each picture loaded and
      // when the screening state was applied to it.
      if (const auto at = text.find("<head>"); at != std::string::npos) {
        text.insert(at + 6, "<script>window.__otherOrigin = '" + kOther + "';" + probe + "</script>");
      }
      for (const auto& site : {kSite, kOther}) proxy.add(site + "/" + page, text);
    }
    for (const char* script : {"zero.js", "scroll.js"}) {
      proxy.add(kSite + "/" + script, readSource(std::string("tests/pages/screening/") + script), "text/javascript");
    }
  }
  // Every picture of the site (the stand-in engine answers for all of them).
  const std::map<std::uint32_t, Picture>& pictures() const { return pictures_; }
  // The pictures of the 60-picture page and its frame: the colours a screen read looks
  // for there (the scrolling page's colours come close to some of them).
  const std::map<std::uint32_t, Picture>& zeroPictures() const { return zero_; }

 private:
  void collect(const std::string& text, std::map<std::uint32_t, Picture>& into) {
    static const std::regex re("/(pic|vid)/([A-Za-z0-9_]+)\\.(png|webm)\\?[^\"' )\\]]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
      const std::string url = it->str();
      const std::string kind = (*it)[1].str(), label = (*it)[2].str();
      Picture p{label, param(url, "v"), static_cast<std::uint32_t>(std::stoul(param(url, "c").empty() ? "808080" : param(url, "c"), nullptr, 16))};
      pictures_[p.rgb] = p;
      into[p.rgb] = p;
      for (const auto& site : {kSite, kOther}) {
        const std::string address = site + "/" + kind + "/" + label + "." + (*it)[3].str();
        if (p.verdict == "broken") {
          testProxy().add(address, "not a picture", "text/plain");
        } else if (kind == "vid") {
          // The clips of the page are made by tools/screening-check/make-video.c.
          testProxy().add(address, readSource("tests/fixtures/screening/" + label + ".webm"), "video/webm");
        } else {
          const int w = std::atoi(param(url, "w").c_str()), h = std::atoi(param(url, "h").c_str());
          testProxy().add(address, solidPng(w > 0 ? w : 200, h > 0 ? h : 150, p.rgb), "image/png",
                          std::atoi(param(url, "delay").c_str()));
        }
      }
    }
  }
  std::map<std::uint32_t, Picture> pictures_, zero_, scroll_;
};

// Runs in the page's own world before its scripts: when each picture of the top document
// loaded, and when its screening state first became final after that.
const char* kProbe = R"((function () {
  const loads = new Map(), finals = new Map();
  window.__probe = { loads, finals };
  // On the document: load events never reach the window.
  document.addEventListener('load', (e) => {
    const el = e.target;
    if (el && el.tagName === 'IMG' && el.id && !loads.has(el.id)) loads.set(el.id, performance.now());
  }, true);
  new MutationObserver((records) => {
    const now = performance.now();
    for (const r of records) {
      const el = r.target, st = el.getAttribute('data-orvex');
      if (el.id && loads.has(el.id) && !finals.has(el.id) && (st === 'safe' || st === 'hidden')) finals.set(el.id, now);
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-orvex'] });
  window.__latencies = () => [...loads].filter(([id]) => finals.has(id)).map(([id, t]) => finals.get(id) - t);
})();)";

// What the AI page answered, for every check: when, what, and about which picture. Installed
// between the AI page's bridge and its engine, by wrapping the engine's message listener.
const char* kAnswerLog = R"((function () {
  const log = window.__vxLog = [];
  const colourOf = (dataUrl) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => {
      const c = document.createElement('canvas');
      c.width = img.naturalWidth; c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
      resolve((d[0] << 16) | (d[1] << 8) | d[2]);
    };
    img.onerror = () => resolve(-1);
    img.src = dataUrl;
  });
  window.__vxColourOf = colourOf;
  const onMessage = chrome.runtime.onMessage, add = onMessage.addListener;
  onMessage.addListener = function (fn) {
    return add.call(onMessage, function (message, sender, reply) {
      if (!message || message.type !== 'classify') return fn(message, sender, reply);
      const req = message.req || {};
      const entry = { url: typeof req.url === 'string' ? req.url : '', rgb: -1, video: !!req.video, asked: Date.now(), data: typeof req.dataUrl === 'string' ? req.dataUrl.length : 0 };
      if (typeof req.dataUrl === 'string') colourOf(req.dataUrl).then((c) => { entry.rgb = c; });
      log.push(entry);
      return fn(message, sender, (res) => {
        entry.t = Date.now();
        entry.verdict = res && res.verdict ? res.verdict : null;
        reply(res);
      });
    });
  };
})();)";

// The stand-in engine of the fast form: answers by the verdict in the picture's address (or,
// for pixels sent along, by the colour of those pixels) after 30 to 400 ms.
std::string standInEngine(const std::map<std::uint32_t, Picture>& pictures) {
  nlohmann::json table = nlohmann::json::object();
  for (const auto& [rgb, p] : pictures) table[std::to_string(rgb)] = p.verdict;
  return R"((function () {
  const table = )" + table.dump() + R"(;
  const COPY = 'data:image/webp;base64,UklGRiQAAABXRUJQVlA4TBcAAAAvP8ALAAfQhS50of8BICH8Xy9G9D/1AwA=';
  const asked = new Map();
  const nearest = (rgb) => {
    let best = null, dist = 1e9;
    for (const k of Object.keys(table)) {
      const c = Number(k);
      const d = Math.abs((c >> 16) - (rgb >> 16)) + Math.abs(((c >> 8) & 255) - ((rgb >> 8) & 255)) + Math.abs((c & 255) - (rgb & 255));
      if (d < dist) { dist = d; best = table[k]; }
    }
    return dist <= 40 ? best : 'good';
  };
  const personBox = (dataUrl) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => {
      const c = document.createElement('canvas');
      const w = c.width = img.naturalWidth, h = c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, w, h).data;
      let stage = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
      for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        const grey = Math.abs(d[i] - 0x9a) + Math.abs(d[i + 1] - 0xa0) + Math.abs(d[i + 2] - 0xa6) < 24;
        if (grey) { stage++; continue; }
        x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
      }
      resolve(stage > w * h * 0.2 && x1 > x0 ? { x0: x0 / w, y0: y0 / h, x1: (x1 + 1) / w, y1: (y1 + 1) / h, face: false } : null);
    };
    img.onerror = () => resolve(null);
    img.src = dataUrl;
  });
  chrome.runtime.onMessage.addListener((message, sender, reply) => {
    if (!message || message.type !== 'classify') { reply(null); return false; }
    const req = message.req || {};
    const key = req.url || String(req.dataUrl || '').slice(0, 200);
    const m = /[?&]c=([0-9a-f]{6})/.exec(req.url || '');
    const verdictOf = req.url && m ? Promise.resolve(table[String(parseInt(m[1], 16))] || 'good')
      : req.dataUrl ? window.__vxColourOf(req.dataUrl).then((c) => (c < 0 ? 'error' : nearest(c))) : Promise.resolve('good');
    const answer = (v) => {
      const n = (asked.get(key) || 0) + 1;
      asked.set(key, n);
      let res = { verdict: 'safe' };
      if (v === 'bad') res = { verdict: 'unsafe' };
      else if (v === 'error') res = { verdict: 'error' };
      else if (v === 'busy' && n <= 2) res = { verdict: 'busy' };
      else if (v === 'region' && req.video) res = { verdict: 'regions', boxes: [{ x0: 0.3, y0: 0.2, x1: 0.7, y1: 0.9, face: false }], text: [] };
      else if (v === 'region') res = { verdict: 'regions', image: COPY };
      // The other kinds of picture are covered by other means than an img's blur: their
      // answers take long enough for the screen reads to see any that shows meanwhile.
      const slow = /\/pic\/(svgimg1|button1|object1|embed1)\./.test(req.url || '');
      setTimeout(() => reply(res), (slow ? 1500 : 30) + Math.random() * 370);
    };
    // A frame of the walking clip (a person on a grey stage): the box is where the stage
    // is not, so that masks have something to follow.
    if (req.video && req.dataUrl) {
      personBox(req.dataUrl).then((box) => {
        if (!box) return verdictOf.then(answer);
        setTimeout(() => reply({ verdict: 'regions', boxes: [box], text: [] }), 30 + Math.random() * 120);
      });
      return true;
    }
    verdictOf.then(answer);
    return true;
  });
})();)";
}

// The AI page as shipped, with the answer log between its bridge and its engine; or, for the
// fast form, the bridge, the log and the stand-in engine.
std::string aiPage(const std::optional<std::string>& standIn) {
  if (standIn) {
    return "<!doctype html><meta charset=utf-8><title>Mirevo AI</title><script src='ai-bridge.js'></script><script>" +
           std::string(kAnswerLog) + "</script><script>" + *standIn + "</script>";
  }
  std::string page = assets::text("ai/ai.html");
  const std::string bridge = "<script src=\"ai-bridge.js\"></script>";
  const auto at = page.find(bridge);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) page.insert(at + bridge.size(), "<script>" + std::string(kAnswerLog) + "</script>");
  return page;
}

// --- The browser ---------------------------------------------------------------------------

// The internal origin with the browser's image-proxy route (the AI view reads pictures
// through it); the rest as the harness answers.
class RoutesOrigin final : public origin::OriginHandler {
 public:
  explicit RoutesOrigin(origin::NetworkRoutes* routes)
      : previous_(enginePlatform().originHandler()), server_(std::filesystem::temp_directory_path(), routes) {
    enginePlatform().setOriginHandler(this);
  }
  ~RoutesOrigin() override { enginePlatform().setOriginHandler(previous_); }
  void handle(const origin::OriginRequest& request, std::shared_ptr<origin::OriginResponder> responder) override {
    auto path = origin::OriginServer::routePath(request.url);
    if (path && (*path == "proxy" || text::startsWith(*path, "favicon/"))) server_.handle(request, std::move(responder));
    else previous_->handle(request, std::move(responder));
  }

 private:
  origin::OriginHandler* previous_;
  origin::OriginServer server_;
};

struct MainContextHold {
  MainContextHold() { g_main_context_acquire(nullptr); }
  ~MainContextHold() { g_main_context_release(nullptr); }
};

struct ScreeningBrowser {
  ScreeningBrowser(const std::string& address, const nlohmann::json& patch, const std::optional<std::string>& standIn,
                   bool withPageScripts = true) {
    addInternalPage("ai/ai.html", aiPage(standIn));
    host::Options o;
    o.dataDir = data.path();
    auto record = settings::recordFromText(std::nullopt);
    record.update({{"warnInsecure", false}});  // the test proxy speaks no TLS
    record.update(patch);
    o.settings.emplace(data.path(), record);
    o.addresses = {address};
    if (withPageScripts) o.scripts = inject::shippedTabScripts(adblock::shippedAdStyleSheet());
    o.tickThread = false;
    o.exit = [] {};
    o.proxyUrl = testProxy().proxyUrl();
    browser = std::make_unique<host::Browser>(enginePlatform(), platform::threadUrlParser(), std::move(o));
    origin = std::make_unique<RoutesOrigin>(&browser->networkRoutes());
    browser->start();
  }
  ~ScreeningBrowser() {
    for (const auto* w : browser->windows()) enginePlatform().destroyWindow(w->id);
    origin.reset();
    // The next test gets the AI page as shipped.
    addInternalPage("ai/ai.html", assets::text("ai/ai.html"));
  }
  platform::ViewId tab() const { return browser->current()->tabs.at(0).view; }
  bool chromeReady() {
    return spinUntil([&] {
      const auto* w = browser->current();
      return w && !w->overlay && run(w->chrome, "document.querySelectorAll('#tabstrip .tab').length") != "0";
    }, 30000);
  }
  // The hidden AI view: the view whose page is the AI page (views are numbered in order).
  // Only this browser's views are asked, from its window's first: after other engine tests
  // in the same process the numbers start in the hundreds, and a view of an earlier test
  // that is gone answers nothing.
  platform::ViewId aiView() {
    if (ai) return ai;
    const platform::ViewId first = std::min(browser->current()->chrome, tab());
    // The real models keep the AI page busy for seconds at a time: each view gets time to
    // answer.
    for (platform::ViewId id = first; id < tab() + 8 && !ai; ++id) {
      if (run(id, "location.pathname", 5000) == "\"/ai/ai.html\"") ai = id;
    }
    return ai;
  }
  bool aiReady() { return spinUntil([&] { return browser->snapshot(*browser->current())["ai"]["ready"] == true; }, 600000); }

  MainContextHold hold;
  mirevo::testing::TempDir data;
  std::unique_ptr<host::Browser> browser;
  std::unique_ptr<RoutesOrigin> origin;
  platform::ViewId ai = 0;
};

// Runs an async step of the page (its own world) and waits for its answer.
std::string drive(platform::ViewId tab, const std::string& call, int timeoutMs = 120000) {
  run(tab, "window.__done = undefined; Promise.resolve(" + call + ").then((r) => { window.__done = JSON.stringify(r === undefined ? null : r); }, (e) => { window.__done = JSON.stringify('failed: ' + e); }); 1");
  std::string out;
  spinUntil([&] {
    out = run(tab, "window.__done === undefined ? '' : window.__done");
    return out.size() > 2;
  }, timeoutMs);
  return out;
}

// --- Reading the screen ---------------------------------------------------------------------

struct Shot {
  double at = 0;  // ms since 1970, just before the screen was read
  std::map<std::uint32_t, int> seen;  // known colours and how many pixels showed them
};

class ScreenWatch {
 public:
  explicit ScreenWatch(const std::map<std::uint32_t, Picture>& pictures) : known_(1u << 24, false) {
    for (const auto& [rgb, p] : pictures) known_[rgb] = true;
  }
  ~ScreenWatch() { stop(); }
  void start() {
    if (!source_) source_ = g_timeout_add(60, tick, this);
  }
  void stop() {
    if (source_) g_source_remove(source_);
    source_ = 0;
  }
  // Reads the screen now; the picture is kept as `keep` when given.
  Shot read(const char* keep = nullptr) {
    Shot s;
    GdkWindow* root = gdk_get_default_root_window();
    const int w = gdk_window_get_width(root), h = gdk_window_get_height(root);
    s.at = static_cast<double>(g_get_real_time()) / 1000.0;
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, 0, 0, w, h);
    if (!pb) return s;
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    // Every other pixel of every other row: a picture showing 40 pixels shows 10 of these.
    for (int y = 0; y < h; y += 2) {
      const guchar* row = px + static_cast<std::size_t>(y) * stride;
      for (int x = 0; x < w; x += 2) {
        const guchar* p = row + static_cast<std::size_t>(x) * n;
        const std::uint32_t rgb = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        if (known_[rgb]) s.seen[rgb] += 4;
      }
    }
    if (keep) gdk_pixbuf_save(pb, keep, "png", nullptr, nullptr);
    g_object_unref(pb);
    return s;
  }
  std::vector<Shot> shots;

 private:
  // With a folder for screenshots, the first read that shows each known colour is kept
  // too (first-<colour>-<read>.png), which is where a picture shown too early is seen.
  static gboolean tick(gpointer self) {
    auto* w = static_cast<ScreenWatch*>(self);
    Shot s = w->read();
    if (const char* dir = std::getenv("MIREVO_SCREENING_SHOTS"); dir && *dir) {
      std::string name;
      for (const auto& [rgb, n] : s.seen) {
        if (n < 40 || !w->firstSeen_.insert(rgb).second || name.size() > 60) continue;
        char c[8];
        std::snprintf(c, sizeof c, "-%06x", rgb);
        name += c;
      }
      if (!name.empty()) s = w->read((std::string(dir) + "/first" + name + "-" + std::to_string(w->shots.size()) + ".png").c_str());
    }
    w->shots.push_back(std::move(s));
    return G_SOURCE_CONTINUE;
  }
  std::set<std::uint32_t> firstSeen_;
  std::vector<bool> known_;
  guint source_ = 0;
};

struct Answer {
  double at = 0;
  std::string verdict;
  std::uint32_t rgb = 0;
};

// The AI page's answers, with each picture's colour (from its address, or from its pixels).
std::vector<Answer> answers(platform::ViewId ai) {
  std::vector<Answer> out;
  const std::string text = run(ai, "JSON.stringify(window.__vxLog || [])", 120000);
  if (text.size() < 2) return out;
  const auto log = nlohmann::json::parse(nlohmann::json::parse(text).get<std::string>(), nullptr, false);
  if (!log.is_array()) return out;
  for (const auto& e : log) {
    // Checks still waiting for their answer have no time and no verdict yet.
    if (!e.is_object() || !e.contains("t") || !e.contains("verdict") || !e["verdict"].is_string()) continue;
    Answer a;
    a.at = e.value("t", 0.0);
    a.verdict = e["verdict"].get<std::string>();
    const std::string c = param(e.value("url", ""), "c");
    if (!c.empty()) a.rgb = static_cast<std::uint32_t>(std::stoul(c, nullptr, 16));
    else if (e.value("rgb", -1) >= 0) a.rgb = e["rgb"].get<std::uint32_t>();
    else continue;
    out.push_back(a);
  }
  return out;
}

struct LeakReport {
  int leaks = 0;
  std::vector<std::string> lines;
};

// A picture is shown unscreened when at least 40 of its pixels are on screen before the AI
// view sent a safe verdict for its colour (pixels sent along as a snapshot are matched to the
// nearest colour of the page).
LeakReport findLeaks(const std::vector<Shot>& shots, const std::vector<Answer>& log,
                     const std::map<std::uint32_t, Picture>& pictures) {
  std::map<std::uint32_t, double> safeAt;
  auto nearest = [&](std::uint32_t rgb) -> std::optional<std::uint32_t> {
    if (pictures.count(rgb)) return rgb;
    std::optional<std::uint32_t> best;
    int dist = 1 << 30;
    for (const auto& [c, p] : pictures) {
      const int d = std::abs(int(c >> 16) - int(rgb >> 16)) + std::abs(int((c >> 8) & 255) - int((rgb >> 8) & 255)) +
                    std::abs(int(c & 255) - int(rgb & 255));
      if (d < dist) {
        dist = d;
        best = c;
      }
    }
    return dist <= 40 ? best : std::nullopt;
  };
  for (const auto& a : log) {
    if (a.verdict != "safe") continue;
    if (auto c = nearest(a.rgb)) {
      auto it = safeAt.find(*c);
      if (it == safeAt.end() || a.at < it->second) safeAt[*c] = a.at;
    }
  }
  // Per picture shown too early: the first and last screen read that showed it, how many
  // reads did, and the most pixels at once.
  struct Seen {
    std::size_t first = 0, last = 0, reads = 0;
    int most = 0;
  };
  std::map<std::uint32_t, Seen> early;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    for (const auto& [rgb, n] : shots[i].seen) {
      const Picture& p = pictures.at(rgb);
      // Pictures too small to judge are shown at once, as are pictures that did not load.
      if (n < 40 || p.verdict == "small" || p.verdict == "broken") continue;
      auto it = safeAt.find(rgb);
      if (it != safeAt.end() && it->second <= shots[i].at) continue;
      auto [e, fresh] = early.try_emplace(rgb);
      if (fresh) e->second.first = i;
      e->second.last = i;
      e->second.reads++;
      e->second.most = std::max(e->second.most, n);
    }
  }
  LeakReport r;
  r.leaks = static_cast<int>(early.size());
  for (const auto& [rgb, e] : early) {
    const Picture& p = pictures.at(rgb);
    const auto it = safeAt.find(rgb);
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", rgb);
    r.lines.push_back(p.label + " (" + p.verdict + ", #" + colour + "): up to " + std::to_string(e.most) + " px in " +
                      std::to_string(e.reads) + " reads, " + std::to_string(e.first) + " to " + std::to_string(e.last) +
                      "; safe verdict " + (it == safeAt.end() ? "never sent" : "sent later"));
  }
  return r;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::clamp(std::ceil(p * double(v.size())) - 1, 0.0, double(v.size() - 1)));
  return v[i];
}

std::vector<double> numbers(const std::string& json) {
  std::vector<double> out;
  auto v = nlohmann::json::parse(json, nullptr, false);
  if (v.is_string()) v = nlohmann::json::parse(v.get<std::string>(), nullptr, false);
  if (v.is_array()) {
    for (const auto& x : v) {
      if (x.is_number()) out.push_back(x.get<double>());
    }
  }
  return out;
}

// The states the page expects (`data-want`) that the elements do not have, over the
// document, its open shadow roots and its same-origin frames.
const char* kStateCheck = R"((() => {
  const out = [];
  const look = (root) => {
    for (const el of root.querySelectorAll('[data-want]')) {
      const st = el.getAttribute('data-orvex'), want = el.getAttribute('data-want');
      const src = el.getAttribute('src') || '';
      const got = want === 'copy' ? (st === 'safe' && src.startsWith('data:image/webp') ? 'copy' : st) : st;
      if (want !== 'any' && got !== want) out.push(el.id + ': want ' + want + ', got ' + got);
    }
    for (const el of root.querySelectorAll('*')) if (el.shadowRoot) look(el.shadowRoot);
  };
  look(document);
  for (const f of document.querySelectorAll('iframe')) { try { if (f.contentDocument) look(f.contentDocument); } catch (e) {} }
  return JSON.stringify(out);
})())";

std::string shotDir() {
  const char* keep = std::getenv("MIREVO_SCREENING_SHOTS");
  if (!keep || !*keep) return "";
  std::filesystem::create_directories(keep);
  return keep;
}

// Drives the 60-picture page through every step of its script while the screen is read, and
// returns what went wrong.
void runZeroPage(bool real) {
  ScreeningSite site(kProbe);
  std::optional<std::string> standIn;
  if (!real) standIn = standInEngine(site.zeroPictures());
  ScreeningBrowser b(kSite + "/zero.html", nlohmann::json::object(), standIn);
  ASSERT_TRUE(b.chromeReady());
  // The real models take minutes to load on a machine without a GPU; the check starts once
  // the AI view is ready, so that the figures are those of a browser in use.
  ASSERT_TRUE(b.aiReady()) << "the AI view never became ready";
  ASSERT_NE(b.aiView(), 0u) << "the AI view was not found";
  ScreenWatch watch(site.zeroPictures());
  watch.start();
  const platform::ViewId tab = b.tab();
  // The page as first shown (it was loaded while the models loaded): back to a fresh load.
  run(tab, "location.reload(); 1");
  spinUntil([&] { return run(tab, "document.readyState") == "\"complete\"" && run(tab, "typeof window.__drive") == "\"function\""; }, 30000);
  spinFor(1500);
  const std::string dir = shotDir();
  if (!dir.empty()) watch.read((dir + "/zero-start.png").c_str());
  const int steps = std::atoi(run(tab, "window.__steps()").c_str());
  ASSERT_GT(steps, 10);
  // MIREVO_SCREENING_STEPS=3,4 drives only those steps (when looking into one of them). The
  // flood of mutations and the 20000 x 20000 picture (the last step of the list and the one
  // after it) take minutes of the engine's own time on two cores: they run with the real
  // models or MIREVO_SCREENING_ALL=1, not in every suite run.
  const char* only = std::getenv("MIREVO_SCREENING_STEPS");
  const char* all = std::getenv("MIREVO_SCREENING_ALL");
  const bool slowSteps = real || (all && std::string(all) == "1");
  const int flood = steps - 11, huge = steps - 10;  // then eight scrolls and back to the top
  for (int i = 0; i < steps; ++i) {
    if (only && *only && ("," + std::string(only) + ",").find("," + std::to_string(i) + ",") == std::string::npos) continue;
    if (!slowSteps && (!only || !*only) && (i == flood || i == huge)) continue;
    const auto began = std::chrono::steady_clock::now();
    const std::size_t firstRead = watch.shots.size();
    const std::string r = drive(tab, "window.__drive(" + std::to_string(i) + ")");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    std::printf("[ step %2d  ] %s (%lld ms, from screen read %zu)\n", i, r.c_str(), static_cast<long long>(took), firstRead);
    EXPECT_NE(r.size(), 0u) << "step " << i << " hung the page";
    spinFor(real ? 900 : 350);
    if (!dir.empty() && (i == 1 || i == 7 || i == 11)) watch.read((dir + "/zero-step" + std::to_string(i) + ".png").c_str());
  }
  spinFor(real ? 20000 : 4000);
  watch.stop();
  if (!dir.empty()) {
    run(tab, "window.scrollTo(0, 0); 1");
    spinFor(600);
    watch.read((dir + "/zero-end.png").c_str());
  }

  const auto log = answers(b.aiView());
  const LeakReport leaks = findLeaks(watch.shots, log, site.zeroPictures());
  const auto lat = numbers(run(tab, "JSON.stringify(window.__latencies())"));
  std::printf("[ figures  ] %s: %zu screen reads, %d pictures seen before their safe verdict, %zu answers; load to verdict applied over %zu pictures: p50 %.0f ms, p95 %.0f ms\n",
              real ? "real models" : "stand-in engine (30-400 ms)", watch.shots.size(), leaks.leaks, log.size(), lat.size(),
              percentile(lat, 0.5), percentile(lat, 0.95));
  for (const auto& l : leaks.lines) std::printf("[ leak     ] %s\n", l.c_str());
  EXPECT_GT(watch.shots.size(), 100u);
  EXPECT_GT(log.size(), 30u) << "the pictures reached the AI view";
  EXPECT_EQ(leaks.leaks, 0) << "pictures were shown before they were judged safe";

  // The page's own expectations hold for the stand-in's verdicts; the real models judge
  // plain colours as they see fit.
  if (!real) {
    EXPECT_EQ(run(tab, kStateCheck), "\"[]\"");
  }

  // The counts reach the host (at most every two seconds from the page).
  ASSERT_TRUE(spinUntil([&] { return b.browser->stats().record().value("scanned", 0) > 20; }, 10000))
      << b.browser->stats().record().dump();
  if (!real) {
    EXPECT_GT(b.browser->stats().record().value("hidden", 0), 5);
    EXPECT_GT(b.browser->current()->tabs.at(0).hidden, 5u);
  }
}

TEST(ScreeningOnEngine, NoPictureOfTheSixtyPicturePageIsShownBeforeItsSafeVerdict) {
  if (realModels()) GTEST_SKIP() << "the real-model form runs instead";
  if (!screeningRequested()) GTEST_SKIP() << "MIREVO_SCREENING_CHECK=1 runs the screening checks";
  runZeroPage(false);
}

TEST(ScreeningOnEngine, RealModelsNoPictureIsShownBeforeItsSafeVerdict) {
  if (!realModels()) GTEST_SKIP() << "MIREVO_REAL_MODELS=1 runs this with the real models (minutes)";
  runZeroPage(true);
}

// --- Videos: live masks that follow the person ------------------------------------------------

const char* kVideoPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>A clip</title>
<style>body { margin: 0; background: #fff; } video { display: block; margin: 40px; }</style></head><body>
<video id="walk" width="480" height="270" muted autoplay loop playsinline src="/vid/walk.webm?c=9aa0a6&v=region"></video>
<p>A person walks across a grey stage and back.</p></body></html>)";

// Where the boxes of the video's mask are, relative to the video's left edge, in pixels.
const char* kMaskBoxes = R"((() => {
  const v = document.getElementById('walk');
  const host = document.querySelector('orvex-vmask');
  if (!v || !host || !host.shadowRoot) return JSON.stringify({ state: v && v.getAttribute('data-orvex'), boxes: [] });
  const vr = v.getBoundingClientRect();
  const boxes = [...host.shadowRoot.querySelectorAll('.stage > *')].map((b) => b.getBoundingClientRect())
    .filter((r) => r.width > 4 && r.height > 4).map((r) => [Math.round(r.left - vr.left), Math.round(r.width)]);
  return JSON.stringify({ state: v.getAttribute('data-orvex'), boxed: v.getAttribute('data-orvex-boxed'), t: v.currentTime,
    paused: v.paused, ready: v.readyState, network: v.networkState, error: v.error && v.error.code, boxes });
})())";

void runVideoPage(bool real) {
  testProxy().add(kSite + "/video.html", kVideoPage);
  testProxy().add(kSite + "/vid/walk.webm", readSource("tests/fixtures/screening/walk.webm"), "video/webm");
  std::optional<std::string> standIn;
  if (!real) standIn = standInEngine({});
  ScreeningBrowser b(kSite + "/video.html", nlohmann::json::object(), standIn);
  ASSERT_TRUE(b.chromeReady());
  ASSERT_TRUE(b.aiReady());
  const platform::ViewId tab = b.tab();
  run(tab, "location.reload(); 1");
  const std::string dir = shotDir();
  ScreenWatch watch({});
  // What kMaskBoxes found, as an object (null when the page did not answer).
  auto mask = [&] {
    const std::string text = run(tab, kMaskBoxes);
    auto outer = nlohmann::json::parse(text, nullptr, false);
    return outer.is_string() ? nlohmann::json::parse(outer.get<std::string>(), nullptr, false) : nlohmann::json();
  };
  nlohmann::json last;
  ASSERT_TRUE(spinUntil([&] {
    last = mask();
    return last.is_object() && last["boxes"].is_array() && !last["boxes"].empty();
  }, real ? 120000 : 20000)) << "no mask over the video: " << last.dump();
  // The clip walks there and back in four seconds. The mask is watched over two and a half
  // seconds of the clip's own time, however long a busy machine takes to play them; reads
  // that show no new moment of the clip count for nothing, and a loop before enough was
  // seen starts the watch over.
  std::vector<int> centres;
  double firstT = -1, lastT = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(real ? 240 : 90);
  int reads = 0;
  while (std::chrono::steady_clock::now() < until && (firstT < 0 || lastT - firstT < 2.5)) {
    spinFor(150);
    last = mask();
    if (!last.is_object() || !last["t"].is_number()) continue;
    const double t = last["t"].get<double>();
    if (t < lastT) {
      firstT = -1;
      centres.clear();
    } else if (t == lastT) {
      continue;
    }
    lastT = t;
    if (firstT < 0) firstT = t;
    if (last["boxes"].is_array() && !last["boxes"].empty()) {
      centres.push_back(last["boxes"][0][0].get<int>() + last["boxes"][0][1].get<int>() / 2);
    }
    if (!dir.empty() && reads++ % 4 == 0) watch.read((dir + "/video-" + std::to_string(reads) + ".png").c_str());
  }
  std::printf("[ figures  ] %s: box centres in pixels from the video's left edge, clip time %.1f s to %.1f s:",
              real ? "real models" : "stand-in engine", firstT, lastT);
  for (int x : centres) std::printf(" %d", x);
  std::printf("\n");
  EXPECT_GE(lastT - firstT, 2.5) << "the clip did not play: " << last.dump();
  ASSERT_GE(centres.size(), 6u) << last.dump();
  const auto [lo, hi] = std::minmax_element(centres.begin(), centres.end());
  // The person travels about 300 pixels each way; the mask must travel with them.
  EXPECT_GT(*hi - *lo, 120) << "the mask did not follow the person";
  EXPECT_EQ(run(tab, "document.getElementById('walk').getAttribute('data-orvex')"), "\"safe\"");
}

TEST(ScreeningOnEngine, VideoMasksFollowThePersonAsTheClipPlays) {
  if (realModels()) GTEST_SKIP() << "the real-model form runs instead";
  if (!screeningRequested()) GTEST_SKIP() << "MIREVO_SCREENING_CHECK=1 runs the screening checks";
  runVideoPage(false);
}

TEST(ScreeningOnEngine, RealModelsVideoMasksFollowThePerson) {
  if (!realModels()) GTEST_SKIP() << "MIREVO_REAL_MODELS=1 runs this with the real models (minutes)";
  runVideoPage(true);
}

// --- The page-level reveal follows the settings ------------------------------------------------

const char* kRevealPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Reveal</title></head><body>
<img id="bad" src="/pic/revealBad.png?w=400&h=300&c=c0117e&v=bad" width="220" height="165">
<img id="region" src="/pic/revealRegion.png?w=400&h=300&c=11c07e&v=region" width="220" height="165">
</body></html>)";

std::string states(platform::ViewId tab) {
  return run(tab, "['bad', 'region'].map((id) => document.getElementById(id).getAttribute('data-orvex')).join(' ') + "
                       "(document.documentElement.hasAttribute('data-orvex-off') ? ' off' : '')");
}

TEST(ScreeningOnEngine, ThePageRevealWorksOnlyAsTheSettingsAllow) {
  if (realModels()) GTEST_SKIP() << "the real-model form runs instead";
  if (!screeningRequested()) GTEST_SKIP() << "MIREVO_SCREENING_CHECK=1 runs the screening checks";
  testProxy().add(kSite + "/reveal.html", kRevealPage);
  const std::map<std::uint32_t, Picture> pictures = {{0xc0117e, {"revealBad", "bad", 0xc0117e}},
                                                     {0x11c07e, {"revealRegion", "region", 0x11c07e}}};
  testProxy().add(kSite + "/pic/revealBad.png", solidPng(400, 300, 0xc0117e), "image/png");
  testProxy().add(kSite + "/pic/revealRegion.png", solidPng(400, 300, 0x11c07e), "image/png");
  for (const bool allow : {true, false}) {
    ScreeningBrowser b(kSite + "/reveal.html", {{"allowReveal", allow}}, standInEngine(pictures));
    ASSERT_TRUE(b.chromeReady());
    const platform::ViewId tab = b.tab();
    ASSERT_TRUE(spinUntil([&] { return states(tab) == "\"hidden safe\""; }, 20000)) << states(tab);
    b.browser->command("revealPage", {{"on", true}});
    spinFor(1000);
    if (allow) {
      // Both pictures show their own image: the hidden one and the covered one.
      EXPECT_EQ(states(tab), "\"hidden revealed off\"");
      EXPECT_EQ(run(tab, "document.getElementById('region').getAttribute('src').endsWith('/pic/revealRegion.png?w=400&h=300&c=11c07e&v=region')"), "true");
      b.browser->command("revealPage", {{"on", false}});
      EXPECT_TRUE(spinUntil([&] { return states(tab) == "\"hidden safe\""; }, 20000)) << "screened again: " << states(tab);
    } else {
      EXPECT_EQ(states(tab), "\"hidden safe\"") << "reveal is switched off in the settings";
    }
  }
}

// --- Figures: scrolling 200 pictures, and a page without pictures -----------------------------

// Not part of the suite (timings on a shared machine are figures, not checks):
//   MIREVO_SCREENING_FIGURES=1 tools/with-xvfb build/tests/mirevo_engine_tests --gtest_filter='ScreeningOnEngine.Figures*'
// Browsers with the page scripts and without any, in turn, so that a busy machine weighs on
// both columns alike.
TEST(ScreeningOnEngine, FiguresScrollingAndAPageWithoutPictures) {
  const char* on = std::getenv("MIREVO_SCREENING_FIGURES");
  if (!on || std::string(on) != "1") GTEST_SKIP() << "MIREVO_SCREENING_FIGURES=1 prints the figures";
  ScreeningSite site(kProbe);
  testProxy().add(kSite + "/empty.html", readSource("tests/pages/screening/empty.html"));
  std::vector<double> loads[2], worst[2], over[2], lat;
  for (int round = 0; round < 6; ++round) {
    const bool scripts = round % 2 == 0;
    ScreeningBrowser b(kSite + "/empty.html", nlohmann::json::object(), standInEngine(site.pictures()), scripts);
    if (!b.chromeReady() || !b.aiReady()) continue;
    const platform::ViewId tab = b.tab();
    for (int i = 0; i < 9; ++i) {
      run(tab, "location.reload(); 1");
      spinUntil([&] { return run(tab, "document.readyState") == "\"complete\""; }, 20000);
      spinFor(100);
      if (i == 0) continue;  // warm-up
      loads[scripts].push_back(std::atof(run(tab, "performance.getEntriesByType('navigation')[0].loadEventStart").c_str()));
    }
    run(tab, "location.href = '/scroll200.html'; 1");
    spinUntil([&] { return run(tab, "typeof window.__scrollTest") == "\"function\""; }, 20000);
    spinFor(1500);
    const auto r = nlohmann::json::parse(nlohmann::json::parse(drive(tab, "window.__scrollTest(4000)")).get<std::string>(), nullptr, false);
    if (r.is_object()) {
      worst[scripts].push_back(r.value("worst", 0.0));
      over[scripts].push_back(r.value("over100", 0.0));
      std::printf("[ scroll   ] %s: %s\n", scripts ? "page scripts" : "none", r.dump().c_str());
    }
    if (scripts) {
      spinFor(2000);
      for (double v : numbers(run(tab, "JSON.stringify(window.__latencies())"))) lat.push_back(v);
    }
  }
  auto maxOf = [](const std::vector<double>& v) { return v.empty() ? NAN : *std::max_element(v.begin(), v.end()); };
  auto sum = [](const std::vector<double>& v) { double t = 0; for (double x : v) t += x; return t; };
  std::printf("[ figures  ] page without pictures, load event: median %.1f ms with the page scripts, %.1f ms without, added %.1f ms (%zu loads each)\n",
              percentile(loads[1], 0.5), percentile(loads[0], 0.5), percentile(loads[1], 0.5) - percentile(loads[0], 0.5), loads[1].size());
  std::printf("[ figures  ] 200 pictures scrolled in 4 s: longest frame gap %.0f ms with, %.0f ms without; gaps over 100 ms: %.0f with, %.0f without\n",
              maxOf(worst[1]), maxOf(worst[0]), sum(over[1]), sum(over[0]));
  std::printf("[ figures  ] load to verdict applied while scrolling (stand-in answers in 30-400 ms), %zu pictures: p50 %.0f ms, p95 %.0f ms\n",
              lat.size(), percentile(lat, 0.5), percentile(lat, 0.95));
}

}  // namespace
