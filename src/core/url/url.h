#pragma once
// URLs as the engine parses them. Protection decisions must look at the host the engine
// will actually load, so the browser never parses URLs by hand: the parser behind this
// interface is the engine's own URL Standard parser (see src/platform/urlparse).
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::url {

// The parts of a parsed URL, exactly as the URL Standard's URL object exposes them.
struct Url {
  std::string href;      // serialised URL
  std::string protocol;  // scheme followed by ':' ("https:")
  std::string username;
  std::string password;
  std::string hostname;  // ASCII serialisation: lower case, punycode, IPv6 in brackets
  std::string port;      // "" for the scheme's default port
  std::string pathname;
  std::string search;    // "" or "?..."
  std::string hash;      // "" or "#..."

  std::string scheme() const { return protocol.empty() ? std::string() : protocol.substr(0, protocol.size() - 1); }
  bool operator==(const Url&) const = default;
};

class Parser {
 public:
  virtual ~Parser() = default;
  // Parses `input` (against `base` when it is not empty); nothing when the input is not a
  // valid URL. Never throws.
  virtual std::optional<Url> parse(std::string_view input, std::string_view base = {}) const = 0;
};

}  // namespace mirevo::url
