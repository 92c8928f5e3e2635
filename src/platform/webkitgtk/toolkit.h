#pragma once
// The few toolkit services the program needs outside windows and web views: starting the
// toolkit, error dialogs, and the request a second launch uses to raise the first.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mirevo::platform {

// Whether a display can be reached ($DISPLAY or $WAYLAND_DISPLAY is set).
bool displayConfigured();

// Starts the toolkit; false when no display could be opened.
bool initToolkit(int* argc, char*** argv);

// A modal error dialog with an error icon, brought to the front; returns when closed.
void showErrorDialog(const std::string& title, const std::string& text);

// Calls `raise` on the main thread whenever `requestFile` appears (a second launch creates
// it); the file is removed each time. A file and not a signal: the engine's JavaScript
// runtime owns SIGUSR1 and SIGUSR2 in this process (its garbage collector stops threads
// with them), and taking either over freezes the program.
void onRaiseRequest(const std::filesystem::path& requestFile, std::function<void()> raise);

// Takes over SIGTERM, SIGINT and SIGHUP (as at log-out) for the rest of the run, so that a
// request to end no longer ends the process on the spot. Call it first thing in start-up:
// a request that arrives before onTerminateRequest() says what to do is kept until it does.
void catchTerminateRequests();

// Calls `quit` on the main thread when the process is asked to end, so that the browser can
// save before it goes; a request kept since catchTerminateRequests() is carried out as soon
// as the main loop runs. Catches the requests itself if that has not been done.
void onTerminateRequest(std::function<void()> quit);

// Calls `task` once on the main thread after `ms` milliseconds.
void runLater(int ms, std::function<void()> task);

// The PNG files of the program icon, read from the embedded tree (sizes that exist).
std::vector<std::string> programIcons();

}  // namespace mirevo::platform
