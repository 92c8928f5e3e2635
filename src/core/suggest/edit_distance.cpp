/*
 * Fills the edit-distance table row by row in three reused buffers; the UTF-8 overload decodes
 * both texts and calls the code-point one.
 */
#include "core/suggest/edit_distance.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/filter/unicode_text.h"

namespace mirevo::suggest {

std::size_t osaDistance(std::u32string_view a, std::u32string_view b) {
  const std::size_t n = a.size(), m = b.size();
  if (n == 0) return m;
  if (m == 0) return n;
  // Three rows of the table: the one two back is needed for transpositions.
  std::vector<std::size_t> before(m + 1), prev(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
      // With "googel" against "google" the last two letters match crosswise, so the cost is that
      // of "goog" against "goog" plus 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // After both swaps prev holds the row just filled, and row is scratch to overwrite.
    std::swap(before, prev);
    std::swap(prev, row);
  }
  return prev[m];
}

std::size_t osaDistance(std::string_view a, std::string_view b) {
  return osaDistance(filter::decodeUtf8(a), filter::decodeUtf8(b));
}

}  // namespace mirevo::suggest
