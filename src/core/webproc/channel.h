#pragma once
// The message names spoken between the host and the web process extension. The web
// process is a narrow, untrusted peer: it never reads settings or stores; everything it
// knows arrives as named state from the host, and everything it says is a named report.
#include <string_view>

namespace mirevo::webproc {

// Web process -> host. Parameters "(ssbtb)": the text a document posted with
// window.ipc.postMessage, the address of that document as the engine knew it when the
// document's script world was set up (a page can neither choose it nor borrow it from the
// document that replaces it), whether it is the top document of its page, the engine's
// id of its frame, and whether it came from the browser's own script world (true) or from
// the page's world of one of the browser's own pages (false).
inline constexpr const char* kIpcMessage = "mirevo.ipc";

// The script world our page scripts run in. Web pages' own scripts live in another world
// and have no channel to the host at all; only the browser's own pages get one in theirs.
inline constexpr const char* kPageWorld = "mirevo-page";

// Web process -> host. Parameters "(ss)": report name and a JSON payload.
inline constexpr const char* kReportMessage = "mirevo.report";

// Host -> every web process. Parameters "(ss)": state name and a JSON payload. The latest
// payload of each name is also handed to every web process that starts later, before it
// loads anything, so a new process never runs without the host's state.
inline constexpr const char* kStateMessage = "mirevo.state";

// Host -> one page. Parameters "(ts)": the engine's id of a frame of the page (0 = every
// frame of the page) and a script to run in our script world there.
inline constexpr const char* kRunMessage = "mirevo.run";

// Host -> the page of the hidden view that judges pictures, each time that view commits a
// load. No parameters. Its web process lowers its own CPU priority, so judging pictures only
// ever uses processor time the pages the user looks at leave over. Only the host sends it, to
// that one view; nothing a page does can make it arrive anywhere else.
inline constexpr const char* kBackgroundMessage = "mirevo.background";

// Named states the host publishes.
inline constexpr std::string_view kStateRules = "filter.rules";        // {"base": text, "extra": text}
inline constexpr std::string_view kStateSettings = "filter.settings";  // the settings record
inline constexpr std::string_view kStatePlainSites = "filter.plain";   // [site, ...] allowed over HTTP
inline constexpr std::string_view kStateAdRules = "ads.rules";         // the text of the ad rule file
inline constexpr std::string_view kStateDnsBlocked = "dns.blocked";    // [host, ...] the family DNS refused

// Reports the web process sends about a tab's page.
inline constexpr std::string_view kReportBlocked = "nav.blocked";    // {"url", "category"}
inline constexpr std::string_view kReportLoad = "nav.load";          // {"url", "upgradeHost"?, "httpUrl"?}
inline constexpr std::string_view kReportFakeSite = "nav.fakeSite";  // {"url", "real"}
inline constexpr std::string_view kReportAdBlocked = "ads.blocked";  // {}
inline constexpr std::string_view kReportStat = "stat";              // {"counter"}

}  // namespace mirevo::webproc
