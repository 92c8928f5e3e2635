/*
 * Pins down the JSON helpers used by the stores: a comparison that respects number kinds, a parser
 * that gives no value for input it refuses, and a writer that copes with broken text. The parser's
 * cases mark its limits on nesting, number size, encoding and repeated names. Parsing refuses
 * invalid UTF-8, whereas writing replaces it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/stores/json_text.h"

using mirevo::stores::parseJson;
using mirevo::stores::ParseOptions;
using mirevo::stores::strictEqual;
using nlohmann::json;

// The library's own == calls 28 and 28.0 equal. Signed and unsigned integers must still match,
// since parsing "28" gives an unsigned value and json(28) a signed one. The pair -1 and
// 18446744073709551615 has the same 64 bits, so a plain cast would wrongly make them equal.
TEST(JsonText, StrictEqualTellsNumberKindsApartAtAnyDepth) {
  struct Row {
    const char* name;
    json a, b;
    bool equal;
  } rows[] = {
      {"int vs same float", json(28), json(28.0), false},
      {"parsed int vs built int", json::parse("28"), json(28), true},  // unsigned vs signed kind
      {"negative ints", json(-3), json::parse("-3"), true},
      {"negative vs huge unsigned", json(-1), json(18446744073709551615u), false},
      {"floats", json(0.5), json::parse("0.5"), true},
      {"nested int vs float", json::parse(R"({"p":{"lat":[1]}})"), json::parse(R"({"p":{"lat":[1.0]}})"), false},
      {"same nested", json::parse(R"({"p":{"lat":[1,"x",null,true]}})"), json::parse(R"({"p":{"lat":[1,"x",null,true]}})"), true},
      {"other key", json::parse(R"({"a":1})"), json::parse(R"({"b":1})"), false},
      {"array order", json::parse("[1,2]"), json::parse("[2,1]"), false},
      {"array length", json::parse("[1]"), json::parse("[1,1]"), false},
      {"bool vs int", json(true), json(1), false},
      {"null vs empty string", json(nullptr), json(""), false},
      {"empty array vs empty object", json::array(), json::object(), false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(strictEqual(r.a, r.b), r.equal) << r.name;
    EXPECT_EQ(strictEqual(r.b, r.a), r.equal) << r.name << " (swapped)";
  }
}

TEST(JsonText, ParseRefusesWhatLaterWorkCannotTakeSafely) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // 256 levels are still accepted, so a lower limit would fail here.
  const std::string justDeepEnough = std::string(256, '[') + std::string(256, ']');
  struct Row {
    const char* name;
    std::string text;
    ParseOptions options;
    bool parses;
  } rows[] = {
      {"deep nesting", deep, {}, false},
      {"nesting at the limit", justDeepEnough, {}, true},
      {"number beyond double", "[1e400]", {}, false},
      {"invalid UTF-8 in a string", "[\"\xff\xfe\"]", {}, false},
      {"overlong UTF-8", "[\"\xc0\xaf\"]", {}, false},
      {"lone surrogate escape", R"(["\ud800"])", {}, false},
      {"cut short", R"({"a":)", {}, false},
      {"trailing garbage", "{} x", {}, false},
      {"duplicate member allowed", R"({"a":1,"a":2})", {}, true},
      {"duplicate member refused", R"({"a":1,"a":2})", {.rejectDuplicateKeys = true}, false},
      {"same name in sibling objects", R"([{"a":1},{"a":2}])", {.rejectDuplicateKeys = true}, true},
      {"duplicate in nested object", R"([{"a":{"b":1,"b":1}}])", {.rejectDuplicateKeys = true}, false},
  };
  // Repeated names are refused only on request and only within one object; siblings may share a
  // name.
  for (const auto& r : rows) EXPECT_EQ(parseJson(r.text, r.options).has_value(), r.parses) << r.name;
}

TEST(JsonText, DumpNeverThrowsOnBytesThatAreNotUtf8) {
  // The byte 0xff never occurs in UTF-8, and the library's default dump throws on it. Here it
  // becomes U+FFFD, the bytes ef bf bd. The literal is split because "b" would otherwise be read
  // as another hex digit.
  json v = {{"t", std::string("a\xff" "b")}};
  EXPECT_EQ(mirevo::stores::dumpCompact(v), "{\"t\":\"a\xef\xbf\xbd" "b\"}");
}
