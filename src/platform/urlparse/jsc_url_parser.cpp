#include "platform/urlparse/jsc_url_parser.h"

#include "core/url/serialised_url.h"

#include <jsc/jsc.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
extern const char mirevo_url_bundle[];
extern const char mirevo_url_bundle_end[];
}

namespace mirevo::platform {

namespace {

constexpr const char* kParseFunction =
    "(function(input, base) {"
    "  try {"
    "    var u = base ? new WhatwgURL.URL(input, base) : new WhatwgURL.URL(input);"
    "    return [u.href, u.protocol, u.username, u.password, u.hostname, u.port, u.pathname, u.search, u.hash];"
    "  } catch (e) { return null; }"
    "})";

std::string toStdString(JSCValue* v) {
  char* s = jsc_value_to_string(v);
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

bool usableText(const std::string& s) {
  // JavaScript strings cannot carry invalid UTF-8 faithfully, and C strings stop at NUL.
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr) && s.find('\0') == std::string::npos;
}

}  // namespace

struct WhatwgUrlParser::Impl {
  JSCContext* context = nullptr;
  JSCValue* function = nullptr;
};

WhatwgUrlParser::WhatwgUrlParser() : impl_(std::make_unique<Impl>()) {
  impl_->context = jsc_context_new();
  const gssize size = mirevo_url_bundle_end - mirevo_url_bundle;
  JSCValue* loaded = jsc_context_evaluate(impl_->context, mirevo_url_bundle, size);
  if (loaded) g_object_unref(loaded);
  impl_->function = jsc_context_evaluate(impl_->context, kParseFunction, -1);
}

WhatwgUrlParser::~WhatwgUrlParser() {
  if (impl_->function) g_object_unref(impl_->function);
  if (impl_->context) g_object_unref(impl_->context);
}

std::optional<url::Url> WhatwgUrlParser::parse(std::string_view input, std::string_view base) const {
  std::string in(input), b(base);
  if (!usableText(in) || !usableText(b) || !impl_->function) return std::nullopt;
  JSCValue* result = jsc_value_function_call(impl_->function, G_TYPE_STRING, in.c_str(), G_TYPE_STRING, b.c_str(),
                                             G_TYPE_NONE);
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
  if (jsc_context_get_exception(impl_->context)) jsc_context_clear_exception(impl_->context);
  return out;
}

std::optional<url::Url> CanonicalUrlParser::parse(std::string_view input, std::string_view base) const {
  if (base.empty()) {
    if (auto u = url::readSerialisedUrl(input)) return u;
  }
  return threadUrlParser().parse(input, base);
}

namespace {

// Runs one WhatwgUrlParser on a worker thread and hands each parse to it.
class WorkerUrlParser final : public url::Parser {
 public:
  WorkerUrlParser() : thread_([this] { loop(); }) {}
  ~WorkerUrlParser() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  std::optional<url::Url> parse(std::string_view input, std::string_view base = {}) const override {
    std::lock_guard calls(callMutex_);
    std::unique_lock lock(mutex_);
    input_.assign(input);
    base_.assign(base);
    pending_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return !pending_; });
    return result_;
  }

 private:
  void loop() {
    WhatwgUrlParser parser;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return pending_ || stop_; });
      if (stop_) return;
      result_ = parser.parse(input_, base_);
      pending_ = false;
      done_.notify_all();
    }
  }

  mutable std::mutex callMutex_;  // one parse at a time
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_, done_;
  mutable std::string input_, base_;
  mutable std::optional<url::Url> result_;
  mutable bool pending_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

const url::Parser& threadUrlParser() {
  // Lives for the whole process and is never destroyed: code that runs while the process
  // exits (other threads, other static objects) may still parse.
  static WorkerUrlParser* parser = new WorkerUrlParser();
  return *parser;
}

const url::Parser& canonicalUrlParser() {
  static const CanonicalUrlParser parser;
  return parser;
}

}  // namespace mirevo::platform
