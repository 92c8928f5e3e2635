#pragma once
// The records of the browser's windows, tabs and tab groups. All of them belong to the main
// thread; other threads reach them only by posting user events.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/events.h"
#include "platform/platform.h"

namespace mirevo::host {

using GroupId = std::uint32_t;

// Device bits a page reports as in use.
enum DeviceBit : std::uint8_t { kCamera = 1, kMicrophone = 2, kScreen = 4, kLocation = 8 };

struct Tab {
  TabId id = 0;
  platform::ViewId view = 0;
  std::string title;
  std::string url;
  std::string host;  // host of `url`, recomputed whenever `url` changes
  std::string favicon;
  bool loading = false;
  bool loaded = false;  // some load of this tab has completed
  std::uint64_t hidden = 0;          // pictures hidden on the current page
  std::uint64_t ads = 0;             // ads blocked on the current page
  std::uint64_t reportedHidden = 0;  // the `hidden` count the last hidden-pictures alert named
  double lastHidden = 0;             // ms since 1970 of the last increase of `hidden`
  bool revealed = false;
  bool pinned = false;
  bool muted = false;
  bool isPrivate = false;  // fixed at creation
  std::uint8_t dev = 0;
  GroupId group = 0;  // 0 = no group
  double zoom = 1.0;
};

struct Group {
  GroupId id = 0;
  std::string name;
  std::string color;
  bool collapsed = false;
};

// A command the PIN gate holds until the PIN is entered.
struct HeldCommand {
  std::string name;
  nlohmann::json args;
};

// The last AI figures sent to a window's chrome.
struct AiFigures {
  std::uint64_t busy = 0;
  bool ready = false;
  std::uint64_t done = 0;
  bool operator==(const AiFigures&) const = default;
};

struct Window {
  platform::WindowId id = 0;
  platform::ViewId chrome = 0;
  std::vector<Tab> tabs;  // strip order
  TabId active = 0;       // 0 = none
  std::vector<Group> groups;
  bool drawerOpen = false;
  bool windowFullscreen = false;
  bool pageFullscreen = false;
  double infobarHeight = 0;
  double suggestHeight = 0;
  // Tab id -> docked developer-tools window (filled by the developer-tools dock).
  std::map<TabId, std::uint64_t> dock;
  bool pinPrompt = false;
  std::optional<HeldCommand> held;
  bool overlay = false;
  bool startupOverlay = false;
  bool breakActive = false;  // set by the break schedule while a break covers the pages
  std::vector<std::string> closedTabs;  // newest last, at most kClosedTabsMax
  std::optional<AiFigures> lastAi;      // nothing: the next figures are sent whatever they are
  bool dirty = false;

  Tab* tab(TabId id);
  const Tab* tab(TabId id) const;
  // Position of a tab in the strip, or -1.
  int indexOf(TabId id) const;
  Tab* activeTab() { return tab(active); }
  const Tab* activeTab() const { return tab(active); }
  Group* group(GroupId id);
};

// A request to open a window, carried out after the current event.
struct OpenWindowRequest {
  std::optional<std::string> url;
  bool moveTab = false;
  TabId tab = 0;
  platform::WindowId source = 0;
  bool isPrivate = false;
  bool atPointer = false;
};

inline constexpr std::size_t kClosedTabsMax = 25;

}  // namespace mirevo::host
