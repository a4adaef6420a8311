/*
 * Converts text by way of UTF-8: decoding rejects invalid input, while encoding to GBK replaces
 * what it cannot represent.
 */
#include "app/params/text_convert.h"

#include "platform/core/text.h"

namespace params {

std::optional<std::u16string> Utf8ToWide(std::string_view utf8) { return platform::Utf8ToUtf16(utf8); }

std::string WideToAnsi(std::u16string_view wide)
{
    return platform::Utf8ToGbkLossy(platform::Utf16ToUtf8Lossy(wide));
}

}  // namespace params
