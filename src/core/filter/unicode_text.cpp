#include "core/filter/unicode_text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>

namespace mirevo::filter {
namespace {

// glibc's C.UTF-8 locale carries the Unicode case mappings and character classes; it is
// part of libc on every Debian system. Should it be missing, only ASCII is folded and every
// non-ASCII character counts as a word character, which keeps words together.
struct UnicodeLocale {
  locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  wctype_t combining = locale ? wctype_l("combining", locale) : 0;
};

const UnicodeLocale& unicodeLocale() {
  static const UnicodeLocale loc;
  return loc;
}

struct Decomposition {
  char32_t from;
  char32_t base;
  char32_t mark;
};

// Canonical decompositions of the precomposed letters of the scripts the search terms use.
constexpr std::array<Decomposition, 24> kDecompositions = {{
    {0x0622, 0x0627, 0x0653}, {0x0623, 0x0627, 0x0654}, {0x0624, 0x0648, 0x0654}, {0x0625, 0x0627, 0x0655},
    {0x0626, 0x064A, 0x0654}, {0x06C0, 0x06D5, 0x0654}, {0x06C2, 0x06C1, 0x0654}, {0x06D3, 0x06D2, 0x0654},
    {0x0929, 0x0928, 0x093C}, {0x0931, 0x0930, 0x093C}, {0x0934, 0x0933, 0x093C}, {0x0958, 0x0915, 0x093C},
    {0x0959, 0x0916, 0x093C}, {0x095A, 0x0917, 0x093C}, {0x095B, 0x091C, 0x093C}, {0x095C, 0x0921, 0x093C},
    {0x095D, 0x0922, 0x093C}, {0x095E, 0x092B, 0x093C}, {0x095F, 0x092F, 0x093C}, {0x09CB, 0x09C7, 0x09BE},
    {0x09CC, 0x09C7, 0x09D7}, {0x09DC, 0x09A1, 0x09BC}, {0x09DD, 0x09A2, 0x09BC}, {0x09DF, 0x09AF, 0x09BC},
}};

// Arabic Presentation Forms-B, U+FE80 to U+FEF4: each letter's isolated, final, initial and
// medial shapes follow one another; the count says how many shapes a letter has.
struct ShapeRun {
  char32_t letter;
  int count;
};
constexpr std::array<ShapeRun, 40> kArabicShapes = {{
    {0x0621, 1}, {0x0622, 2}, {0x0623, 2}, {0x0624, 2}, {0x0625, 2}, {0x0626, 4}, {0x0627, 2}, {0x0628, 4},
    {0x0629, 2}, {0x062A, 4}, {0x062B, 4}, {0x062C, 4}, {0x062D, 4}, {0x062E, 4}, {0x062F, 2}, {0x0630, 2},
    {0x0631, 2}, {0x0632, 2}, {0x0633, 4}, {0x0634, 4}, {0x0635, 4}, {0x0636, 4}, {0x0637, 4}, {0x0638, 4},
    {0x0639, 4}, {0x063A, 4}, {0x0641, 4}, {0x0642, 4}, {0x0643, 4}, {0x0644, 4}, {0x0645, 4}, {0x0646, 4},
    {0x0647, 4}, {0x0648, 2}, {0x0649, 2}, {0x064A, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
}};

// Lam-alef ligatures U+FEF5 to U+FEFC, two shapes each.
constexpr std::array<char32_t, 4> kLamAlef = {0x0622, 0x0623, 0x0625, 0x0627};

bool isIgnorable(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x180E || (c >= 0x200C && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
         c == 0xFEFF;
}

// Mathematical Alphanumeric Symbols: thirteen alphabets of 52 Latin letters from U+1D400,
// then five runs of the ten digits from U+1D7CE.
char32_t mathLatin(char32_t c) {
  if (c >= 0x1D400 && c < 0x1D400 + 13 * 52) {
    char32_t i = (c - 0x1D400) % 52;
    return i < 26 ? U'A' + i : U'a' + (i - 26);
  }
  if (c >= 0x1D7CE && c <= 0x1D7FF) return U'0' + (c - 0x1D7CE) % 10;
  return 0;
}

void appendCompatible(std::u32string& out, char32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) { out += c - 0xFEE0; return; }
  if (c == 0x3000) { out += U' '; return; }
  if (char32_t m = mathLatin(c)) { out += m; return; }
  if (c >= 0xFE80 && c <= 0xFEF4) {
    char32_t at = 0xFE80;
    for (const auto& run : kArabicShapes) {
      if (run.count == 0) break;
      if (c < at + static_cast<char32_t>(run.count)) { out += run.letter; return; }
      at += run.count;
    }
  }
  if (c >= 0xFEF5 && c <= 0xFEFC) {
    out += 0x0644;
    out += kLamAlef[(c - 0xFEF5) / 2];
    return;
  }
  out += c;
}

char32_t lower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  const auto& loc = unicodeLocale();
  return loc.locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc.locale)) : c;
}

}  // namespace

namespace {
// Decodes the well-formed character at `text[i]`, setting `len`; 0 with len 1 when the byte
// does not begin a well-formed sequence.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = b(i);
  len = 1;
  if (c < 0x80) return c;
  std::size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 2; cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3; cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0xFFFD;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= text.size()) break;
    unsigned char t = b(i + k);
    if (t < lo || t > hi) break;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (k <= need) {
    len = k;  // the maximal well-formed prefix becomes one replacement character
    return 0xFFFD;
  }
  len = need + 1;
  return cp;
}
}  // namespace

std::u32string decodeUtf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len;
    out += decodeAt(bytes, i, len);
    i += len;
  }
  return out;
}

std::string_view trimUnicodeSpace(std::string_view text) {
  // Host names reach here for every request; they begin and end with a plain ASCII byte.
  const auto plainEnd = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
  if (text.empty() || (plainEnd(text.front()) && plainEnd(text.back()))) return text;
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    char32_t c = decodeAt(text, i, len);
    if (!isUnicodeSpace(c)) {
      if (begin == text.size()) begin = i;
      end = i + len;
    }
    i += len;
  }
  return begin >= end ? std::string_view() : text.substr(begin, end - begin);
}

std::vector<std::string_view> splitUnicodeSpace(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    bool space = isUnicodeSpace(decodeAt(text, i, len));
    if (space && start != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::u32string foldForSearch(std::u32string_view text) {
  std::u32string compatible;
  compatible.reserve(text.size());
  for (char32_t c : text) {
    if (!isIgnorable(c)) appendCompatible(compatible, c);
  }
  std::u32string out;
  out.reserve(compatible.size());
  for (char32_t c : compatible) {
    c = lower(c);
    auto it = std::find_if(kDecompositions.begin(), kDecompositions.end(),
                           [c](const Decomposition& d) { return d.from == c; });
    if (it == kDecompositions.end()) {
      out += c;
    } else {
      out += it->base;
      out += it->mark;
    }
  }
  return out;
}

bool isSearchWordChar(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+';
  if (c == 0xFFFD) return false;
  const auto& loc = unicodeLocale();
  if (!loc.locale) return true;
  const auto w = static_cast<wint_t>(c);
  return iswalnum_l(w, loc.locale) || (loc.combining && iswctype_l(w, loc.combining, loc.locale));
}

}  // namespace mirevo::filter
