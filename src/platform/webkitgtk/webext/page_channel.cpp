#include "platform/webkitgtk/webext/page_channel.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "core/origin/internal_origin.h"
#include "core/webproc/channel.h"

namespace mirevo::webext {

namespace {

struct Binding {
  WebKitWebPage* page;      // weak: pages outlive the JavaScript of their frames
  GWeakRef frame;
  WebKitScriptWorld* world;  // lives as long as the process
  std::string url;          // the document's address when its world was set up
  bool isolated;            // our page scripts' world, or the main world of an internal page
};

void freeBinding(gpointer data) {
  auto* b = static_cast<Binding*>(data);
  g_weak_ref_clear(&b->frame);
  delete b;
}

// True while the running script belongs to the document this binding was made for, and that
// document is still its frame's current one in this world.
bool stillCurrent(WebKitFrame* frame, const Binding& b) {
  JSCContext* running = jsc_context_get_current();
  if (!running) return false;
  JSCContext* current = webkit_frame_get_js_context_for_script_world(frame, b.world);
  const bool same = current == running;
  if (current) g_object_unref(current);
  return same;
}

void postMessage(const char* text, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&b->frame));
  if (!frame) return;
  if (stillCurrent(frame, *b)) {
    GVariant* params = g_variant_new("(ssbtb)", text ? text : "", b->url.c_str(), webkit_frame_is_main_frame(frame),
                                     static_cast<guint64>(webkit_frame_get_id(frame)), b->isolated ? TRUE : FALSE);
    webkit_web_page_send_message_to_view(b->page, webkit_user_message_new(webproc::kIpcMessage, params), nullptr,
                                         nullptr, nullptr);
  }
  g_object_unref(frame);
}

void defineChannel(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, const char* uri, bool isolated) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!context) return;
  auto* b = new Binding{page, {}, world, uri ? uri : "", isolated};
  g_weak_ref_init(&b->frame, frame);
  JSCValue* fn = jsc_value_new_function(context, "postMessage", G_CALLBACK(postMessage), b, freeBinding, G_TYPE_NONE,
                                        1, G_TYPE_STRING);
  JSCValue* ipc = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_define_property_data(ipc, "postMessage", JSC_VALUE_PROPERTY_ENUMERABLE, fn);
  JSCValue* global = jsc_context_get_global_object(context);
  // Not writable or configurable: a script of the document cannot swap the channel for
  // something that records what the other scripts send.
  jsc_value_object_define_property_data(global, "ipc", JSC_VALUE_PROPERTY_ENUMERABLE, ipc);
  g_object_unref(global);
  g_object_unref(ipc);
  g_object_unref(fn);
  g_object_unref(context);
}

// The frames our scripts run in, by the engine's frame id, with the page they belong to.
struct KnownFrame {
  guint64 page = 0;
  GWeakRef frame;
  KnownFrame() { g_weak_ref_init(&frame, nullptr); }
  ~KnownFrame() { g_weak_ref_clear(&frame); }
};

std::unordered_map<guint64, std::unique_ptr<KnownFrame>>& knownFrames() {
  static std::unordered_map<guint64, std::unique_ptr<KnownFrame>> frames;
  return frames;
}

// The address of the frame's new document, read as its world is set up (before any script of
// the document ran). The engine's frame address is the one the user sees; for a failure page
// the browser put in place of a page that failed it is the failed address, while the document
// itself is one of the browser's own pages. Only the browser can show such a page: a web page
// cannot give itself an address of the internal origin.
std::string documentAddress(WebKitScriptWorld* world, WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  std::string address = uri ? uri : "";
  // Only a top document can be a failure page: frames are not asked (a script run in every
  // frame of every page would cost each of them at start).
  if (origin::isInternal(address) || !webkit_frame_is_main_frame(frame)) return address;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!context) return address;
  if (JSCValue* value = jsc_context_evaluate(context, "document.URL", -1)) {
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      if (text && origin::isInternal(text)) address = text;
      g_free(text);
    }
    g_object_unref(value);
  }
  jsc_context_clear_exception(context);
  g_object_unref(context);
  return address;
}

void onPageWorldCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  defineChannel(world, page, frame, documentAddress(world, frame).c_str(), true);
  auto& known = knownFrames()[webkit_frame_get_id(frame)];
  if (!known) known = std::make_unique<KnownFrame>();
  known->page = webkit_web_page_get_id(page);
  g_weak_ref_set(&known->frame, frame);
}

void onMainWorldCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  // Web pages' own scripts never get a channel; the browser's own pages (the chrome, the new
  // tab page, settings, ...) are made of scripts in this world and need theirs.
  const std::string address = documentAddress(world, frame);
  if (origin::isInternal(address)) defineChannel(world, page, frame, address.c_str(), false);
}

}  // namespace

void runInFrames(WebKitWebPage* page, guint64 frameId, const char* script) {
  const guint64 pageId = webkit_web_page_get_id(page);
  auto& frames = knownFrames();
  for (auto it = frames.begin(); it != frames.end();) {
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&it->second->frame));
    if (!frame) {
      it = frames.erase(it);  // the frame is gone; forget it
      continue;
    }
    if (it->second->page == pageId && (frameId == 0 || it->first == frameId)) {
      if (JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, pageWorld())) {
        if (JSCValue* result = jsc_context_evaluate(context, script, -1)) g_object_unref(result);
        // A script that throws leaves its exception on the context; it must not stay there
        // for the next caller.
        jsc_context_clear_exception(context);
        g_object_unref(context);
      }
    }
    g_object_unref(frame);
    ++it;
  }
}

WebKitScriptWorld* pageWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name(webproc::kPageWorld);
  return world;
}

void installPageChannel() {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onMainWorldCleared),
                   nullptr);
  g_signal_connect(pageWorld(), "window-object-cleared", G_CALLBACK(onPageWorldCleared), nullptr);
}

}  // namespace mirevo::webext
