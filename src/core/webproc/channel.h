#pragma once
// The message names spoken between the host and the web process extension. The web
// process is a narrow, untrusted peer: it never reads settings or stores; everything it
// knows arrives as named state from the host, and everything it says is a named report.
#include <string_view>

namespace mirevo::webproc {

// Web process -> host. Parameters "(ssb)": the text a document posted with
// window.ipc.postMessage, the address of that document as the engine knows it, and whether
// it is the top document of its page.
inline constexpr const char* kIpcMessage = "mirevo.ipc";

// Web process -> host. Parameters "(ss)": report name and a JSON payload.
inline constexpr const char* kReportMessage = "mirevo.report";

// Host -> every web process. Parameters "(ss)": state name and a JSON payload. The latest
// payload of each name is also handed to every web process that starts later, before it
// loads anything, so a new process never runs without the host's state.
inline constexpr const char* kStateMessage = "mirevo.state";

// Named states the host publishes.
inline constexpr std::string_view kStateRules = "filter.rules";        // {"base": text, "extra": text}
inline constexpr std::string_view kStateSettings = "filter.settings";  // the settings record
inline constexpr std::string_view kStatePlainSites = "filter.plain";   // [site, ...] allowed over HTTP
inline constexpr std::string_view kStateDnsBlocked = "dns.blocked";    // [host, ...] a family resolver refused

// Reports the web process sends about a tab's page.
inline constexpr std::string_view kReportBlocked = "nav.blocked";    // {"url", "category"}
inline constexpr std::string_view kReportLoad = "nav.load";          // {"url", "upgradeHost"?, "httpUrl"?}
inline constexpr std::string_view kReportFakeSite = "nav.fakeSite";  // {"url", "real"}
inline constexpr std::string_view kReportAdBlocked = "ads.blocked";  // {}
inline constexpr std::string_view kReportStat = "stat";              // {"counter"}

}  // namespace mirevo::webproc
