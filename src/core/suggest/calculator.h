#pragma once
// The address bar's calculator: "2+3*4" typed into the address bar answers "14" before the
// user presses Enter. It must never take an address, a date or a telephone number for a
// sum, so the text is screened before it is evaluated, and the evaluation is bounded (the
// text is short and parentheses nest only so deep) because it runs on every keystroke.
#include <optional>
#include <string>
#include <string_view>

namespace mirevo::suggest {

inline constexpr std::size_t kCalcMaxBytes = 60;
inline constexpr int kCalcMaxDepth = 21;

// The expression as the calculator reads it: trimmed, trailing "=" removed, trimmed again,
// lower-cased, "% of" as "%*", "x" and "×" as "*", "÷" as "/", thousands commas removed.
std::string calcExpression(std::string_view typed);

// Whether `expression` (from calcExpression) looks like a calculation at all: short, made of
// digits, operators, parentheses, dots and spaces, with an operator beyond a leading minus,
// and not a run of numbers joined only by hyphens.
bool looksLikeCalculation(std::string_view expression);

// The value of `expression`, or nothing when it does not follow the grammar (anything left
// over, a bad number, division by zero, nesting deeper than kCalcMaxDepth).
std::optional<double> evaluate(std::string_view expression);

// The answer for the text typed into the address bar, or nothing when it is not a
// calculation (also when the result is not finite or beyond 10^15). The value is rounded to
// 8 decimal places and written in the shortest decimal form, without exponent, "0" for -0.
std::optional<std::string> calculate(std::string_view typed);

// `value` rounded to 8 decimal places and written as calculate() writes its answers.
std::string formatAnswer(double value);

}  // namespace mirevo::suggest
