#pragma once
// What a request is for, told from what the engine's web process sees of it when it is about
// to be sent. The ad check treats scripts, pictures and data requests alike (host and
// patterns), other kinds (style sheets, fonts, media, event streams, ...) by host only, and a
// document request of a frame through the frame rule; a top document gets no ad check at all.
#include <cstdint>
#include <string_view>

namespace mirevo::adblock {

enum class RequestKind : std::uint8_t {
  kDocument = 0,  // the document of the top frame or of a sub-frame
  kScript = 1,    // scripts and worker scripts
  kImage = 2,
  kData = 3,      // XMLHttpRequest, fetch, beacons and pings
  kOther = 4,     // style sheets, fonts, media, text tracks, event streams, manifests, reports, ...
};

// What the engine tells of a request (WebKitGTK's web process, signal "send-request").
struct RequestFacts {
  std::string_view url;             // the request's address, as the engine serialised it
  std::string_view method;          // "GET", "POST", ...; empty reads as "GET"
  std::string_view secFetchDest;    // the Sec-Fetch-Dest header; empty when the engine set none
  std::string_view accept;          // the Accept header; empty when there is none
  std::string_view redirectedFrom;  // the address that answered with this redirect; empty when none
  std::string_view pageUrl;         // the address of the page's top document, as the page knows it now
};

struct RequestClass {
  RequestKind kind = RequestKind::kOther;
  bool topDocument = false;  // kind kDocument and the page's top document (not a frame)
};

RequestClass classifyRequest(const RequestFacts& facts);

}  // namespace mirevo::adblock
