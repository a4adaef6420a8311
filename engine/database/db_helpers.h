#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small text helpers of the engine: numbers, colours, handles and paths.

/// Number text: decimals 0 gives the value rounded half away from zero as an
/// integer; otherwise min(decimals, 8) decimals (a negative count also gives 8)
/// in fixed ('f') or exponent ('E', 'e') form. With `trim`, trailing zeros go and
/// a bare point is removed, or followed by one '0' with `keepOne`. Every '.' or
/// ',' then becomes `separator`.
std::u16string FormatDouble(double value, int decimals, bool trim = true, bool keepOne = true,
                            char16_t separator = u'.', char format = 'f');

/// Parses a colour text: "ByLayer"/"256" and "ByBlock"/"0" (only when `allowByLayer`),
/// the names red, yellow, green, cyan, blue, magenta, foreground, gray, ltgray
/// (palette 1..9), "r,g,b" with each part at most 255, or a palette index 1..255.
bool ColorFromStr(std::int32_t& out, std::u16string_view text, bool allowByLayer);
/// "r, g, b" for RGB, the palette index, "ByBlock", "ByLayer", empty for 258/259.
std::u16string ColorToStr(std::int32_t code);
/// Display name: ByLayer/ByBlock and colours 1..9 by their language keys, other
/// indices by number, RGB as "r, g, b".
std::u16string ColorToDisplayName(std::int32_t code);

/// Up to 16 hexadecimal digits into an id; 0 for an empty or longer text; a
/// character that is not a digit counts 0.
std::int64_t HexStrToHandle(std::u16string_view text);
/// Lower-case hexadecimal text, empty for 0.
std::u16string HandleToHexStr(std::int64_t id);

/// Lower-case extension after the last '.', at most 5 characters; empty for names
/// of 2 characters or fewer and for longer extensions.
std::u16string GetFileExt(std::u16string_view path);
/// File-name part after the last '/' or '\', with or without its extension.
std::u16string GetFileName(std::u16string_view path, bool withExtension = true);
/// Folder part up to the last separator, with or without it; empty when none.
std::u16string GetFileDir(std::u16string_view path, bool withSeparator = true);
/// Compares two paths ignoring ASCII case and treating '\' and '/' alike; paths of
/// more than 318 characters never compare equal.
bool PathsEqual(std::u16string_view a, std::u16string_view b);
/// Replaces what follows the last '.' by the extension; false (text unchanged) for
/// texts of 2 characters or fewer, without a '.', or when the result exceeds
/// `capacity` - 1 characters.
bool ChangeFileExt(std::u16string& path, std::size_t capacity, std::u16string_view ext);

/// A lineweight value (thousandths of a millimetre) as millimetres: up to three
/// decimals, trailing zeros trimmed keeping one ("0.25", "1.0"); the inverse of
/// ParseLineweight for values of 0 or more.
std::u16string FormatLineweightMm(std::int32_t value);

/// "ByBlock" (its first three letters, any case) -2, "Default" -3, "-1" and "-2"
/// themselves, millimetres 0..32.75 as round(x · 1000); false otherwise (out untouched).
bool ParseLineweight(std::u16string_view text, std::int32_t& out);

/// The localised text of a string-table key, or the key itself.
std::u16string GetLangStr(std::u16string_view key);
