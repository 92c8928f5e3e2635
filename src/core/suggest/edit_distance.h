#pragma once
// How far a typed host is from a known one: the optimal-string-alignment distance, where
// inserting, deleting or replacing one character, or swapping two neighbouring ones, each
// cost 1 ("gogle" and "googel" are both 1 from "google"). Characters are Unicode code
// points, not bytes.
#include <cstddef>
#include <string_view>

namespace mirevo::suggest {

std::size_t osaDistance(std::u32string_view a, std::u32string_view b);

// The same for UTF-8 text (ill-formed bytes count as U+FFFD).
std::size_t osaDistance(std::string_view a, std::string_view b);

}  // namespace mirevo::suggest
