#pragma once
// One libcurl transfer that notices a cancel request between short waits instead of only
// after the whole time-out: the shared way every download of ours runs its easy handle.
#include <curl/curl.h>

#include <atomic>

namespace mirevo::net {

// Runs `easy` to its end on a multi handle of its own. Returns the transfer's result, or
// CURLE_ABORTED_BY_CALLBACK once `cancel` (may be null) is set.
CURLcode performCancellable(CURL* easy, const std::atomic<bool>* cancel);

}  // namespace mirevo::net
