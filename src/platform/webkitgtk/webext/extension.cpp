// The browser's web process extension. It runs inside the engine's sandboxed web process:
// it gives our page scripts (and the browser's own pages) the message channel to the host,
// with a sender the page cannot forge, and it decides every request of the page with the
// protection state the host publishes.
#include <webkit2/webkit-web-extension.h>

#include "core/webproc/channel.h"
#include "platform/webkitgtk/webext/page_channel.h"
#include "platform/webkitgtk/webext/process_priority.h"
#include "platform/webkitgtk/webext/request_hook.h"

namespace {

using namespace mirevo;

gboolean onStateMessage(WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), webproc::kStateMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) {
    const char* name = nullptr;
    const char* json = nullptr;
    g_variant_get(params, "(&s&s)", &name, &json);
    webext::requestPolicy().apply(name, json);
  }
  return TRUE;
}

gboolean onPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), webproc::kRunMessage) == 0) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(ts)"))) {
      guint64 frame = 0;
      const char* script = nullptr;
      g_variant_get(params, "(t&s)", &frame, &script);
      webext::runInFrames(page, frame, script);
    }
    return TRUE;
  }
  if (g_strcmp0(webkit_user_message_get_name(message), webproc::kBackgroundMessage) == 0) {
    webext::lowerProcessPriority();
    return TRUE;
  }
  return onStateMessage(message);
}

void onExtensionMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) { onStateMessage(message); }

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  webext::countPage(page);
  g_signal_connect(page, "user-message-received", G_CALLBACK(onPageMessage), nullptr);
  webext::watchRequests(page);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  // The host hands over its published state as a dictionary of name -> JSON text, so a new
  // web process decides its first request with the same state as every other.
  auto* init = const_cast<GVariant*>(data);
  if (init && g_variant_is_of_type(init, G_VARIANT_TYPE("a{ss}"))) {
    GVariantIter iter;
    const char* name = nullptr;
    const char* json = nullptr;
    g_variant_iter_init(&iter, init);
    while (g_variant_iter_next(&iter, "{&s&s}", &name, &json)) webext::requestPolicy().apply(name, json);
  }
  webext::installPageChannel();
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(onExtensionMessage), nullptr);
}
