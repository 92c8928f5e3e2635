/*
 * Runs typed text through the calculator and compares the answer as text, or expects none.
 * Refusals matter as much as answers, because dates, phone numbers and plain numbers must not be
 * taken for sums. Each row stands alone, as nothing is kept between calls.
 */
#include "core/suggest/calculator.h"

#include <gtest/gtest.h>

#include <string>

using mirevo::suggest::calculate;

namespace {

// Depth 21 is answered and 22 refused. The texts are 45 and 47 bytes long, below the accepted 59,
// so it is the nesting that decides.
std::string nested(int depth) { return std::string(depth, '(') + "1+1" + std::string(depth, ')'); }

}  // namespace

// A percent sign divides by 100 and "of" multiplies, so "50% of 80" is 0.5 * 80 = 40. "5-3-1"
// looks like a date and is refused, while brackets in "(5-3)-1" make it a sum. Answers are rounded
// to eight decimals.
TEST(Calculator, AnswersAndRefusals) {
  struct Row {
    std::string typed;
    const char* answer;  // nullptr: no calculation
  } rows[] = {
      {"2+3*4", "14"},
      {"2^3^2", "512"},  // right-associative
      {"2 ^ 10", "1024"},
      {"3^-1", "0.33333333"},
      {"-2^2", "4"},  // the minus belongs to the factor
      {"50% of 80", "40"},
      {"50%", "0.5"},
      {"(50)%% + 0", "0.005"},
      {"10 x 3", "30"},
      {"10 X 3", "30"},
      {"10 \xc3\x97 3", "30"},  // ×
      {"9 \xc3\xb7 3", "3"},    // ÷
      {"1,000 + 1", "1001"},
      {"12*2==", "24"},
      {"  12 * 2 =  ", "24"},
      {"0.1+0.2", "0.3"},
      {"1.+.5", "1.5"},
      {"1/3", "0.33333333"},
      {"2/3", "0.66666667"},
      {"-1/3", "-0.33333333"},
      {"-0*1", "0"},
      {"-0.000000001*1", "0"},  // rounds to -0
      {"0.000000005*1", "0.00000001"},
      {"-5+2", "-3"},
      {"(5-3)-1", "1"},
      {"123456789*1000000", "123456789000000"},
      {"1000000000000000*1", "1000000000000000"},  // not 999999999999999.9
      {"-123456789.5 * 2", "-246913579"},
      {"98765432.123456789 + 0", "98765432.12345679"},
      {nested(21), "2"},
      // Not calculations.
      {"7/0", nullptr},
      {"7/(1-1)", nullptr},
      {"7/-0", nullptr},
      {"2024-01-15", nullptr},
      {"555-123-4567", nullptr},
      {"5-3-1", nullptr},
      {"1.2.3+1", nullptr},
      {". + 1", nullptr},
      {"5", nullptr},
      {"-5", nullptr},
      {"--5", nullptr},
      {"abc+1", nullptr},
      {"1e5+1", nullptr},
      {"2(3)", nullptr},
      {"2 3+1", nullptr},
      {"(1+2", nullptr},
      {"1+2)", nullptr},
      {"+5", nullptr},
      {"1+", nullptr},
      {"2+3 = =", nullptr},
      {"2+2\t", "4"},  // trimmed first
      {nested(22), nullptr},
      {"999999999999999+2", nullptr},  // beyond 10^15
      {"2^2^2^2^2", nullptr},          // not finite
      {"(-8)^(1/3)", nullptr},         // not a real number
      {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", nullptr},  // 61 bytes
      {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", "30"},      // 59 bytes
  };
  for (const auto& r : rows) {
    const auto got = calculate(r.typed);
    if (r.answer) {
      ASSERT_TRUE(got) << r.typed;
      EXPECT_EQ(*got, r.answer) << r.typed;
    } else {
      // The streamed part is evaluated only when the expectation fails, that is when there is a
      // value, so reading it here is valid.
      EXPECT_FALSE(got) << r.typed << " gave " << *got;
    }
  }
}
