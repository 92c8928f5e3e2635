#pragma once
// The engine's own URL Standard parser (JavaScriptCore's URL class, which WebKit uses for
// every load). It needs no display and no web view, so the address check of the command
// line and the tests use exactly the parser the browser's engine uses.
#include <memory>

#include "core/url/url.h"

namespace mirevo::platform {

class JscUrlParser final : public url::Parser {
 public:
  JscUrlParser();
  ~JscUrlParser() override;
  JscUrlParser(const JscUrlParser&) = delete;
  JscUrlParser& operator=(const JscUrlParser&) = delete;

  std::optional<url::Url> parse(std::string_view input, std::string_view base = {}) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One parser per thread (a JavaScript context must stay on the thread that made it).
const url::Parser& threadUrlParser();

}  // namespace mirevo::platform
