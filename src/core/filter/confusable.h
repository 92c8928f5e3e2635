#pragma once
// Host names written with letters of another script that look like Latin ones: "pоrnhub.com"
// with a Cyrillic "о", "ρornhub.com" with a Greek rho. (The URL parser already turns
// full-width and mathematical letters into plain ones.) Such a host is compared by its
// confusable skeleton (Unicode TS #39, from ICU's spoof checker) with the skeletons of the
// listed hosts, the adult top-level domains and the user's block list, and its letters that
// look like single Latin letters are read as those letters for the host keywords. A host in
// a script of its own whose reading matches no listed name (пример.рф, 例え.jp) is allowed.
#include <optional>
#include <string>
#include <string_view>

#include "core/filter/filter_state.h"

namespace mirevo::filter {

struct Lookalike {
  std::string_view category;
  std::string listed;  // the listed host, top-level domain or keyword it looks like
  std::string shown;   // the host as a person reads it (Unicode)
};

// `host` is host-normalised. Nothing for a host of ASCII letters only (the rule check reads
// it as written), one that is no valid host name, or one that looks like no listed name that
// the settings switch on. With `withKeywords` false the keyword steps are skipped.
std::optional<Lookalike> lookalikeCheck(const FilterState& state, std::string_view host, bool withKeywords);

// The confusable skeleton of `text` (UTF-8), or nothing when it cannot be computed.
std::optional<std::string> confusableSkeleton(std::string_view text);

// `text` with every character that looks like one Latin letter or digit read as that
// character; other characters stay as they are.
std::string latinReading(std::string_view text);

}  // namespace mirevo::filter
