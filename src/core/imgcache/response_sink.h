#pragma once
// Where a web view's responses go for picture copies. The engine layer reports every
// response a watched view receives from the network (pages, pictures, fetches, redirects)
// and, when asked, hands over the body. The host sets one sink for the whole program.
#include <optional>
#include <string_view>

#include "core/imgcache/shared_bytes.h"

namespace mirevo::imgcache {

struct ResponseHead {
  std::string_view url;          // the request URL exactly as the engine reports it
  int status = 0;
  std::string_view contentType;  // the Content-Type header as received, "" when absent
  std::optional<std::string_view> location;  // the Location header, when present
};

// Both calls arrive on the main thread.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // One response of a watched view. True asks for its body: exactly one onBody() call for
  // the same URL follows, also when the body cannot be read (then with nothing).
  virtual bool onResponse(const ResponseHead& head) = 0;
  // The body of a response onResponse() asked for, with its Content-Type as received;
  // nothing when the engine could not give it (failed, cancelled, the view closed).
  virtual void onBody(std::string_view url, std::string_view contentType, std::optional<SharedBytes> body) = 0;
};

}  // namespace mirevo::imgcache
