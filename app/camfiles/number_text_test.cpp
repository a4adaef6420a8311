/*
 * Holds ReadRealPrefix to a plain reference bit for bit: the number's length is found by a hand
 * scan and its value by std::from_chars. One helper compares the characters taken and the bits of
 * the value. Chosen edge cases go through it first, then 20000 digit strings from a generator with
 * a fixed seed, so a failure repeats on the next run.
 */
#include "app/camfiles/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace {

// What the reader must give: the longest number prefix, converted by from_chars.
struct TReference {
  size_t taken = 0;
  double value = 0;
};

TReference ReferenceRead(const std::string& text) {
  TReference r;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the point are enough ("12." or ".5"); "-", "." and "" have none and
  // take 0 characters.
  if (digits == 0) return r;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // An exponent counts only with a digit in it: "1e" takes 1 character, "1E+2X" takes 4.
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  // from_chars accepts a leading minus but no plus, so the plus is left out here yet still counted
  // in `taken`.
  const size_t start = text[0] == '+' ? 1 : 0;
  double v = 0;
  auto res = std::from_chars(text.data() + start, text.data() + i, v);
  // Out of range, the value stays 0 while the characters still count as taken.
  if (res.ec == std::errc()) r.value = v;
  r.taken = i;
  return r;
}

::testing::AssertionResult ReadsLikeFromChars(const std::string& text) {
  double value = 12345;
  const size_t taken = camfiles::ReadRealPrefix(text, value);
  const TReference want = ReferenceRead(text);
  // The bits are compared because -0.0 == 0.0 would hide a lost sign.
  if (taken != want.taken || std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(want.value)) {
    return ::testing::AssertionFailure() << "\"" << text << "\": " << taken << " chars, " << value << "; expected "
                                         << want.taken << ", " << want.value;
  }
  return ::testing::AssertionSuccess();
}

// Whole numbers (the usual coordinates) take a shorter way than from_chars; both must
// give the same double, the sign of a zero included, and take the same characters.
TEST(NumberTextTest, IntegersReadAsFromCharsReadsThem) {
  for (const char* text : {"0", "-0", "+0", "+7", "-7", "000000000000001", "999999999999999", "-999999999999999",
                           "9999999999999999", "12345678901234567890", "9007199254740993", "123D01*", "-45Y10",
                           "12.", "12.5", "1e5", "1e", "1E+2X", "-", "+", "", "X12", "0000000000000000000001"}) {
    EXPECT_TRUE(ReadsLikeFromChars(text));
  }
  std::mt19937_64 rng(7);
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    const int sign = static_cast<int>(rng() % 3);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    // Up to 18 digits goes past 2^53 (16 digits), where doubles stop holding every whole number
    // and rounding matters.
    const int length = 1 + static_cast<int>(rng() % 18);
    for (int d = 0; d < length; ++d) text += static_cast<char>('0' + rng() % 10);
    text += "Y0D01*";
    EXPECT_TRUE(ReadsLikeFromChars(text));
  }
}

}  // namespace
