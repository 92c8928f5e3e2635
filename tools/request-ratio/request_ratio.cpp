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
// Each figure also comes as processor time: what the browser's processes (this one and the
// engine's web and network processes) spent on each load, including the 300 ms after it in
// which the page scripts finish what they start at the load (settings, word lists). Other
// programs on the machine barely move it, so it shows what our own work costs when the
// time on the clock is mostly waiting for a busy processor.
//
// Usage: tools/with-xvfb build/tools/mirevo_request_ratio [rounds] [--plain]
//   --plain  only the page without pictures
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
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

// The processor time, in ms, that this process and every process it started (the engine's
// web and network processes) have spent so far, from the scheduler's own per-thread counts
// (nanoseconds): unlike the time on the clock it barely moves when other programs share
// the machine, so it shows what the browser's own work costs a page.
double treeCpuMs() {
  namespace fs = std::filesystem;
  std::map<long, long> parentOf;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2) parentOf[std::stol(name)] = parent;
  }
  const long self = getpid();
  const auto inTree = [&](long pid) {
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
      if (pid == self) return true;
      const auto it = parentOf.find(pid);
      if (it == parentOf.end()) return false;
      pid = it->second;
    }
    return false;
  };
  double ns = 0;
  for (const auto& [pid, parent] : parentOf) {
    if (!inTree(pid)) continue;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      std::ifstream sched(task.path() / "schedstat");
      double onCpu = 0;
      if (sched >> onCpu) ns += onCpu;
    }
  }
  return ns / 1e6;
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
  int rounds = 9;
  bool plainOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--plain") plainOnly = true;
    else rounds = std::max(1, std::atoi(argv[i]));
  }
  serveResources();
  // The test proxy speaks no TLS, so the upgrade of plain-HTTP sites to HTTPS is off.
  EngineBrowser e({"about:blank"}, {{"warnInsecure", false}});
  const host::TabId id = e.browser->current()->tabs[0].id;
  int run = 0;
  double lastCpu = 0;
  const auto load = [&]() -> double {
    ++run;
    const double cpuBefore = treeCpuMs();
    const std::string want = "done " + std::to_string(run);
    const auto start = std::chrono::steady_clock::now();
    testProxy().add(std::string(kSite) + "/busy", pageFor(run));
    e.browser->command("navigate", {{"input", std::string(kSite) + "/busy?r=" + std::to_string(run)}});
    if (!spinUntil([&] { return e.tab(id)->title == want; }, 60000)) {
      std::fprintf(stderr, "run %d did not finish (title \"%s\")\n", run, e.tab(id)->title.c_str());
      std::exit(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // What the page's scripts do just after the load (settings, word lists) counts too.
    spinFor(300);
    lastCpu = treeCpuMs() - cpuBefore;
    return ms;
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
  std::vector<double> on, paused, ratios, cpuOn, cpuPaused, cpuRatios;
  for (int i = 0; i < (plainOnly ? 0 : rounds); ++i) {
    // Alternate which goes first, so that neither always meets a warmer machine.
    const bool onFirst = i % 2 == 0;
    double a = 0, b = 0;
    setPaused(!onFirst);
    (onFirst ? a : b) = load();
    double ca = 0, cb = 0;
    (onFirst ? ca : cb) = lastCpu;
    setPaused(onFirst);
    (onFirst ? b : a) = load();
    (onFirst ? cb : ca) = lastCpu;
    cpuOn.push_back(ca);
    cpuPaused.push_back(cb);
    cpuRatios.push_back(ca / cb);
    on.push_back(a);
    paused.push_back(b);
    ratios.push_back(a / b);
    std::printf("round %d: on %.1f ms, paused %.1f ms, ratio %.3f; processor time on %.1f ms, paused %.1f ms\n", i + 1, a,
                b, a / b, ca, cb);
  }
  if (!plainOnly) {
    std::printf("300 sub-resources, %d rounds: median on %.1f ms, paused %.1f ms; median ratio %.3f (goal <= 1.03)\n",
                rounds, median(on), median(paused), median(ratios));
    std::printf("the same, as processor time of the browser's processes per load: median on %.1f ms, paused %.1f ms; "
                "median ratio %.3f\n",
                median(cpuOn), median(cpuPaused), median(cpuRatios));
  }

  // A page without pictures, in a browser with the page scripts and in one without.
  const std::string plain = "<!doctype html><title>plain</title><h1>News</h1>" + std::string(2000, 'x') +
                            "<script>addEventListener('load', () => { document.title = 'done ' + location.search.slice(3); });</script>";
  EngineBrowser bare({"about:blank"}, {{"warnInsecure", false}}, {}, false);
  const host::TabId bareId = bare.browser->current()->tabs[0].id;
  const auto loadPlain = [&](EngineBrowser& b, host::TabId tab) -> double {
    ++run;
    const double cpuBefore = treeCpuMs();
    const std::string want = "done " + std::to_string(run);
    testProxy().add(std::string(kSite) + "/plain", plain);
    const auto start = std::chrono::steady_clock::now();
    b.browser->command("navigate", {{"input", std::string(kSite) + "/plain?r=" + std::to_string(run)}});
    if (!spinUntil([&] { return b.tab(tab)->title == want; }, 60000)) {
      std::fprintf(stderr, "plain run %d did not finish\n", run);
      std::exit(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // What the page's scripts do just after the load (settings, word lists) counts too.
    spinFor(300);
    lastCpu = treeCpuMs() - cpuBefore;
    return ms;
  };
  e.browser->command("setSettings", {{"patch", {{"pausedUntil", 0}}}});
  loadPlain(e, id);
  loadPlain(bare, bareId);
  std::vector<double> withScripts, without, extra, inPageWith, inPageWithout, inPageExtra, cpuWith, cpuWithout, cpuExtra;
  const auto loadEventAt = [](EngineBrowser& b, host::TabId tab) {
    return std::atof(evaluate(b.tab(tab)->view, "performance.getEntriesByType('navigation')[0].loadEventStart").c_str());
  };
  for (int i = 0; i < rounds * 2; ++i) {
    const bool scriptsFirst = i % 2 == 0;
    double a = 0, b = 0;
    double ca = 0, cb = 0;
    if (scriptsFirst) {
      a = loadPlain(e, id);
      ca = lastCpu;
      b = loadPlain(bare, bareId);
      cb = lastCpu;
    } else {
      b = loadPlain(bare, bareId);
      cb = lastCpu;
      a = loadPlain(e, id);
      ca = lastCpu;
    }
    cpuWith.push_back(ca);
    cpuWithout.push_back(cb);
    cpuExtra.push_back(ca - cb);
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
  std::printf("the same, as processor time of the browser's processes per load: median with %.1f ms, without %.1f ms; "
              "median difference %.1f ms\n",
              median(cpuWith), median(cpuWithout), median(cpuExtra));
  return 0;
}
