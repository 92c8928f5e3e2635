#pragma once
// Requests to the internal origin and their answers, as the engine hands them over.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirevo::origin {

struct OriginRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  bool routeFlag = false;  // set only for the hidden AI view
};

struct OriginResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // includes Content-Type
  // Either a view into bytes that live for the whole process (the asset tree), or owned bytes.
  std::string_view staticBody;
  std::string ownedBody;
  bool useStaticBody = false;

  std::string_view body() const { return useStaticBody ? staticBody : std::string_view(ownedBody); }
  // The value of a header (case-insensitive name), or "" when absent.
  std::string header(std::string_view name) const;
};

// Answers one request exactly once; may be called from any thread.
class OriginResponder {
 public:
  virtual ~OriginResponder() = default;
  virtual void respond(OriginResponse response) = 0;
};

class OriginHandler {
 public:
  virtual ~OriginHandler() = default;
  virtual void handle(const OriginRequest& request, std::shared_ptr<OriginResponder> responder) = 0;
};

}  // namespace mirevo::origin
