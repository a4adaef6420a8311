#pragma once
// Number prefixes of CAM text lines, read in the C locale whatever the user's.

#include <cstddef>
#include <string_view>

namespace camfiles {

/// Reads a decimal real at the start of `text`: optional sign, digits, point,
/// digits and exponent (no blanks, no "inf", "nan" or hex). Returns the characters
/// taken, 0 when there is no number (value 0). A value beyond double range gives 0.
size_t ReadRealPrefix(std::string_view text, double& value);
/// Reads a decimal integer at the start of `text`: optional sign and digits.
/// Returns the characters taken, 0 when there are no digits (value 0); values beyond
/// the int range saturate.
size_t ReadIntPrefix(std::string_view text, int& value);

/// Real-prefix rule of the text files: leading blanks skipped, the longest decimal
/// number taken, 0 when none.
double RealPrefix(std::string_view text);
/// Integer-prefix rule: leading blanks, sign, digits; 0 when none.
int IntPrefix(std::string_view text);

/// A real truncated toward zero into the int range (NaN gives 0).
int TruncToInt(double value);

}  // namespace camfiles
