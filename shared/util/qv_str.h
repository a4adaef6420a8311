#pragma once
// UTF-16 text helpers of the engine and its plug-ins: fixed-buffer copies (the engine's
// exported functions fill caller buffers of a given size), comparisons, conversions and
// numbers in the C locale.

#include <cstddef>
#include <string>
#include <string_view>

/// Static helpers over engine text (char16_t, std::u16string). Nothing here keeps state.
class CQvStr {
 public:
  CQvStr() = delete;

  /// Length of a terminated text; 0 for null.
  static std::size_t Length(const char16_t* text);
  /// A terminated text as a view; empty for null.
  static std::u16string_view View(const char16_t* text) {
    return std::u16string_view(text ? text : u"", Length(text));
  }

  /// Copies at most capacity - 1 units and terminates; returns the number copied. Nothing
  /// is done for a null buffer or capacity 0.
  static std::size_t CopyTruncated(char16_t* buffer, std::size_t capacity, std::u16string_view text);
  /// Copies the whole text with its terminator when it fits (length < capacity); otherwise
  /// returns false and leaves the buffer unchanged.
  static bool CopyIfFits(char16_t* buffer, std::size_t capacity, std::u16string_view text);

  /// Exact comparison: negative, 0 or positive.
  static int Compare(std::u16string_view a, std::u16string_view b);
  /// ASCII case-insensitive comparison (other characters compare by value).
  static int CompareNoCase(std::u16string_view a, std::u16string_view b);
  static bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
  /// ASCII letters changed; other characters kept.
  static std::u16string ToUpperAscii(std::u16string_view text);
  static std::u16string ToLowerAscii(std::u16string_view text);
  /// Without leading and trailing blanks (space, tab, CR, LF).
  static std::u16string_view Trim(std::u16string_view text);

  /// UTF-8 to UTF-16; malformed bytes become U+FFFD.
  static std::u16string FromUtf8(std::string_view utf8);
  /// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
  static std::string ToUtf8(std::u16string_view text);
  /// ASCII text widened unit by unit (for keys and literals that are plain ASCII).
  static std::u16string FromAscii(std::string_view ascii);

  /// printf-style formatting in the C locale ('.' decimal separator always), as UTF-16.
  static std::u16string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  /// The shortest text that reads back as the same double ('.' separator, no locale).
  static std::u16string FromDouble(double value);
  /// atof rules in the C locale: the longest number prefix after leading blanks; 0 when none.
  static double ToDouble(std::u16string_view text);
  /// atoi rules: leading blanks, sign, digits up to the first non-digit; 0 when none.
  static int ToInt(std::u16string_view text);
};
