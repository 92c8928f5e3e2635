#include "core/filter/confusable.h"

#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/filter/bypass_hosts.h"
#include "core/filter/host_set.h"
#include "core/filter/idn_hosts.h"
#include "core/filter/rule_steps.h"
#include "core/filter/substring_set.h"

namespace mirevo::filter {
namespace {

// ICU documents a spoof checker whose configuration is no longer changed as safe to use from
// any number of threads at once.
const USpoofChecker* spoofChecker() {
  static const USpoofChecker* const checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* made = uspoof_open(&status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return checker;
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Skeletons of names, each mapped back to the first name it came from, so that a verdict can
// say which listed name a host looks like.
struct NamedSkeletons {
  HostTable table;
  std::unordered_map<std::string, std::string> names;

  void add(std::string_view name, std::uint32_t bits) {
    auto skeleton = confusableSkeleton(name);
    if (!skeleton || skeleton->empty()) return;
    table.add(*skeleton, bits);
    names.emplace(*skeleton, name);
  }

  // The name behind the first domain of `skeleton` (itself, then each parent) that carries
  // one of `want`; bits in `parentOnly` count only for parents.
  std::string nameBehind(std::string_view skeleton, std::uint32_t want, std::uint32_t parentOnly) const {
    for (std::string_view d = skeleton;;) {
      const std::uint32_t mask = d.size() == skeleton.size() ? want & ~parentOnly : want;
      if (table.bitsOf(d) & mask) {
        auto it = names.find(std::string(d));
        return it == names.end() ? std::string(d) : it->second;
      }
      const std::size_t dot = d.find('.');
      if (dot == std::string_view::npos) return std::string();
      d.remove_prefix(dot + 1);
    }
  }
};

// The rule lists in the forms a look-alike is compared with.
struct ListSkeletons {
  NamedSkeletons hosts;  // adult, gambling, dating, bypass hosts and adult top-level domains
  SubstringSet hostKeywords;
  SubstringSet datingKeywords;

  explicit ListSkeletons(const RuleLists& lists)
      : hostKeywords(lists.hostKeywords), datingKeywords(lists.datingKeywords) {
    for (auto h : lists.adult.entries()) hosts.add(h, kAdultBit);
    for (auto h : lists.gambling.entries()) hosts.add(h, kGamblingBit);
    for (auto h : lists.dating.entries()) hosts.add(h, kDatingBit);
    for (auto h : kBypassHosts) hosts.add(h, kBypassBit);
    for (const auto& tld : lists.adultTlds) hosts.add(tld, kAdultTldBit);
  }
};

struct CustomSkeletons {
  std::vector<std::string> entries;
  NamedSkeletons hosts;
};

// The rule lists never change after start-up and the block list changes only with the
// settings, so their skeletons are made once per version and kept. Only hosts that hold
// letters beyond ASCII ever come here; the lock is never taken for a plain host.
class SkeletonCache {
 public:
  std::shared_ptr<const ListSkeletons> lists(const std::shared_ptr<const RuleLists>& lists) {
    std::lock_guard lock(mutex_);
    const bool same = !listsOwner_.expired() && !listsOwner_.owner_before(lists) && !lists.owner_before(listsOwner_);
    if (!same || !listSkeletons_) {
      listSkeletons_ = std::make_shared<const ListSkeletons>(*lists);
      listsOwner_ = lists;
    }
    return listSkeletons_;
  }

  std::shared_ptr<const CustomSkeletons> custom(const std::vector<std::string>& entries) {
    std::lock_guard lock(mutex_);
    if (!custom_ || custom_->entries != entries) {
      auto made = std::make_shared<CustomSkeletons>();
      made->entries = entries;
      for (const auto& e : entries) made->hosts.add(e, 1);
      custom_ = std::move(made);
    }
    return custom_;
  }

 private:
  std::mutex mutex_;
  std::weak_ptr<const RuleLists> listsOwner_;
  std::shared_ptr<const ListSkeletons> listSkeletons_;
  std::shared_ptr<const CustomSkeletons> custom_;
};

SkeletonCache& skeletonCache() {
  static SkeletonCache cache;
  return cache;
}

std::string firstKeywordIn(const std::vector<std::string>& keywords, std::string_view text) {
  for (const auto& k : keywords) {
    if (text.find(k) != std::string_view::npos) return k;
  }
  return std::string();
}

}  // namespace

std::optional<std::string> confusableSkeleton(std::string_view text) {
  const USpoofChecker* checker = spoofChecker();
  if (!checker || text.size() > 1024) return std::nullopt;
  // A skeleton can be longer than its text ("m" becomes "rn"); ICU says how long on overflow.
  std::string out(text.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uspoof_getSkeletonUTF8(checker, 0, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                             static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::nullopt;
}

namespace {
// The Latin letter or digit that one character reads as (0: none). Hosts in one script repeat
// the same few dozen letters, so answers are kept in a small table that any thread may read
// and fill without a lock: a slot holds the character and its answer in one word.
char latinLetterOf(UChar32 c, std::string_view written) {
  static std::array<std::atomic<std::uint64_t>, 1024> known{};
  auto& slot = known[static_cast<std::size_t>(c) % known.size()];
  const std::uint64_t seen = slot.load(std::memory_order_relaxed);
  if ((seen >> 8) == static_cast<std::uint64_t>(c) + 1) return static_cast<char>(seen & 0xFF);
  char letter = 0;
  const auto skeleton = confusableSkeleton(written);
  if (skeleton && skeleton->size() == 1 && std::isalnum(static_cast<unsigned char>((*skeleton)[0]))) {
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>((*skeleton)[0])));
  }
  slot.store(((static_cast<std::uint64_t>(c) + 1) << 8) | static_cast<unsigned char>(letter), std::memory_order_relaxed);
  return letter;
}
}  // namespace

std::string latinReading(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    const std::string_view written = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    if (c < 0x80) {  // ASCII, or an ill-formed sequence (c < 0) that stays as written
      out += written;
      continue;
    }
    if (const char letter = latinLetterOf(c, written)) {
      out += letter;
    } else {
      out += written;
    }
  }
  return out;
}

std::optional<Lookalike> lookalikeCheck(const FilterState& state, std::string_view host, bool withKeywords) {
  if (!mayBeInternational(host)) return std::nullopt;
  auto shown = hostToUnicode(host);
  if (!shown || isAscii(*shown)) return std::nullopt;
  const auto skeleton = confusableSkeleton(*shown);
  if (!skeleton) return std::nullopt;

  const FilterSettings& s = state.settings;
  auto& cache = skeletonCache();
  const auto custom = s.customBlock.empty() ? nullptr : cache.custom(s.customBlock);
  const bool onCustom = custom && custom->hosts.table.walk(*skeleton) != 0;
  if (!onCustom && !s.blockBypass && !s.blockAdult) return std::nullopt;
  const auto lists = cache.lists(state.lists);
  const std::uint32_t bits = onCustom ? 0 : lists->hosts.table.walk(*skeleton, kAdultTldBit);
  std::string reading;  // made only when a keyword step is reached
  const auto readingOf = [&]() -> const std::string& {
    if (reading.empty()) reading = latinReading(*shown);
    return reading;
  };
  const auto category = categoryAfterApproval(
      s, onCustom, bits, [&] { return withKeywords && lists->hostKeywords.containsAnyIn(readingOf()); },
      [&] { return withKeywords && lists->datingKeywords.containsAnyIn(readingOf()); });
  if (!category) return std::nullopt;

  Lookalike out{*category, {}, std::move(*shown)};
  if (onCustom) {
    out.listed = custom->hosts.nameBehind(*skeleton, ~0u, 0);
  } else if (const std::uint32_t want = bitsBehind(*category); bits & want) {
    out.listed = lists->hosts.nameBehind(*skeleton, want, kAdultTldBit);
  } else {
    const auto& keywords = *category == kKeyword ? lists->hostKeywords.keywords() : lists->datingKeywords.keywords();
    out.listed = firstKeywordIn(keywords, readingOf());
  }
  return out;
}

}  // namespace mirevo::filter
