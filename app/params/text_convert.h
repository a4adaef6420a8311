#pragma once
// Text conversions for the factory-system exchange.

#include <optional>
#include <string>
#include <string_view>

namespace params {

/// UTF-8 to wide (UTF-16) text; nullopt when the input is not valid UTF-8.
std::optional<std::u16string> Utf8ToWide(std::string_view utf8);
/// Wide text to the 8-bit code page of the program's files (GBK); characters the
/// code page lacks become '?', unpaired surrogates too.
std::string WideToAnsi(std::u16string_view wide);

}  // namespace params
