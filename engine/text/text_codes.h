#pragma once
// The control codes of single-line and arc texts: "%%d" and friends, "%%nnn" by
// decimal code, "\U+XXXX" by Unicode value and "\M+nLLTT" by a double-byte pair
// of one of the engine's code tables.

#include <string>
#include <string_view>

namespace gx::text {

/// The display string of a raw text; never longer than the raw text.
std::u16string DecodeTextCodes(std::u16string_view raw);

}  // namespace gx::text
