#include "core/adblock/request_kind.h"

#include <array>

namespace mirevo::adblock {

// How the kind is derived. The engine (WebKitGTK 2.50, signal "send-request" of the web
// process) gives no resource type. What it does give, as recorded from real pages that load
// every kind of resource over https-like (loopback) and plain http addresses:
//
// - Sec-Fetch-Dest, set by the engine only when the request's address is potentially
//   trustworthy (https, localhost, loopback), and dropped again when a redirect leads to an
//   address that is not. Pages cannot set it (every "Sec-" header is forbidden to them), so
//   when it is there it decides: "document" is a top document; "iframe" and "frame" (also
//   given for <object> and <embed> documents) are frame documents; "script" and the worker
//   destinations are scripts; "image" is a picture; "empty" is fetch, XMLHttpRequest,
//   sendBeacon, a hyperlink ping or an EventSource, told apart by the Accept
//   "text/event-stream" that only an EventSource sends; "style", "font", "audio", "video",
//   "track", "manifest", "report", "xslt" and anything unknown are other kinds (the media
//   destinations are the Fetch standard's; media loads did not reach the signal in the
//   recordings, which had no media decoders).
//
// - Accept, otherwise, as the engine sets it by kind: documents of frames and of the top
//   frame "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"; pictures
//   "image/webp,image/avif,video/*;q=0.8,..."; style sheets "text/css,*/*;q=0.1"; XSLT
//   "text/xml,application/xml,..."; EventSource "text/event-stream"; and "*/*" for scripts,
//   fetch, XMLHttpRequest, beacons, pings, workers and fonts alike. So "*/*" is narrowed by
//   the method (only data requests send a body: beacons, pings, XHR and fetch POSTs) and by
//   the file name (fonts, media and text tracks), and what remains is read as a script. The
//   ad check treats scripts, pictures and data requests the same way, so this reading can
//   only differ from the truth in ways that do not change a verdict, except that a script
//   served under a font or media file name loses the pattern check (it keeps the host check).
//   Unlike Sec-Fetch-Dest, a page can set Accept on its own fetch calls, and so, over plain
//   http only, make one look like a style sheet (checked by host alone); the script doing it
//   had to pass the ad check itself to run at all.
//
// - Without Sec-Fetch-Dest, a document request is the top document when its address is the
//   page's address (the page takes the address of its top document when that document's
//   load starts), or when it is a redirect from the page's address (the page keeps the
//   address that redirected until the redirect is followed). Any other document request is a
//   frame's. A frame that loads the page's own address reads as the top document, which only
//   repeats checks the page itself already passed.
//
// - Web socket handshakes (ws:, wss:) are other kinds, should the engine show them here.

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != b[i]) return false;
  }
  return true;
}

// `needle` is lower case.
bool startsWithNoCase(std::string_view s, std::string_view needle) {
  return s.size() >= needle.size() && equalsNoCase(s.substr(0, needle.size()), needle);
}

bool containsNoCase(std::string_view s, std::string_view needle) {
  for (std::size_t i = 0; i + needle.size() <= s.size(); ++i) {
    if (equalsNoCase(s.substr(i, needle.size()), needle)) return true;
  }
  return false;
}

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& names) {
  for (auto n : names) {
    if (equalsNoCase(value, n)) return true;
  }
  return false;
}

std::string_view withoutFragment(std::string_view url) { return url.substr(0, url.find('#')); }

bool isTopDocument(const RequestFacts& f) {
  const std::string_view page = withoutFragment(f.pageUrl);
  if (page.empty()) return false;
  return withoutFragment(f.url) == page || (!f.redirectedFrom.empty() && withoutFragment(f.redirectedFrom) == page);
}

RequestClass byDestination(const RequestFacts& f) {
  static constexpr std::array<std::string_view, 4> kFrames = {"iframe", "frame", "object", "embed"};
  static constexpr std::array<std::string_view, 6> kScripts = {"script",        "worker",       "sharedworker",
                                                               "serviceworker", "audioworklet", "paintworklet"};
  const std::string_view dest = f.secFetchDest;
  if (equalsNoCase(dest, "document")) return {RequestKind::kDocument, true};
  if (isOneOf(dest, kFrames)) return {RequestKind::kDocument, false};
  if (isOneOf(dest, kScripts)) return {RequestKind::kScript, false};
  if (equalsNoCase(dest, "image")) return {RequestKind::kImage, false};
  if (equalsNoCase(dest, "empty")) {
    return {containsNoCase(f.accept, "text/event-stream") ? RequestKind::kOther : RequestKind::kData, false};
  }
  return {RequestKind::kOther, false};
}

// The lower-cased extension of the last path segment ("" when it has none).
std::string_view extensionOf(std::string_view url) {
  std::size_t end = url.find_first_of("?#");
  if (end == std::string_view::npos) end = url.size();
  const std::string_view path = url.substr(0, end);
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// Fonts, media, streaming manifests and segments, text tracks: loads the engine makes with
// "*/*" that are not scripts.
bool isOtherByName(std::string_view url) {
  static constexpr std::array<std::string_view, 27> kExtensions = {
      "woff", "woff2", "ttf", "otf", "eot", "css",  "mp4", "m4v", "m4a", "webm", "mkv", "mov", "ogg", "ogv",
      "oga",  "opus",  "mp3", "wav", "flac", "aac", "m3u8", "mpd", "ts", "m4s", "vtt", "srt", "weba"};
  const std::string_view ext = extensionOf(url);
  return !ext.empty() && isOneOf(ext, kExtensions);
}

RequestClass byAcceptAndAddress(const RequestFacts& f) {
  if (containsNoCase(f.accept, "text/html")) return {RequestKind::kDocument, isTopDocument(f)};
  if (startsWithNoCase(f.accept, "image/")) return {RequestKind::kImage, false};
  if (!f.method.empty() && !equalsNoCase(f.method, "get") && !equalsNoCase(f.method, "head")) {
    return {RequestKind::kData, false};
  }
  if (f.accept.empty() || startsWithNoCase(f.accept, "text/css") || startsWithNoCase(f.accept, "text/xml") ||
      containsNoCase(f.accept, "text/event-stream") || isOtherByName(f.url)) {
    return {RequestKind::kOther, false};
  }
  return {RequestKind::kScript, false};
}

}  // namespace

RequestClass classifyRequest(const RequestFacts& facts) {
  if (startsWithNoCase(facts.url, "ws:") || startsWithNoCase(facts.url, "wss:")) return {RequestKind::kOther, false};
  if (!facts.secFetchDest.empty()) return byDestination(facts);
  return byAcceptAndAddress(facts);
}

}  // namespace mirevo::adblock
