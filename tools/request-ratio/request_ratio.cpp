// How much the browser's own work on every request (rule, link and ad checks in the web
// process, headers, the page script in every frame) costs a busy page: loads a page with
// 300 sub-resources (pictures, scripts, style sheets, fetches) from a non-local host name
// through the logging test proxy, alternately with picture screening on and paused, and
// prints the median ratio of the load times (goal: at most 1.03). Site and ad checks stay
// on while paused, as they do for the user, so the "paused" column is the browser with its
// request hooks and without picture screening.
//
// It also prints what the page scripts cost a page without pictures: the load time of a
// small page with and without them, alternating (goal: at most 5 ms more), and the same as
// the page itself sees it (navigation start to its load event), which leaves out the
// browser process's own delays on a busy machine.
//
// Usage: tools/with-xvfb build/tools/mirevo_request_ratio [rounds]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine_browser.h"
#include "engine/test_proxy.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

constexpr const char* kSite = "http://www.riverside-school.org";
constexpr int kPictures = 120, kScripts = 60, kSheets = 60, kFetches = 60;

// The page of one run: every address carries the run number, so that nothing comes from
// the engine's caches.
std::string pageFor(int run) {
  const std::string r = "?r=" + std::to_string(run);
  std::string page = "<!doctype html><title>loading</title><style>img{width:8px;height:8px}</style>\n";
  for (int i = 0; i < kSheets; ++i) page += "<link rel=stylesheet href='/css/" + std::to_string(i) + ".css" + r + "'>\n";
  for (int i = 0; i < kScripts; ++i) page += "<script src='/js/" + std::to_string(i) + ".js" + r + "'></script>\n";
  for (int i = 0; i < kPictures; ++i) page += "<img src='/img/" + std::to_string(i) + ".gif" + r + "' alt=''>\n";
  page += "<script>const loaded = new Promise(ok => addEventListener('load', ok)); const fetches = [];"
          "for (let i = 0; i < " + std::to_string(kFetches) + "; i++) fetches.push(fetch('/data/' + i + '.json" + r +
          "').then(x => x.text()));"
          "Promise.all([loaded, ...fetches]).then(() => { document.title = 'done " + std::to_string(run) + "'; });</script>";
  return page;
}

void serveResources() {
  // A transparent pixel: 43 bytes.
  static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff,
                                      0xff, 0x21, 0xf9, 4, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44,
                                      1, 0, 0x3b};
  const std::string pixel(reinterpret_cast<const char*>(gif), sizeof gif);
  for (int i = 0; i < kPictures; ++i) testProxy().add(std::string(kSite) + "/img/" + std::to_string(i) + ".gif", pixel, "image/gif");
  for (int i = 0; i < kScripts; ++i)
    testProxy().add(std::string(kSite) + "/js/" + std::to_string(i) + ".js", "window.n = (window.n || 0) + 1;", "text/javascript");
  for (int i = 0; i < kSheets; ++i)
    testProxy().add(std::string(kSite) + "/css/" + std::to_string(i) + ".css", ".c" + std::to_string(i) + "{color:red}", "text/css");
  for (int i = 0; i < kFetches; ++i)
    testProxy().add(std::string(kSite) + "/data/" + std::to_string(i) + ".json", "{\"n\":" + std::to_string(i) + "}", "application/json");
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "needs a display: run it under tools/with-xvfb\n");
    return 1;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  serveResources();
  // The test proxy speaks no TLS, so the upgrade of plain-HTTP sites to HTTPS is off.
  EngineBrowser e({"about:blank"}, {{"warnInsecure", false}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  int run = 0;
  const auto load = [&]() -> double {
    ++run;
    const std::string want = "done " + std::to_string(run);
    const auto start = std::chrono::steady_clock::now();
    testProxy().add(std::string(kSite) + "/busy", pageFor(run));
    e.browser->command("navigate", {{"input", std::string(kSite) + "/busy?r=" + std::to_string(run)}});
    if (!spinUntil([&] { return e.tab(id)->title == want; }, 60000)) {
      std::fprintf(stderr, "run %d did not finish (title \"%s\")\n", run, e.tab(id)->title.c_str());
      std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  const auto setPaused = [&](bool paused) {
    const double until = paused ? std::chrono::duration<double, std::milli>(
                                      std::chrono::system_clock::now().time_since_epoch()).count() + 3600e3
                                : 0;
    e.browser->command("setSettings", {{"patch", {{"pausedUntil", until}}}});
    spinFor(200);
  };
  // Warm the caches of the engine and the web process first.
  load();
  load();
  std::vector<double> on, paused, ratios;
  for (int i = 0; i < rounds; ++i) {
    // Alternate which goes first, so that neither always meets a warmer machine.
    const bool onFirst = i % 2 == 0;
    double a = 0, b = 0;
    setPaused(!onFirst);
    (onFirst ? a : b) = load();
    setPaused(onFirst);
    (onFirst ? b : a) = load();
    on.push_back(a);
    paused.push_back(b);
    ratios.push_back(a / b);
    std::printf("round %d: on %.1f ms, paused %.1f ms, ratio %.3f\n", i + 1, a, b, a / b);
  }
  std::printf("300 sub-resources, %d rounds: median on %.1f ms, paused %.1f ms; median ratio %.3f (goal <= 1.03)\n",
              rounds, median(on), median(paused), median(ratios));

  // A page without pictures, in a browser with the page scripts and in one without.
  const std::string plain = "<!doctype html><title>plain</title><h1>News</h1>" + std::string(2000, 'x') +
                            "<script>addEventListener('load', () => { document.title = 'done ' + location.search.slice(3); });</script>";
  EngineBrowser bare({"about:blank"}, {{"warnInsecure", false}}, {}, false);
  const host::TabId bareId = bare.browser->current()->tabs[0].id;
  const auto loadPlain = [&](EngineBrowser& b, host::TabId tab) -> double {
    ++run;
    const std::string want = "done " + std::to_string(run);
    testProxy().add(std::string(kSite) + "/plain", plain);
    const auto start = std::chrono::steady_clock::now();
    b.browser->command("navigate", {{"input", std::string(kSite) + "/plain?r=" + std::to_string(run)}});
    if (!spinUntil([&] { return b.tab(tab)->title == want; }, 60000)) {
      std::fprintf(stderr, "plain run %d did not finish\n", run);
      std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  e.browser->command("setSettings", {{"patch", {{"pausedUntil", 0}}}});
  loadPlain(e, id);
  loadPlain(bare, bareId);
  std::vector<double> withScripts, without, extra, inPageWith, inPageWithout, inPageExtra;
  const auto loadEventAt = [](EngineBrowser& b, host::TabId tab) {
    return std::atof(evaluate(b.tab(tab)->view, "performance.getEntriesByType('navigation')[0].loadEventStart").c_str());
  };
  for (int i = 0; i < rounds * 2; ++i) {
    const bool scriptsFirst = i % 2 == 0;
    double a = 0, b = 0;
    if (scriptsFirst) {
      a = loadPlain(e, id);
      b = loadPlain(bare, bareId);
    } else {
      b = loadPlain(bare, bareId);
      a = loadPlain(e, id);
    }
    withScripts.push_back(a);
    without.push_back(b);
    extra.push_back(a - b);
    // Read after both loads, so that reading one never delays the other.
    const double pa = loadEventAt(e, id), pb = loadEventAt(bare, bareId);
    inPageWith.push_back(pa);
    inPageWithout.push_back(pb);
    inPageExtra.push_back(pa - pb);
  }
  std::printf("page without pictures, %d rounds: median with page scripts %.1f ms, without %.1f ms; "
              "median difference %.1f ms (goal <= 5 ms)\n",
              rounds * 2, median(withScripts), median(without), median(extra));
  std::printf("the same, from navigation start to the page's load event: median with %.1f ms, without %.1f ms; "
              "median difference %.1f ms\n",
              median(inPageWith), median(inPageWithout), median(inPageExtra));
  return 0;
}
