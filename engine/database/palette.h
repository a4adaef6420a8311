#pragma once
// The 256-entry colour palette behind palette colour codes (0x80000000 | n). The
// renderer, the database's colour resolution and the palette exports share this one
// table, so a change made through the interface shows everywhere at once.

#include <cstdint>
#include <string>

class GxDrawing;

/// Entry `index & 255` as 0x00BBGGRR.
std::uint32_t PaletteEntry(int index);
void SetPaletteEntry(int index, std::uint32_t color);
/// The built-in value of an entry (the table a fresh library starts with).
std::uint32_t DefaultPaletteEntry(int index);
/// Puts the built-in palette back.
void ResetPalette();
/// The entry among 1-6 and 8-255 with the smallest sum of absolute channel
/// differences from the colour; the lowest index on ties.
int NearestPaletteIndex(std::uint32_t color);

/// Writes the palette text file: 256 lines "index red green blue index", with the
/// ByBlock and Foreground lines for 0 and 7. False when the file cannot be written.
bool SavePaletteFile(const std::u16string& path);
/// Reads a palette text file: lines "index red green blue" set entries 1-255
/// except 7; other lines are skipped. False when the file cannot be opened.
bool LoadPaletteFile(const std::u16string& path);

/// The RGB value of an entity colour: a true colour unchanged; ByLayer the current
/// layer's colour (resolved once more); ByBlock, palette 7 and the codes 258 and
/// 259 the drawing's foreground; other indices their palette entry. Without a
/// drawing the engine's default foreground stands in for the drawing's colours.
std::uint32_t ColorToRgb(std::int32_t code, const GxDrawing* drawing);
