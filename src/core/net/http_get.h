#pragma once
// One HTTP GET with libcurl for the browser's own background jobs (the detector download,
// the update feed). Blocking: it runs on a worker thread, never on the main thread.
//
// Only https is spoken, except plain http to this machine's loopback, where nothing travels
// over a network (the tests serve their files there). Redirects are followed over https
// only. A status of 400 or more is a failure; the body of such an answer is never handed on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mirevo::net {

struct GetOptions {
  long timeoutMs = 10'000;         // the whole transfer
  long connectTimeoutMs = 10'000;  // name resolution, connection and TLS
  // Ask for the body from this byte on (a resumed download). A server that does not honour
  // the range makes the request fail with `rangeRefused` set, never a body from byte 0.
  std::uint64_t resumeFrom = 0;
  // Give up within about 50 ms once this turns true.
  const std::atomic<bool>* cancel = nullptr;
  // Receives the body in the pieces the network delivers; returning false stops the
  // transfer, which then fails with `stopped` set.
  std::function<bool(std::string_view)> onData;
};

struct GetResult {
  bool ok = false;
  long status = 0;           // the last HTTP status seen, 0 when none
  std::string error;         // what went wrong, in words, when !ok
  bool rangeRefused = false; // the server would not resume at `resumeFrom`
  bool stopped = false;      // onData asked to stop
  bool cancelled = false;    // `cancel` turned true
};

// True for an absolute https address with a host, or an http address of the loopback.
bool usableAddress(std::string_view url);

GetResult get(std::string_view url, const GetOptions& options);

}  // namespace mirevo::net
