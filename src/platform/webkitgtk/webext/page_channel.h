#pragma once
// The message channel from documents to the host: `window.ipc.postMessage(text)`.
//
// Our page scripts run in a script world of their own; there every frame of every page gets
// the channel. The page's own scripts run in the main world, where only the browser's own
// pages get it. Each channel function is bound to the document it was made for: it carries
// that document's address as the engine knew it when the document's world was set up, and
// it refuses to send once its document is no longer its frame's current one (a script
// running in a page's unload handlers cannot speak for the page that replaces it).
#include <webkit2/webkit-web-extension.h>

namespace mirevo::webext {

// Connects the channel to every frame's windows in both worlds. Call once at start.
void installPageChannel();

// The script world of our page scripts.
WebKitScriptWorld* pageWorld();

// Runs `script` in our script world of the page's frame `frameId`, or of every frame of the
// page when `frameId` is 0. Frames are known once our scripts have run in them.
void runInFrames(WebKitWebPage* page, guint64 frameId, const char* script);

}  // namespace mirevo::webext
