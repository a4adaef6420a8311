#pragma once
// Windows code pages that DXF text may be written in, as decoding tables. The tables
// are built from the system's iconv converters the first time a page is needed, so
// loading the plug-in costs nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Decoding table of one single-byte or double-byte Windows code page.
class DxfCodePage {
 public:
  /// The table of a Windows code page (874, 932, 936, 949, 950, 1250 to 1258); null for
  /// any other number or when the system cannot convert it.
  static const DxfCodePage* Get(int windowsCodePage);

  int Number() const { return m_number; }
  bool IsDoubleByte() const { return m_doubleByte; }
  /// Character of a byte above 0x7F that stands alone; 0 when it is undefined or a lead byte.
  char16_t Single(uint8_t byte) const { return m_single[byte]; }
  bool IsLead(uint8_t byte) const { return m_leadIndex[byte] >= 0; }
  /// Character of a lead and trail byte; 0 when the pair is not a character.
  char16_t Pair(uint8_t lead, uint8_t trail) const;

  /// Table decoding: a byte or pair that is not a character ends the text; a byte above
  /// 0x7F of a double-byte page that is neither a character nor a lead byte is skipped.
  std::u16string DecodeStrict(std::string_view bytes) const;
  /// The system conversion: what is not a character becomes U+FFFD and decoding goes on.
  std::u16string DecodeLossy(std::string_view bytes) const;
  /// A 16-bit code (high byte first) as one character: a pair when the high byte is a
  /// lead byte, the low byte alone when the high byte is 0; 0 when it is no character.
  char16_t DecodeCode(uint16_t code) const;

  explicit DxfCodePage(int windowsCodePage);

 private:
  int m_number = 0;
  bool m_doubleByte = false;
  bool m_valid = false;
  std::array<char16_t, 256> m_single{};
  std::array<int16_t, 256> m_leadIndex{};
  std::vector<std::array<char16_t, 256>> m_trails;
};
