#pragma once
// Shared set-up of the engine tests: one real WebKitGTK platform per test process (the
// engine environment can be prepared only once), the internal origin served from the
// embedded tree plus pages a test adds, and helpers that run the GTK main loop until
// something happens.
#include <functional>
#include <string>

#include "platform/webkitgtk/webkit_platform.h"

namespace mirevo::test {

platform::WebKitPlatform& enginePlatform();

// Serves `body` at mirevo://localhost/<path> (the embedded tree answers everything else).
void addInternalPage(const std::string& path, const std::string& body,
                     const std::string& type = "text/html; charset=utf-8");

// Runs the main loop until `done` returns true or `timeoutMs` passed; returns done().
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 15000);
void spinFor(int ms);

// Runs a script in a view and waits for its JSON result ("" when it gave nothing).
std::string evaluate(platform::ViewId view, const std::string& script, int timeoutMs = 10000);

}  // namespace mirevo::test
