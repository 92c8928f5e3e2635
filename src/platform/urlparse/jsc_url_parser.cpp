#include "platform/urlparse/jsc_url_parser.h"

#include <jsc/jsc.h>

#include <string>

namespace mirevo::platform {

namespace {
constexpr const char* kParseFunction =
    "(function(input, base) {"
    "  try {"
    "    var u = base ? new URL(input, base) : new URL(input);"
    "    return [u.href, u.protocol, u.username, u.password, u.hostname, u.port, u.pathname, u.search, u.hash];"
    "  } catch (e) { return null; }"
    "})";

std::string toStdString(JSCValue* v) {
  char* s = jsc_value_to_string(v);
  std::string out = s ? s : "";
  g_free(s);
  return out;
}
}  // namespace

struct JscUrlParser::Impl {
  JSCContext* context = nullptr;
  JSCValue* function = nullptr;
};

JscUrlParser::JscUrlParser() : impl_(std::make_unique<Impl>()) {
  impl_->context = jsc_context_new();
  impl_->function = jsc_context_evaluate(impl_->context, kParseFunction, -1);
}

JscUrlParser::~JscUrlParser() {
  if (impl_->function) g_object_unref(impl_->function);
  if (impl_->context) g_object_unref(impl_->context);
}

std::optional<url::Url> JscUrlParser::parse(std::string_view input, std::string_view base) const {
  // JavaScript strings cannot carry invalid UTF-8 faithfully; such input is not a URL.
  std::string in(input), b(base);
  if (!g_utf8_validate(in.data(), static_cast<gssize>(in.size()), nullptr) ||
      !g_utf8_validate(b.data(), static_cast<gssize>(b.size()), nullptr) ||
      in.find('\0') != std::string::npos || b.find('\0') != std::string::npos)
    return std::nullopt;
  JSCValue* result = jsc_value_function_call(impl_->function, G_TYPE_STRING, in.c_str(), G_TYPE_STRING,
                                             b.c_str(), G_TYPE_NONE);
  std::optional<url::Url> out;
  if (result && jsc_value_is_array(result)) {
    url::Url u;
    std::string* fields[] = {&u.href,     &u.protocol, &u.username, &u.password, &u.hostname,
                             &u.port,     &u.pathname, &u.search,   &u.hash};
    for (guint i = 0; i < 9; ++i) {
      JSCValue* item = jsc_value_object_get_property_at_index(result, i);
      *fields[i] = toStdString(item);
      g_object_unref(item);
    }
    out = std::move(u);
  }
  if (result) g_object_unref(result);
  JSCException* ex = jsc_context_get_exception(impl_->context);
  if (ex) jsc_context_clear_exception(impl_->context);
  return out;
}

const url::Parser& threadUrlParser() {
  thread_local JscUrlParser parser;
  return parser;
}

}  // namespace mirevo::platform
