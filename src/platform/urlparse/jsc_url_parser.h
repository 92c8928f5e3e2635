#pragma once
// URL parsers behind url::Parser.
//
// WhatwgUrlParser runs the URL Standard's reference implementation (the npm package
// whatwg-url, bundled into the program) in a JavaScriptCore context: exact for any text a
// person or a page may give, and slow (about 0.1-0.3 ms per address).
//
// CanonicalUrlParser is for addresses the engine has already parsed and serialised (the
// URL of a request or a navigation): such an address is read as it stands, in one pass
// (url::readSerialisedUrl), and anything not in that form goes to the WHATWG parser. Both
// give the same parts for every text. (GLib's URI parser is no help here: it rewrites the
// escapes in every part it returns, "%2E" as "." and "%c3" as "%C3", so its query and
// fragment no longer match the address.)
#include <memory>

#include "core/url/url.h"

namespace mirevo::platform {

class WhatwgUrlParser final : public url::Parser {
 public:
  WhatwgUrlParser();
  ~WhatwgUrlParser() override;
  WhatwgUrlParser(const WhatwgUrlParser&) = delete;
  WhatwgUrlParser& operator=(const WhatwgUrlParser&) = delete;

  std::optional<url::Url> parse(std::string_view input, std::string_view base = {}) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class CanonicalUrlParser final : public url::Parser {
 public:
  std::optional<url::Url> parse(std::string_view input, std::string_view base = {}) const override;
};

// The process-wide URL Standard parser. Any thread may call it: the JavaScript context
// lives on a worker thread of its own, because a JavaScript engine started on the main
// thread before the web engine keeps the web engine from ever loading a page.
const url::Parser& threadUrlParser();
// The fast parser for engine-serialised addresses (falls back to threadUrlParser()).
const url::Parser& canonicalUrlParser();

}  // namespace mirevo::platform
