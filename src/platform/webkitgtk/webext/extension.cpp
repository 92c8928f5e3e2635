#include <webkit2/webkit-web-extension.h>
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*, GVariant*) {}
