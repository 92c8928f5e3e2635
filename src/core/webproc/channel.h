#pragma once
// The message names spoken between the host and the web process extension. The web
// process is a narrow, untrusted peer: it never reads settings or stores; everything it
// knows arrives as named state from the host, and everything it says is a named report.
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

}  // namespace mirevo::webproc
