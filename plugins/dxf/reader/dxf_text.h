#pragma once
// Values of DXF pairs: numbers as the C library reads them (whatever the locale),
// handles, and text decoding by the code page that $DWGCODEPAGE names.

#include <cstdint>
#include <string>
#include <string_view>

struct DxfItem;

// Code-page index that selects the system ANSI code page (no or an unknown $DWGCODEPAGE).
inline constexpr int kDxfCodePageAnsi = 0;
// The ANSI code page of this system when the caller names none (the engine's default).
inline constexpr int kDxfDefaultAnsiCodePage = 936;

/// Index (0..44) of a $DWGCODEPAGE name, compared ignoring case; 0 for any other name.
int DxfCodePageIndex(std::u16string_view name);
/// Windows code page that an index decodes with; 0 for the indices that use the system
/// ANSI code page.
int DxfCodePageOfIndex(int index);

/// How the values of one file are decoded.
struct DxfTextDecoding {
  /// Code-page index from $DWGCODEPAGE.
  int codePageIndex = kDxfCodePageAnsi;
  /// The system ANSI code page (874, 932, 936, 949, 950 or 1250 to 1258).
  int ansiCodePage = kDxfDefaultAnsiCodePage;
  /// The file's text is UTF-8: values that are valid UTF-8 are decoded as such.
  bool utf8 = false;
};

/// A value's bytes as text: UTF-8 when the file is UTF-8 and the bytes are valid UTF-8,
/// else by the code page of the index; then the \M+ escapes are replaced.
std::u16string DxfDecodeText(std::string_view bytes, const DxfTextDecoding& decoding);
/// Replaces each escape "\M+" digit hex4 (digit 1 to 5 choosing code page 932, 950, 949,
/// 949, 936) by its character; the text ends where a code is no character. A sequence
/// with another digit, or cut short, stays as it is.
void DxfReplaceCodeEscapes(std::u16string& text);

/// A handle text: at most 16 hexadecimal digits (either case), any other character
/// counting as digit 0; 0 for an empty text or one longer than 16 characters.
uint64_t DxfHandleFromText(std::string_view text);
/// The value as atoi reads it (leading blanks, sign, digits; 0 when none); saturates.
int32_t DxfToInt(const DxfItem& pair);
/// The value as strtod reads it in the C locale; 0 when there is no number.
double DxfToReal(const DxfItem& pair);
/// A group-420 true colour (0x00RRGGBB in the file) as records keep it: red in the low
/// byte, then green, then blue; the high byte cleared.
int32_t DxfTrueColor(int32_t value);
/// The code line's value as atoi reads it; saturates.
int32_t DxfCodeFromText(std::string_view text);
