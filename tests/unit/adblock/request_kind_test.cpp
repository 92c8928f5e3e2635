#include <gtest/gtest.h>

#include "core/adblock/request_kind.h"
#include "unit/adblock/request_kinds.h"

using namespace mirevo::adblock;

namespace {
using namespace mirevo::adblock::test_kinds;

// The Accept values the engine sets, as recorded.
constexpr std::string_view kDocAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr std::string_view kImageAccept = "image/webp,image/avif,video/*;q=0.8,image/png,image/svg+xml,image/*;q=0.8,*/*;q=0.5";
constexpr std::string_view kCssAccept = "text/css,*/*;q=0.1";
constexpr std::string_view kXslAccept =
    "text/xml,application/xml,application/xhtml+xml,text/xsl,application/rss+xml,application/atom+xml";
constexpr std::string_view kPage = "https://news.test/index.html";
}  // namespace

// Requests as the engine's web process showed them, for pages that load every kind of resource
// over addresses with Sec-Fetch-Dest (https and loopback) and without it (plain http).
TEST(RequestKind, FromWhatTheEngineGives) {
  struct Case {
    std::string_view name;
    RequestFacts facts;
    RequestKind kind;
    bool top;
  } cases[] = {
      // With Sec-Fetch-Dest.
      {"top document", {kPage, "GET", "document", kDocAccept, "", kPage}, kDoc, true},
      {"top document after a redirect", {"https://news.test/b", "GET", "document", kDocAccept, kPage, kPage}, kDoc, true},
      {"iframe", {"https://ads.test/f.html", "GET", "iframe", kDocAccept, "", kPage}, kDoc, false},
      {"object document", {"https://x.test/o.html", "GET", "object", kDocAccept, "", kPage}, kDoc, false},
      {"script", {"https://x.test/a.js", "GET", "script", "*/*", "", kPage}, kScript, false},
      {"module worker", {"https://x.test/w.js", "GET", "worker", "*/*", "", kPage}, kScript, false},
      {"service worker", {"https://x.test/sw.js", "GET", "serviceworker", "*/*", "", kPage}, kScript, false},
      {"image", {"https://x.test/a.png", "GET", "image", kImageAccept, "", kPage}, kImage, false},
      {"fetch", {"https://x.test/api", "GET", "empty", "*/*", "", kPage}, kData, false},
      {"beacon", {"https://x.test/b", "POST", "empty", "*/*", "", kPage}, kData, false},
      {"event source", {"https://x.test/ev", "GET", "empty", "text/event-stream", "", kPage}, kOther, false},
      {"style sheet", {"https://x.test/a.css", "GET", "style", kCssAccept, "", kPage}, kOther, false},
      {"font", {"https://x.test/f.woff2", "GET", "font", "*/*", "", kPage}, kOther, false},
      {"xslt", {"https://x.test/s.xsl", "GET", "xslt", kXslAccept, "", kPage}, kOther, false},
      {"video", {"https://x.test/v.mp4", "GET", "video", "*/*", "", kPage}, kOther, false},
      {"unknown destination", {"https://x.test/x", "GET", "webbundle", "*/*", "", kPage}, kOther, false},
      {"destination wins over Accept", {"https://x.test/a.js", "GET", "script", kDocAccept, "", kPage}, kScript, false},
      {"upper-case header value", {"https://x.test/a.png", "GET", "IMAGE", "", "", kPage}, kImage, false},
      // Without it (plain http): Accept, method and file name.
      {"plain top document", {"http://n.test/", "GET", "", kDocAccept, "", "http://n.test/"}, kDoc, true},
      {"plain top document, fragment", {"http://n.test/a", "GET", "", kDocAccept, "", "http://n.test/a#top"}, kDoc, true},
      {"plain top redirect", {"http://n.test/b", "GET", "", kDocAccept, "http://n.test/a", "http://n.test/a"}, kDoc, true},
      {"plain frame", {"http://ads.test/f.html", "GET", "", kDocAccept, "", "http://n.test/"}, kDoc, false},
      {"plain frame redirect", {"http://ads.test/g", "GET", "", kDocAccept, "http://n.test/r", "http://n.test/"}, kDoc, false},
      {"plain document of a page with no address yet", {"http://n.test/", "GET", "", kDocAccept, "", ""}, kDoc, false},
      {"plain image", {"http://x.test/a.png", "GET", "", kImageAccept, "", kPage}, kImage, false},
      {"plain style sheet", {"http://x.test/a.css", "GET", "", kCssAccept, "", kPage}, kOther, false},
      {"plain xslt", {"http://x.test/s.xsl", "GET", "", kXslAccept, "", kPage}, kOther, false},
      {"plain event source", {"http://x.test/ev", "GET", "", "text/event-stream", "", kPage}, kOther, false},
      {"plain script", {"http://x.test/a.js", "GET", "", "*/*", "", kPage}, kScript, false},
      {"plain fetch (told as script)", {"http://x.test/api/list", "GET", "", "*/*", "", kPage}, kScript, false},
      {"plain fetch asking for JSON", {"http://x.test/api", "GET", "", "application/json", "", kPage}, kScript, false},
      {"plain beacon", {"http://x.test/b", "POST", "", "*/*", "", kPage}, kData, false},
      {"plain ping", {"http://x.test/ping", "post", "", "*/*", "", kPage}, kData, false},
      {"plain font", {"http://x.test/f/Font.WOFF2?v=3", "GET", "", "*/*", "", kPage}, kOther, false},
      {"plain media", {"http://x.test/v/clip.mp4#t=3", "GET", "", "*/*", "", kPage}, kOther, false},
      {"plain name with dot in folder", {"http://x.test/v1.mp4/loader", "GET", "", "*/*", "", kPage}, kScript, false},
      {"plain, no headers", {"http://x.test/x", "", "", "", "", kPage}, kOther, false},
      {"web socket", {"wss://x.test/socket", "GET", "", "*/*", "", kPage}, kOther, false},
  };
  for (const auto& c : cases) {
    const RequestClass got = classifyRequest(c.facts);
    EXPECT_EQ(got.kind, c.kind) << c.name;
    EXPECT_EQ(got.topDocument, c.top) << c.name;
  }
}
