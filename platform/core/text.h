#pragma once
// Text conversions and locale-independent number formatting and parsing.
// The operator program keeps UTF-8 in memory, the engine UTF-16, and files on disk
// are GBK (CP936); numbers always use '.' as decimal separator whatever the locale.

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// ---- Encodings ------------------------------------------------------------
// Strict forms return nullopt on malformed or unconvertible input (never crash).

/// UTF-8 to UTF-16; nullopt on malformed UTF-8 (overlong forms, surrogates, > U+10FFFF).
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
/// UTF-16 to UTF-8; nullopt on unpaired surrogates.
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);
/// GBK (CP936) bytes to UTF-8; nullopt on bytes that are not valid CP936.
std::optional<std::string> GbkToUtf8(std::string_view gbk);
/// UTF-8 to GBK (CP936); nullopt on malformed UTF-8 or characters CP936 lacks.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// Lossy forms: bad input becomes U+FFFD (towards Unicode) or '?' (towards GBK).
std::u16string Utf8ToUtf16Lossy(std::string_view utf8);
std::string Utf16ToUtf8Lossy(std::u16string_view utf16);
std::string GbkToUtf8Lossy(std::string_view gbk);
std::string Utf8ToGbkLossy(std::string_view utf8);

// Any code page iconv knows by name ("CP936", "CP932", "CP949", "CP950", "CP1252"...).
// Strict forms: nullopt on a bad sequence, a character the code page lacks or an
// unknown code page name.
std::optional<std::u16string> CodePageToUtf16(std::string_view bytes, const char* codePage);
std::optional<std::string> Utf16ToCodePage(std::u16string_view text, const char* codePage);
/// Lossy: a bad sequence becomes U+FFFD; an unknown code page gives the ASCII bytes only.
std::u16string CodePageToUtf16Lossy(std::string_view bytes, const char* codePage);
/// Lossy: a character the code page lacks becomes '?'.
std::string Utf16ToCodePageLossy(std::u16string_view text, const char* codePage);

// ---- Number formatting ----------------------------------------------------

/// printf-style formatting in the C locale ('.' decimal separator always).
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// va_list form of FormatC.
std::string VFormatC(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
/// Fixed notation with the given number of decimals ("%.*f" in the C locale).
std::string FormatDouble(double value, int decimals);

// ---- Number parsing -------------------------------------------------------

/// atoi rules: leading blanks, optional sign, digits up to the first non-digit; 0 when none.
/// Values beyond the int range saturate.
int ParseIntPrefix(std::string_view text);
/// As ParseIntPrefix for 64-bit values.
long long ParseInt64Prefix(std::string_view text);
/// atof rules in the C locale: longest valid prefix (exponents, "inf", "nan", hex); 0 when none.
double ParseRealPrefix(std::string_view text);
/// std::strtod in the C locale: the same longest prefix and end pointer, '.' as decimal
/// point whatever LC_NUMERIC the host process has set.
double StrtodC(const char* text, char** end = nullptr);
/// Strict: the whole text (surrounding blanks allowed) must be one in-range integer.
bool ParseInt(std::string_view text, int& value);
/// Strict: the whole text (surrounding blanks allowed) must be one real number.
bool ParseReal(std::string_view text, double& value);

// ---- ASCII case ------------------------------------------------------------

/// ASCII case-insensitive compare: <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

}  // namespace platform
