#include "core/imgcache/copy_store.h"

#include "core/origin/internal_origin.h"
#include "core/text/utf8.h"

namespace mirevo::imgcache {

namespace {

bool isWebAddress(std::string_view url) {
  return (text::startsWith(url, "http://") || text::startsWith(url, "https://")) && !origin::isInternal(url);
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Pictures worth copying: what the AI view can decode. SVG is a document that can load
// further resources, so it is never copied (the engine judges it safe without looking).
bool isCopiedPicture(std::string_view contentType) {
  const std::string lower = text::asciiLower(contentType);
  return text::startsWith(lower, "image/") && lower.find("svg") == std::string::npos;
}

}  // namespace

CopyStore::CopyStore(const url::Parser& parser, CopyLimits limits) : parser_(parser), limits_(limits) {}

bool CopyStore::onResponse(const ResponseHead& head) {
  if (!isWebAddress(head.url)) return false;
  if (isRedirect(head.status)) {
    if (!head.location) return false;
    // Resolved outside the lock: the parser may take a moment.
    auto target = parser_.parse(*head.location, head.url);
    if (!target || target->href == head.url) return false;
    std::lock_guard lock(mutex_);
    if (redirects_.size() > limits_.redirects) redirects_.clear();
    redirects_[std::string(head.url)] = std::move(target->href);
    return false;
  }
  if (head.status != 200 || !isCopiedPicture(head.contentType)) return false;
  std::lock_guard lock(mutex_);
  ++pending_[std::string(head.url)];
  return true;
}

void CopyStore::onBody(std::string_view url, std::string_view contentType, std::optional<SharedBytes> body) {
  const bool keep = body && !body->empty() && body->size() <= limits_.perPicture;
  std::lock_guard lock(mutex_);
  const std::string key(url);
  if (auto it = pending_.find(key); it != pending_.end()) {
    if (--it->second == 0) pending_.erase(it);
  }
  if (!keep || copies_.count(key)) return;  // an address keeps its first copy
  total_ += body->size();
  copies_.emplace(key, PictureCopy{std::string(contentType), std::move(*body)});
  order_.push_back(key);
  while (total_ > limits_.total && !order_.empty()) {
    auto oldest = copies_.find(order_.front());
    if (oldest != copies_.end()) {
      total_ -= oldest->second.bytes.size();
      copies_.erase(oldest);
    }
    order_.pop_front();
  }
}

CopyStore::Found CopyStore::find(std::string_view address) const {
  Found found;
  std::lock_guard lock(mutex_);
  std::string current(address);
  for (int moves = 0; moves < kMaxRedirectMoves; ++moves) {
    auto next = redirects_.find(current);
    if (next == redirects_.end()) break;
    current = next->second;
  }
  if (auto it = copies_.find(current); it != copies_.end()) {
    found.state = State::Stored;
    found.copy = it->second;  // shares the bytes
  } else if (pending_.count(current)) {
    found.state = State::Pending;
  }
  found.address = std::move(current);
  return found;
}

std::size_t CopyStore::copies() const {
  std::lock_guard lock(mutex_);
  return copies_.size();
}

std::size_t CopyStore::totalBytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t CopyStore::redirectCount() const {
  std::lock_guard lock(mutex_);
  return redirects_.size();
}

bool CopyStore::isPending(std::string_view url) const {
  std::lock_guard lock(mutex_);
  return pending_.count(std::string(url)) != 0;
}

}  // namespace mirevo::imgcache
