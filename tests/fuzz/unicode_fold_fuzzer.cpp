// The Unicode handling of typed and page text: lossy decoding, the search fold and the
// search-term check, white space, case and cutting of titles and folders.
#include "core/filter/search_terms.h"
#include "core/filter/unicode_text.h"
#include "core/stores/unicode_text.h"
#include "core/text/utf8.h"
#include "fuzz/fuzz_support.h"

using namespace mirevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const std::u32string decoded = filter::decodeUtf8(text);
  for (char32_t c : decoded) FUZZ_CHECK(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF), "U+%X", unsigned(c));
  std::string utf8;
  for (char32_t c : decoded) filter::appendUtf8(utf8, c);
  FUZZ_CHECK(text::isValidUtf8(utf8), "re-encoded text is not UTF-8");
  if (text::isValidUtf8(text)) FUZZ_CHECK(utf8 == text, "valid UTF-8 changed on the way through");

  // Folding twice is folding once: terms and queries meet in one form.
  const std::u32string folded = filter::foldForSearch(decoded);
  FUZZ_CHECK(filter::foldForSearch(folded) == folded, "fold is not stable");

  const std::string padded = filter::paddedSearchWords(text);
  FUZZ_CHECK(padded.empty() || (padded.front() == ' ' && padded.back() == ' '), "[%s]", padded.c_str());
  for (int level : {0, 1, 2}) filter::findBlockedTerm(text, level);

  const std::string collapsed = stores::collapseSpaces(text);
  FUZZ_CHECK(stores::collapseSpaces(collapsed) == collapsed, "[%s]", collapsed.c_str());
  FUZZ_CHECK(stores::trimUnicode(collapsed) == collapsed, "[%s]", collapsed.c_str());
  const std::string lower = stores::lowerCase(text);
  FUZZ_CHECK(text::isValidUtf8(lower) == text::isValidUtf8(text), "lower-casing changed validity");
  const std::string cut = text::firstCodePoints(text, 7);
  FUZZ_CHECK(text.substr(0, cut.size()) == cut, "[%s]", cut.c_str());
  if (text::isValidUtf8(text)) FUZZ_CHECK(text::isValidUtf8(cut), "a cut split a character");
  filter::splitUnicodeSpace(text);
  return 0;
}
