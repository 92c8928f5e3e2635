#pragma once
// Picture copies: every picture a watched web view (the tabs and the AI view) receives from
// the network is kept in memory for the run, so that the AI view can read pictures of other
// sites through the image proxy without anything being fetched twice. Alongside the copies:
// the addresses whose bodies are being read right now, and where requests were redirected.
//
// One lock guards all of it; it is held only for map operations, never while a body is read,
// a host is resolved or a waiting proxy request sleeps. The engine layer feeds the store on
// the main thread (it is the program's response sink); proxy requests read it from threads
// of their own.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/imgcache/response_sink.h"
#include "core/imgcache/shared_bytes.h"
#include "core/url/url.h"

namespace mirevo::imgcache {

struct CopyLimits {
  std::size_t perPicture = 15728640;  // 15 MiB: a larger body is not kept
  std::size_t total = 209715200;      // 200 MiB: beyond it the oldest copies go first
  std::size_t redirects = 4000;       // the redirect map starts over once it holds more
};

// How many redirects a lookup follows from the address it was asked for.
inline constexpr int kMaxRedirectMoves = 5;

struct PictureCopy {
  std::string contentType;  // the response's Content-Type exactly as received
  SharedBytes bytes;
};

class CopyStore final : public ResponseSink {
 public:
  // `parser` resolves Location headers; it must be usable from the main thread.
  explicit CopyStore(const url::Parser& parser, CopyLimits limits = {});

  // --- The response sink (main thread) ---
  // A redirect (301, 302, 303, 307, 308) records where its request went; a 200 answer whose
  // Content-Type is a picture other than SVG asks for its body and marks the address as
  // being read. Addresses other than http and https are ignored.
  bool onResponse(const ResponseHead& head) override;
  // Keeps the first non-empty copy of an address (at most the per-picture limit), drops the
  // oldest copies while the total is over its limit, and in every case ends the address's
  // reading, so a proxy request waiting for it stops waiting.
  void onBody(std::string_view url, std::string_view contentType, std::optional<SharedBytes> body) override;

  // --- The proxy's view (any thread) ---
  enum class State { Stored, Pending, Missing };
  struct Found {
    State state = State::Missing;
    PictureCopy copy;          // Stored
    std::string address;       // the address reached after the redirects
  };
  // Follows the redirect map from `address` (at most kMaxRedirectMoves moves) and tells
  // whether the address reached has a copy, is being read, or neither.
  Found find(std::string_view address) const;

  // --- Read access for tests and diagnostics ---
  std::size_t copies() const;
  std::size_t totalBytes() const;
  std::size_t redirectCount() const;
  bool isPending(std::string_view url) const;

 private:
  const url::Parser& parser_;
  CopyLimits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, PictureCopy> copies_;
  std::deque<std::string> order_;  // oldest first
  std::size_t total_ = 0;
  // Readings in progress per address: two views may read the same picture at once, and the
  // address stays pending until the last of them ends.
  std::unordered_map<std::string, unsigned> pending_;
  std::unordered_map<std::string, std::string> redirects_;
};

}  // namespace mirevo::imgcache
