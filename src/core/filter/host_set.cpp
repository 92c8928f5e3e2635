#include "core/filter/host_set.h"

#include <algorithm>
#include <functional>

namespace mirevo::filter {
namespace {
std::uint64_t hashOf(std::string_view s) {
  // A zero hash marks an empty slot, so real hashes are never zero.
  std::uint64_t h = std::hash<std::string_view>{}(s);
  return h == 0 ? 1 : h;
}
}  // namespace

std::size_t HostTable::find(std::string_view host, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == 0) return i;
    if (s.hash == hash && s.length == host.size() &&
        std::string_view(text_).substr(s.offset, s.length) == host)
      return i;
  }
}

void HostTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.hash == 0) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void HostTable::add(std::string_view host, std::uint32_t bits) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::uint64_t h = hashOf(host);
  Slot& s = slots_[find(host, h)];
  if (s.hash == 0) {
    s.hash = h;
    s.offset = static_cast<std::uint32_t>(text_.size());
    s.length = static_cast<std::uint32_t>(host.size());
    s.order = static_cast<std::uint32_t>(count_);
    text_.append(host);
    ++count_;
  }
  s.bits |= bits;
}

std::uint32_t HostTable::bitsOf(std::string_view host) const {
  if (count_ == 0) return 0;
  return slots_[find(host, hashOf(host))].bits;
}

std::uint32_t HostTable::walk(std::string_view host, std::uint32_t parentOnly) const {
  if (count_ == 0) return 0;
  std::uint32_t bits = bitsOf(host) & ~parentOnly;
  for (std::size_t dot = host.find('.'); dot != std::string_view::npos; dot = host.find('.', dot + 1))
    bits |= bitsOf(host.substr(dot + 1));
  return bits;
}

std::vector<std::string_view> HostTable::entries() const {
  std::vector<std::string_view> out(count_);
  for (const Slot& s : slots_) {
    if (s.hash != 0) out[s.order] = std::string_view(text_).substr(s.offset, s.length);
  }
  return out;
}

}  // namespace mirevo::filter
