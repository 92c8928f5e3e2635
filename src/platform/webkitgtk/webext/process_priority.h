#pragma once
// The CPU priority of this web process. The hidden view that judges pictures runs in a web
// process of its own; the host asks that process to step back so the tabs and the browser's
// frame always come first. Pictures stay covered while they wait, so only the speed of the
// verdicts depends on it, never what the user sees.
#include <webkit2/webkit-web-extension.h>

namespace mirevo::webext {

// The nice value the picture judge's process runs at: it still gets about a tenth of a
// processor that normal-priority work keeps busy, and all of an idle one.
inline constexpr int kBackgroundNice = 10;

// Counts the pages this process holds while they live.
void countPage(WebKitWebPage* page);

// Lowers every thread of this process to kBackgroundNice; threads started later inherit it
// from the thread that starts them. Refused (false) while the process holds more than one
// page: the others would be slowed with it, and an unprivileged process cannot raise its
// priority again. Also false when the system refuses.
bool lowerProcessPriority();

}  // namespace mirevo::webext
