/*
 * Reads numbers from the front of a text without needing a terminator. ReadRealPrefix and
 * ReadIntPrefix return how many characters they used, which lets line parsers step through a
 * record, and take no leading blanks. RealPrefix and IntPrefix skip blanks first and return only
 * the value.
 */
#include "app/camfiles/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace camfiles {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
size_t SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i;
}
}  // namespace

// Returns 0 when there are no digits. A number outside the range of a double is still consumed but
// reads as 0: 1e999 returns 5.
size_t ReadRealPrefix(std::string_view text, double& value) {
  value = 0;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  size_t start = text[0] == '+' ? 1 : 0;  // from_chars takes no '+'
  // The lengths match only when there is neither a point nor an exponent.
  if (digits == i - (text[0] == '+' || text[0] == '-' ? 1 : 0) && digits <= 15) {
    // Plain integers, the usual Gerber coordinate: below 10^15 every one is a double
    // exactly, so summing the digits gives what from_chars gives.
    std::int64_t n = 0;
    for (size_t k = i - digits; k < i; ++k) n = n * 10 + (text[k] - '0');
    // Negating after the conversion keeps the sign of -0, as from_chars does.
    value = text[0] == '-' ? -static_cast<double>(n) : static_cast<double>(n);
    return i;
  }
  double v = 0;
  auto res = std::from_chars(text.data() + start, text.data() + i, v);
  if (res.ec == std::errc() && std::isfinite(v)) value = v;
  return i;
}

size_t ReadIntPrefix(std::string_view text, int& value) {
  value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t first = i;
  long long v = 0;
  while (i < text.size() && IsDigit(text[i])) {
    // Adding stops once the value passes INT_MAX, so v stays below 2147483648 x 10 and cannot
    // overflow, while the remaining digits are still consumed. 99999999999 reads as 2147483647.
    if (v <= INT_MAX) v = v * 10 + (text[i] - '0');
    ++i;
  }
  if (i == first) return 0;
  if (negative) v = -v;
  value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return i;
}

double RealPrefix(std::string_view text) {
  double v = 0;
  ReadRealPrefix(text.substr(SkipBlanks(text)), v);
  return v;
}

int IntPrefix(std::string_view text) {
  int v = 0;
  ReadIntPrefix(text.substr(SkipBlanks(text)), v);
  return v;
}

int TruncToInt(double value) {
  // Only NaN differs from itself. It and values beyond int are handled before the cast, which
  // would be undefined for them; -2.7 becomes -2.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace camfiles
