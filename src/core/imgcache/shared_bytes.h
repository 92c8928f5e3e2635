#pragma once
// Bytes shared read-only between their owner and everyone who reads them: a picture copy is
// held once, whoever received it (the engine's own buffer is adopted, not copied) and however
// many answers serve it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace mirevo::imgcache {

class SharedBytes {
 public:
  SharedBytes() = default;
  // Views `size` bytes at `data`, kept alive by `owner` (for instance a buffer with the
  // deleter of the library that allocated it).
  SharedBytes(std::shared_ptr<const void> owner, const char* data, std::size_t size)
      : owner_(std::move(owner)), data_(data), size_(size) {}
  // Takes over a string.
  static SharedBytes fromString(std::string bytes) {
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    const char* data = owned->data();
    const std::size_t size = owned->size();
    return SharedBytes(std::move(owned), data, size);
  }

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::shared_ptr<const void> owner_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace mirevo::imgcache
