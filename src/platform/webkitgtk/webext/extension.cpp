// The browser's web process extension. It runs inside the engine's sandboxed web process:
// it gives every frame the message channel `window.ipc.postMessage(text)` with a sender
// address the page cannot forge, and it decides every document request of the page with
// the protection state the host publishes.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "core/webproc/channel.h"
#include "core/webproc/document_policy.h"
#include "platform/urlparse/jsc_url_parser.h"

namespace {

using mirevo::webproc::DocumentPolicy;

DocumentPolicy& policy() {
  static DocumentPolicy p;
  return p;
}

// ---------------------------------------------------------------------------------------
// The message channel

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
  // The sender is the document in this frame now, as the engine knows it.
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

// ---------------------------------------------------------------------------------------
// Requests

void report(WebKitWebPage* page, const mirevo::webproc::Report& r) {
  const std::string body = r.body.dump();
  GVariant* params = g_variant_new("(ss)", r.name.c_str(), body.c_str());
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(mirevo::webproc::kReportMessage, params),
                                       nullptr, nullptr, nullptr);
}

gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* dest = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  if (!uri || !dest) return FALSE;
  const auto verdict = policy().decide(uri, dest, mirevo::platform::canonicalUrlParser());
  if (verdict.report) report(page, *verdict.report);
  return verdict.cancel ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------
// State from the host

gboolean onStateMessage(WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), mirevo::webproc::kStateMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) {
    const char* name = nullptr;
    const char* json = nullptr;
    g_variant_get(params, "(&s&s)", &name, &json);
    policy().apply(name, json);
  }
  return TRUE;
}

gboolean onPageMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) { return onStateMessage(message); }

void onExtensionMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) { onStateMessage(message); }

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(onPageMessage), nullptr);
  g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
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
    while (g_variant_iter_next(&iter, "{&s&s}", &name, &json)) policy().apply(name, json);
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(onExtensionMessage), nullptr);
}
