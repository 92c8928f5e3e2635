#pragma once
// Reading and writing the JSON text of the data files. Every file in the data folder may
// have been cut short, edited by hand or damaged, so reading never throws and never
// recurses without bound; writing never throws either.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace mirevo::stores {

// Nesting deeper than this makes a text unreadable. Real data files are a few levels deep;
// the limit keeps later recursive work (writing, comparing) far from the stack's end.
inline constexpr int kMaxJsonDepth = 256;

struct ParseOptions {
  int maxDepth = kMaxJsonDepth;
  // When true, an object that names the same member twice makes the whole text unreadable.
  bool rejectDuplicateKeys = false;
};

// Parses `text` as one JSON value. Returns nothing when the text is not valid JSON (including
// invalid UTF-8 inside strings and numbers too large for a double), is nested deeper than
// `maxDepth`, or repeats a member name while `rejectDuplicateKeys` is set.
std::optional<nlohmann::json> parseJson(std::string_view text, const ParseOptions& options = {});

// True when `value` nests arrays and objects more than `limit` levels deep. Iterative, so
// it is safe on values built by any parser.
bool nestedDeeperThan(const nlohmann::json& value, int limit);

// Compact JSON text. Bytes that are not UTF-8 are replaced by U+FFFD instead of throwing.
std::string dumpCompact(const nlohmann::json& value);
std::string dumpCompact(const nlohmann::ordered_json& value);

// JSON text with a two-space indent; object members in the value's own order.
std::string dumpPretty(const nlohmann::json& value);
std::string dumpPretty(const nlohmann::ordered_json& value);

// Deep JSON equality that, unlike nlohmann's operator==, tells number kinds apart: an
// integer and a float are never equal even when their values are (28 vs 28.0). Signed and
// unsigned integers compare by value. Works iteratively, so any depth is safe.
bool strictEqual(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace mirevo::stores
