#pragma once
// Pages for loads that failed: the tab shows the browser's own page (no connection, name not
// found, refused, timed out, certificate problem) in place of the engine's bare error text,
// while the address bar and the tab's history keep the address that failed, so that Reload,
// Back and "Try again" work as for the page itself.
//
// The failure page is one of the browser's own pages in a document whose view shows a web
// address; it may make only the few calls it needs, and only while the tab still shows the
// failure it was made for. Main thread only.
#include <map>
#include <string>
#include <string_view>

#include "host/records.h"
#include "platform/platform.h"

namespace mirevo::host {

class LoadFailures {
 public:
  struct Shown {
    std::string url;
    platform::LoadError error = platform::LoadError::Failed;
  };

  explicit LoadFailures(platform::Platform& platform) : platform_(platform) {}

  // Shows the failure page for `url` in the tab's view.
  void show(const Tab& tab, const std::string& url, platform::LoadError error);
  // A load started in the tab: the failure page's own load keeps the record, any other load
  // (the user went on, or "Try again") ends it.
  void loadStarted(TabId tab, const std::string& url);
  // What the tab shows a failure page for, if it shows one now.
  const Shown* shownFor(TabId tab) const;
  void forget(TabId tab) { shown_.erase(tab); }

  // The internal calls a failure page may make.
  static bool pageMayCall(std::string_view cmd);
  // The failure page's own document address for `url` and `error`.
  static std::string pageAddress(const std::string& url, platform::LoadError error);
  // The kind's name as the page reads it ("offline", "name", "refused", "timeout",
  // "certificate", "failed").
  static const char* errorName(platform::LoadError error);

 private:
  struct Entry {
    Shown shown;
    bool pageLoading = false;  // the failure page's own load has not started yet
  };
  platform::Platform& platform_;
  std::map<TabId, Entry> shown_;
};

}  // namespace mirevo::host
