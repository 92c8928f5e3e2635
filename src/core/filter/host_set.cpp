#include "core/filter/host_set.h"

#include <algorithm>
#include <functional>

namespace mirevo::filter {
namespace {
std::uint64_t hashOf(std::string_view s) { return std::hash<std::string_view>{}(s); }

// A zero tag marks an empty slot, so the tag of a real entry is never zero.
std::uint32_t tagOf(std::uint64_t hash) {
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  return tag == 0 ? 1 : tag;
}

// No host name is longer than 253 bytes; longer text can never match one.
constexpr std::size_t kMaxEntry = 0xFFFF;
}  // namespace

std::size_t HostTable::find(std::string_view host, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t tag = tagOf(hash);
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.tag == 0) return i;
    if (s.tag == tag && s.length == host.size() && std::string_view(text_).substr(s.offset, s.length) == host)
      return i;
  }
}

void HostTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.tag == 0) continue;
    std::size_t i = hashOf(std::string_view(text_).substr(s.offset, s.length)) & mask;
    while (slots_[i].tag != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void HostTable::add(std::string_view host, std::uint32_t bits) {
  if (host.size() > kMaxEntry) return;
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::uint64_t h = hashOf(host);
  Slot& s = slots_[find(host, h)];
  if (s.tag == 0) {
    s.tag = tagOf(h);
    s.offset = static_cast<std::uint32_t>(text_.size());
    s.length = static_cast<std::uint16_t>(host.size());
    starts_.push_back(s.offset);
    text_.append(host);
    ++count_;
  }
  s.bits = static_cast<std::uint16_t>(s.bits | bits);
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
  std::vector<std::string_view> out;
  out.reserve(count_);
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
    out.push_back(std::string_view(text_).substr(starts_[i], end - starts_[i]));
  }
  return out;
}

}  // namespace mirevo::filter
