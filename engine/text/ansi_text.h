#pragma once
// 8-bit "ANSI" text of font files and the replacement table, and the double-byte
// code tables of text codes. The code page of ANSI text is one setting, CP936
// unless the host changes it.

#include <string>
#include <string_view>

namespace gx::text {

/// The code page name of 8-bit font texts ("CP936" by default).
const std::string& AnsiCodePage();
/// Sets it; an empty name puts the default back.
void SetAnsiCodePage(std::string_view name);

/// Bytes in the ANSI code page to UTF-16 (bad bytes become U+FFFD).
std::u16string AnsiToUtf16(std::string_view bytes);
/// UTF-16 to the ANSI code page (missing characters become '?').
std::string Utf16ToAnsi(std::u16string_view text);

/// Converts multibyte text with one of the engine's code tables: 0 the ANSI code
/// page, 13 Japanese (CP932), 14 simplified Chinese (CP936), 15 Korean (CP949),
/// 16 traditional Chinese (CP950). A lead byte above 127 with its trail byte
/// gives one character; a pair the table lacks stops the conversion with the
/// character 0. Other table numbers give an empty text.
std::u16string MbToWideByCodePage(std::string_view bytes, int table);

}  // namespace gx::text
