#pragma once
// Hashed sets of host names with the parent walk: a host is found when it, or any domain
// above it, is in the set, at one hash probe per label. Built once and then only read, so a
// set can be shared by any number of readers without a lock.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::filter {

// Host names, each tagged with a few bits (the lists it came from). Open addressing over one
// flat slot array keeps a lookup to about one cache line even with 100 000s of entries.
class HostTable {
 public:
  // Adds `host` exactly as given (no case change) with `bits` (16 bits are kept); adding it
  // again ORs the bits. Text longer than any host name can be is not stored.
  void add(std::string_view host, std::uint32_t bits);
  // The bits of exactly `host`, 0 when absent.
  std::uint32_t bitsOf(std::string_view host) const;
  // The OR of the bits of `host` and of every parent ('a.b.c' -> 'a.b.c', 'b.c', 'c'). Bits in
  // `parentOnly` count only for parents, not for the whole host (top-level domain rules).
  std::uint32_t walk(std::string_view host, std::uint32_t parentOnly = 0) const;
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Every entry, in the order first added.
  std::vector<std::string_view> entries() const;

 private:
  // Twelve bytes a slot: with 300 000 hosts the whole table stays within a few megabytes.
  struct Slot {
    std::uint32_t tag = 0;  // high half of the hash, never 0 in a used slot
    std::uint32_t offset = 0;
    std::uint16_t length = 0;
    std::uint16_t bits = 0;
  };
  std::size_t find(std::string_view host, std::uint64_t hash) const;
  void grow();

  std::vector<Slot> slots_;
  std::string text_;                   // every entry, in the order added
  std::vector<std::uint32_t> starts_;  // where each entry begins in text_
  std::size_t count_ = 0;
};

// A set of lower-case host names with the domain match of the filter: an entry covers
// itself and its subdomains, never a mere textual suffix.
class HostSet {
 public:
  HostSet() = default;
  explicit HostSet(const std::vector<std::string>& entries) {
    for (const auto& e : entries) add(e);
  }
  // Adds `host` as given; callers lower-case entries first.
  void add(std::string_view host) { table_.add(host, 1); }
  // True when exactly `host` is an entry.
  bool contains(std::string_view host) const { return table_.bitsOf(host) != 0; }
  // True when some entry equals `host` or is a parent domain of it.
  bool coversHost(std::string_view host) const { return !table_.empty() && table_.walk(host) != 0; }
  std::size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  // Every entry once, in the order first added.
  std::vector<std::string_view> entries() const { return table_.entries(); }

 private:
  HostTable table_;
};

}  // namespace mirevo::filter
