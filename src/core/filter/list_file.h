#pragma once
// Strict reading of the embedded rule files: one JSON object whose recognised members are
// arrays of strings. A file with any fault counts as empty as a whole, so a half-read rule
// file can never silently drop part of a category.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevo::filter {

using ListFile = std::map<std::string, std::vector<std::string>, std::less<>>;

// Parses `bytes` as a list file with the member names `recognised`. Nothing (a faulty file)
// when the text is not one JSON object (trailing text included), repeats a recognised
// member, or has a recognised member that is neither null nor an array of strings. Members
// given as null and unknown members are left out of the result.
std::optional<ListFile> parseListFile(std::string_view bytes, const std::vector<std::string_view>& recognised);

// The list of `key`, or an empty list when the member is absent.
const std::vector<std::string>& listOf(const ListFile& file, std::string_view key);

}  // namespace mirevo::filter
