#include "core/suggest/calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/stores/unicode_text.h"
#include "core/text/utf8.h"

namespace mirevo::suggest {
namespace {

constexpr std::string_view kOperators = "+-*/%^";
constexpr double kMaxMagnitude = 1e15;
constexpr double kScale = 1e8;  // answers keep 8 decimal places

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool hasAnyOf(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  s.swap(out);
}

// Recursive descent over the grammar; the first error stops everything (`failed_`). The
// recursion is bounded by the text itself (at most 60 bytes) and the parenthesis depth.
class Evaluator {
 public:
  explicit Evaluator(std::string_view s) : s_(s) {}

  std::optional<double> run() {
    const double v = expression();
    skipSpaces();
    if (failed_ || i_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void skipSpaces() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  bool take(char c) {
    skipSpaces();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  double fail() {
    failed_ = true;
    return 0;
  }

  double expression() {
    double v = term();
    while (!failed_) {
      if (take('+')) v += term();
      else if (take('-')) v -= term();
      else break;
    }
    return v;
  }

  double term() {
    double v = power();
    while (!failed_) {
      if (take('*')) {
        v *= power();
      } else if (take('/')) {
        const double d = power();
        if (failed_) break;
        if (d == 0) return fail();
        v /= d;
      } else {
        break;
      }
    }
    return v;
  }

  // Right-associative: 2^3^2 is 2^(3^2).
  double power() {
    const double base = factor();
    if (failed_ || !take('^')) return base;
    const double exponent = power();
    return failed_ ? 0 : std::pow(base, exponent);
  }

  double factor() {
    skipSpaces();
    if (i_ >= s_.size()) return fail();
    if (s_[i_] == '-') {
      ++i_;
      return -factor();
    }
    if (s_[i_] == '(') {
      if (++depth_ > kCalcMaxDepth) return fail();
      ++i_;
      const double v = expression();
      if (failed_ || !take(')')) return fail();
      --depth_;
      return percents(v);
    }
    return percents(number());
  }

  // The longest run of digits and dots; it must be one decimal number ("1.2.3" and "." are not).
  double number() {
    const std::size_t start = i_;
    std::size_t digits = 0, dots = 0;
    while (i_ < s_.size() && (isDigit(s_[i_]) || s_[i_] == '.')) {
      (s_[i_] == '.' ? dots : digits) += 1;
      ++i_;
    }
    if (digits == 0 || dots > 1) return fail();
    double v = 0;
    const char* first = s_.data() + start;
    const char* last = s_.data() + i_;
    auto [end, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
    // A run too long for a double is out of range: it could never give an answer.
    if (ec != std::errc() || end != last) return fail();
    return v;
  }

  double percents(double v) {
    while (!failed_ && take('%')) v /= 100;
    return v;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string calcExpression(std::string_view typed) {
  std::string_view s = stores::trimUnicode(typed);
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  std::string out = text::asciiLower(stores::trimUnicode(s));
  replaceAll(out, "% of", "%*");
  replaceAll(out, "x", "*");
  replaceAll(out, "\xc3\x97", "*");  // ×
  replaceAll(out, "\xc3\xb7", "/");  // ÷
  replaceAll(out, ",", "");
  return out;
}

bool looksLikeCalculation(std::string_view e) {
  if (e.size() > kCalcMaxBytes || !hasAnyOf(e, "0123456789") || !hasAnyOf(e, kOperators)) return false;
  for (char c : e) {
    if (!isDigit(c) && std::string_view(" .+-*/%^()").find(c) == std::string_view::npos) return false;
  }
  // A negative number alone is no sum.
  std::string_view rest = e;
  while (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  if (!hasAnyOf(rest, kOperators)) return false;
  // Dates and telephone numbers are numbers joined by hyphens and nothing else.
  const auto minuses = std::count(e.begin(), e.end(), '-');
  return minuses < 2 || hasAnyOf(e, "+*/%^()");
}

std::optional<double> evaluate(std::string_view expression) { return Evaluator(expression).run(); }

std::string formatAnswer(double value) {
  // Beyond 2^53 / 10^8 (about 9e7) neighbouring doubles are more than 10^-8 apart, so the
  // value has nothing finer to round away, while scaling it up and back down would move it
  // to another double (10^15 would come back as 999999999999999.9).
  constexpr double kExact = 9007199254740992.0;  // 2^53
  double rounded = std::fabs(value) * kScale < kExact ? std::round(value * kScale) / kScale : value;
  if (rounded == 0) rounded = 0;  // never "-0"
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
  if (ec != std::errc()) return "0";  // unreachable for the magnitudes calculate() lets through
  return std::string(buf, end);
}

std::optional<std::string> calculate(std::string_view typed) {
  const std::string e = calcExpression(typed);
  if (!looksLikeCalculation(e)) return std::nullopt;
  const auto v = evaluate(e);
  if (!v || !std::isfinite(*v) || std::fabs(*v) > kMaxMagnitude) return std::nullopt;
  return formatAnswer(*v);
}

}  // namespace mirevo::suggest
