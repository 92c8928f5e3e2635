#pragma once
// The little Unicode the protection decisions need: white space, lossy UTF-8 decoding and
// the folding under which a search query is compared with the built-in search terms.
#include <string>
#include <string_view>
#include <vector>

#include "core/text/utf8.h"

namespace mirevo::filter {

// Unicode White_Space (ASCII blanks, NEL, NBSP, the General Punctuation spaces, U+3000...).
using text::isUnicodeSpace;

// `text` without Unicode white space at either end. Bytes that are not UTF-8 are not space.
std::string_view trimUnicodeSpace(std::string_view text);

// The maximal runs of non-space characters of `text`, in order.
std::vector<std::string_view> splitUnicodeSpace(std::string_view text);

// Decodes UTF-8 as the Encoding Standard does: every ill-formed subsequence becomes one
// U+FFFD, so arbitrary bytes (a percent-decoded query, say) always decode.
std::u32string decodeUtf8(std::string_view bytes);
using text::appendUtf8;

// Folds text for comparison with the search terms: compatibility forms that render like
// other letters (full-width Latin, mathematical letters and digits, Arabic presentation
// forms, the ideographic space) become those letters; invisible joiners and soft hyphens
// disappear; letters are lower-cased; the precomposed Bengali, Devanagari and Arabic letters
// are split into base letter and mark, so both spellings that Unicode treats as the same
// text meet. Terms and queries go through the same fold.
std::u32string foldForSearch(std::u32string_view text);

// Letters, digits, combining marks (a Bengali or Devanagari word is letters joined by
// marks) and "+", which the search terms use ("18+").
bool isSearchWordChar(char32_t c);

}  // namespace mirevo::filter
