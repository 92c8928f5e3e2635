#pragma once
// The user events: the closed set of messages that web view handlers and background threads
// hand to the main thread. Each carries its data by value, so a sender never shares state
// with the loop. The kind names are also the names written to the trace log.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/platform.h"

namespace mirevo::host {

using TabId = std::uint32_t;

namespace ev {

struct ShellIpc { platform::WindowId window = 0; std::string text; };
// A page message. `origin` is the sending document's origin as the engine knew it; `top`
// tells a tab's top document from its frames; `ours` tells the browser's own page scripts
// (their script world) from the page's own scripts, which only the browser's own pages can
// send from.
struct TabIpc {
  TabId tab = 0;
  std::string origin;
  std::string body;
  bool top = true;
  bool ours = false;
  std::uint64_t frame = 0;
};
struct AiIpc { std::string text; };
struct Title { TabId tab = 0; std::string title; };
struct PageLoad { TabId tab = 0; bool started = false; std::string url; };
struct Blocked { TabId tab = 0; std::string url; std::string category; };
struct Load { TabId tab = 0; std::string url; };
struct NewWindow { TabId tab = 0; std::string url; };
struct AdBlocked { TabId tab = 0; };
struct NotifyIpc { std::string text; };
struct FindResult { std::string result; };
struct ModelProgress { std::uint64_t done = 0; std::string error; };
struct Fullscreen { TabId tab = 0; bool on = false; };
struct NavStart { TabId tab = 0; std::string url; };
// `filtered`: true blocked, false allowed, nothing when the lookup failed.
struct DnsResult { std::string host; std::optional<bool> filtered; };
struct DnsBlocked { std::string host; };
struct Update { std::string version; std::string url; };
struct PermAsk { std::uint64_t id = 0; std::string host; std::string kind; };
struct DownloadAsk { TabId tab = 0; std::string url; std::string name; };
struct FakeSite { TabId tab = 0; std::string url; std::string real; };
struct Stat { std::string counter; };
struct NavFailed { TabId tab = 0; std::string url; platform::LoadError error = platform::LoadError::Failed; };
struct DevtoolsFound { TabId tab = 0; std::uint64_t hwnd = 0; };
struct UpdateChecked { TabId tab = 0; std::string result; };
struct Extensions { std::string json; std::string note; };
struct ExtChanged { std::string result; };
struct Tick {};

}  // namespace ev

// In the order of the enumeration; the index of a kind is its number.
using UserEvent =
    std::variant<ev::ShellIpc, ev::TabIpc, ev::AiIpc, ev::Title, ev::PageLoad, ev::Blocked, ev::Load, ev::NewWindow,
                 ev::AdBlocked, ev::NotifyIpc, ev::FindResult, ev::ModelProgress, ev::Fullscreen, ev::NavStart,
                 ev::DnsResult, ev::DnsBlocked, ev::Update, ev::PermAsk, ev::DownloadAsk, ev::FakeSite, ev::Stat,
                 ev::NavFailed, ev::DevtoolsFound, ev::UpdateChecked, ev::Extensions, ev::ExtChanged, ev::Tick>;

// The kind's name ("Title", "Tick", ...).
const char* kindName(const UserEvent& event);

// The one-line debug text of the trace log: the kind's name, then each field as
// " name:value" (texts as they are, with line breaks written as "\n" so a line stays one line).
std::string describe(const UserEvent& event);

// The tab an event is about, for the kinds that carry one; nothing for the others.
std::optional<TabId> tabOf(const UserEvent& event);

}  // namespace mirevo::host
