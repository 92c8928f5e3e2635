#include "platform/webkitgtk/webext/process_priority.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>

namespace mirevo::webext {
namespace {

int livePages = 0;

void pageGone(gpointer, GObject*) { --livePages; }

// Lowers the threads listed in /proc/self/task; returns how many it changed, or -1 when the
// list cannot be read.
int lowerListedThreads() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  int changed = 0;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long tid = std::strtol(entry->d_name, &end, 10);
    if (tid <= 0 || *end != '\0') continue;
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(tid));
    if (errno != 0 || current >= kBackgroundNice) continue;  // gone meanwhile, or already low
    if (setpriority(PRIO_PROCESS, id_t(tid), kBackgroundNice) == 0) ++changed;
  }
  closedir(dir);
  return changed;
}

}  // namespace

void countPage(WebKitWebPage* page) {
  ++livePages;
  g_object_weak_ref(G_OBJECT(page), pageGone, nullptr);
}

bool lowerProcessPriority() {
  if (livePages > 1) {
    g_warning("mirevo: this web process holds %d pages; its priority stays as it is", livePages);
    return false;
  }
  // Linux keeps the nice value per thread, and a new thread takes its creator's. A thread
  // that a not-yet-lowered thread starts during a pass is caught by the next one; once a
  // pass changes nothing, every thread that can start another is low.
  int changed = lowerListedThreads();
  for (int pass = 0; changed > 0 && pass < 4; ++pass) changed = lowerListedThreads();
  if (changed < 0) {
    // Without the thread list, the main thread at least: it starts the page's workers.
    if (setpriority(PRIO_PROCESS, 0, kBackgroundNice) != 0) {
      g_warning("mirevo: the picture judge's process could not lower its priority: %s", g_strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace mirevo::webext
