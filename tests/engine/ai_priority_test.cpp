// The hidden view that judges pictures runs below the pages the user looks at: its web
// process (every thread of it, the page's workers too) is lowered, a tab's is not.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "engine_harness.h"
#include "test_server.h"

using namespace mirevo;
using namespace mirevo::test;

namespace {

// A page with a busy worker: the picture engine judges in one, a thread of the same process.
const char* kWorkerPage = R"(<!doctype html><title>worker</title><script>
  window.workerUp = false;
  const code = 'let n = 0; setInterval(() => { for (let i = 0; i < 1e5; i++) n += i; }, 20); postMessage("up");';
  const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
  worker.onmessage = () => { window.workerUp = true; };
</script>)";

struct Stat {
  pid_t ppid = 0;
  std::string name;
  int nice = 0;
};

// /proc/<path>/stat: the name, the parent and the nice value (fields 2, 4 and 19).
std::optional<Stat> readStat(const std::filesystem::path& dir) {
  std::ifstream in(dir / "stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  Stat s;
  s.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 19 && rest >> field; ++i) {
    if (i == 4) s.ppid = pid_t(std::stol(field));
    if (i == 19) s.nice = std::stoi(field);
  }
  return s;
}

// The engine's web processes started by this test process (through the sandbox launcher),
// with their nice values.
std::map<pid_t, int> webProcesses() {
  std::map<pid_t, Stat> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (auto s = readStat(entry.path())) all[pid_t(std::stol(name))] = *s;
  }
  std::map<pid_t, int> out;
  for (const auto& [pid, s] : all) {
    if (s.name.rfind("WebKitWebProces", 0) != 0) continue;
    for (pid_t up = s.ppid; up > 1; up = all.count(up) ? all[up].ppid : 0) {
      if (up == getpid()) {
        out[pid] = s.nice;
        break;
      }
    }
  }
  return out;
}

// Waits for a web process that is not in `known` and runs at nice 10; 0 when none came.
pid_t newLoweredProcess(const std::map<pid_t, int>& known, int timeoutMs) {
  pid_t found = 0;
  spinUntil(
      [&] {
        for (const auto& [pid, nice] : webProcesses()) {
          if (!known.count(pid) && nice == 10) found = pid;
        }
        return found != 0;
      },
      timeoutMs);
  return found;
}

// The nice value of each thread of `pid`.
std::map<pid_t, int> threadNice(pid_t pid) {
  std::map<pid_t, int> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    if (auto s = readStat(entry.path())) out[pid_t(std::stol(entry.path().filename().string()))] = s->nice;
  }
  return out;
}

struct Watcher : platform::ViewObserver, platform::WindowObserver {
  void onViewCrashed(platform::ViewId v) override { crashed.insert(v); }
  std::set<platform::ViewId> crashed;
};

}  // namespace

TEST(AiPriorityOnEngine, OnlyTheAiViewsProcessRunsLowerWithAllItsThreads) {
  TestServer server;
  server.add("/worker.html", kWorkerPage);
  const std::string url = server.url("/worker.html");
  Watcher watcher;
  const platform::WindowId window = enginePlatform().createWindow(platform::WindowSpec{}, &watcher);
  auto open = [&](platform::ViewRole role) {
    platform::ViewSpec spec;
    spec.role = role;
    spec.window = window;
    spec.url = url;
    spec.bounds = {0, 0, 400, 300};
    spec.visible = role == platform::ViewRole::Tab;
    std::string error;
    const platform::ViewId v = enginePlatform().createView(spec, &watcher, &error);
    EXPECT_NE(v, 0u) << error;
    return v;
  };
  // The same page in a tab: the address does not decide, the view does.
  const platform::ViewId tab = open(platform::ViewRole::Tab);
  ASSERT_TRUE(spinUntil([&] { return evaluate(tab, "window.workerUp") == "true"; }, 30000));
  const auto before = webProcesses();
  const platform::ViewId ai = open(platform::ViewRole::Ai);
  ASSERT_TRUE(spinUntil([&] { return evaluate(ai, "window.workerUp") == "true"; }, 30000));

  // The AI view's process is the one that is new and lowered.
  const pid_t aiPid = newLoweredProcess(before, 10000);
  ASSERT_NE(aiPid, 0) << "no new web process runs at nice 10";
  const auto threads = threadNice(aiPid);
  std::printf("[ figures  ] AI view's web process %d: %zu threads\n", int(aiPid), threads.size());
  EXPECT_GE(threads.size(), 3u) << "the main thread, the worker and the engine's own";
  // The engine itself runs a few housekeeping threads at the lowest priority (19).
  for (const auto& [tid, nice] : threads) EXPECT_GE(nice, 10) << "thread " << tid;
  // Every other web process, the tab's among them, keeps its priority.
  for (const auto& [pid, nice] : webProcesses()) {
    if (pid != aiPid) {
      EXPECT_LT(nice, 10) << "web process " << pid;
    }
  }

  // And it is the AI view's: ending it ends that view's page, not the tab's.
  ASSERT_EQ(kill(aiPid, SIGKILL), 0);
  EXPECT_TRUE(spinUntil([&] { return watcher.crashed.count(ai) == 1; }, 15000));
  EXPECT_EQ(watcher.crashed.count(tab), 0u);
  EXPECT_EQ(evaluate(tab, "window.workerUp"), "true");

  // After a crash the view is loaded again in a new process, which is lowered in its turn.
  const auto survivors = webProcesses();
  enginePlatform().loadUrl(ai, url);
  EXPECT_NE(newLoweredProcess(survivors, 30000), 0) << "the reloaded view's process is not lowered";

  enginePlatform().destroyView(ai);
  enginePlatform().destroyView(tab);
  enginePlatform().destroyWindow(window);
}
