// The browser's web process extension. It runs inside the engine's sandboxed web process
// and gives every frame of every page the message channel `window.ipc.postMessage(text)`.
// The host must be able to trust the sender address of each message, so the address is
// never taken from the page: it is read from the engine's frame object at the moment of
// the call.
#include <webkit2/webkit-web-extension.h>

#include <map>
#include <string>

#include "core/webproc/channel.h"

namespace {

// Named state published by the host (latest payload per name).
std::map<std::string, std::string>& hostState() {
  static std::map<std::string, std::string> state;
  return state;
}

struct FrameRef {
  WebKitWebPage* page;  // weak: pages outlive the JavaScript of their frames
  GWeakRef frame;
};

void freeFrameRef(gpointer data) {
  auto* ref = static_cast<FrameRef*>(data);
  g_weak_ref_clear(&ref->frame);
  delete ref;
}

void postMessage(const char* text, gpointer data) {
  auto* ref = static_cast<FrameRef*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&ref->frame));
  if (!frame) return;
  const char* uri = webkit_frame_get_uri(frame);
  GVariant* params = g_variant_new("(ssb)", text ? text : "", uri ? uri : "", webkit_frame_is_main_frame(frame));
  webkit_web_page_send_message_to_view(ref->page, webkit_user_message_new(mirevo::webproc::kIpcMessage, params),
                                       nullptr, nullptr, nullptr);
  g_object_unref(frame);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* ref = new FrameRef{page, {}};
  g_weak_ref_init(&ref->frame, frame);
  JSCValue* fn = jsc_value_new_function(context, "postMessage", G_CALLBACK(postMessage), ref, freeFrameRef,
                                        G_TYPE_NONE, 1, G_TYPE_STRING);
  JSCValue* ipc = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_define_property_data(ipc, "postMessage", JSC_VALUE_PROPERTY_ENUMERABLE, fn);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, "ipc", JSC_VALUE_PROPERTY_CONFIGURABLE, ipc);
  g_object_unref(global);
  g_object_unref(ipc);
  g_object_unref(fn);
  g_object_unref(context);
}

gboolean onPageMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), mirevo::webproc::kStateMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) return TRUE;
  const char* name = nullptr;
  const char* json = nullptr;
  g_variant_get(params, "(&s&s)", &name, &json);
  hostState()[name] = json;
  return TRUE;
}

void onExtensionMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  onPageMessage(nullptr, message, nullptr);
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(onPageMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  // The host hands over its published state as a dictionary of name -> JSON text.
  if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE("a{ss}"))) {
    GVariantIter iter;
    const char* name = nullptr;
    const char* json = nullptr;
    g_variant_iter_init(&iter, const_cast<GVariant*>(data));
    while (g_variant_iter_next(&iter, "{&s&s}", &name, &json)) hostState()[name] = json;
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(onExtensionMessage), nullptr);
}
