#pragma once
// The developer tools dock: a tab's developer tools shown in a dock area under the tab, with
// a 30-pixel header that the chrome draws (title, resize grip, close button).
//
// The docked tools of a window are its record's dock map (tab id -> the platform's handle of
// the tools, here the inspected view). The dock height is one value for the whole process.
// The tools show only for the active tab, and only while nothing covers the pages (a break,
// the PIN prompt, a chrome overlay, fullscreen). Main thread only.
#include <functional>
#include <map>
#include <string>

#include "host/records.h"
#include "platform/platform.h"

namespace mirevo::host {

class DevtoolsDock {
 public:
  static constexpr double kStartHeight = 328;

  struct Wiring {
    // Lays the window out again (tab bounds, then place()).
    std::function<void(Window&)> layout;
    // Whether developer tools may open now (they may not while the PIN lock holds).
    std::function<bool()> allowed;
  };

  DevtoolsDock(platform::Platform& platform, Wiring wiring);

  double height() const { return height_; }
  void setHeight(double h);

  // The "devtools" command: closes the active tab's tools when docked, otherwise opens them.
  void toggle(Window& w);
  // Opens the tools of `tab`; they dock once the platform reports them open (docked()).
  void open(Window& w, const Tab& tab);
  // Closes the tools of `tab` and lays out.
  void close(Window& w, TabId tab);
  // The platform reports a tab's tools open: dock them for the tab.
  void docked(Window& w, TabId tab, std::uint64_t handle);
  // Closes the tools of every tab of `w` (the PIN lock engaged, the window closes).
  void closeAll(Window& w);
  // A tab leaves the window (it moves to another one): its tools close with it.
  void forget(Window& w, TabId tab);
  // Once a second: entries whose tools were closed by other means are dropped.
  void tick(Window& w);
  // The window's chrome loaded again: the next header is sent whatever it is.
  void chromeReloaded(const Window& w) { lastHeader_.erase(w.id); }
  void windowClosed(platform::WindowId id) { lastHeader_.erase(id); }

  // The end of every layout: shows the active tab's tools under `tabBounds` (logical pixels)
  // when `visible`, hides every other, and sends the header to the chrome.
  void place(Window& w, const platform::Rect& tabBounds, bool visible);

 private:
  platform::Platform& platform_;
  Wiring w_;
  double height_ = kStartHeight;
  std::map<platform::WindowId, std::string> lastHeader_;
};

}  // namespace mirevo::host
