/*
 * Keeps one process-wide table of 256 colours, starting as a copy of a computed default, and
 * translates entity colour codes through it. Edits, file loads and resets all change that same
 * table, so lookups, nearest-colour searches and saves see them at once. The defaults are kept in
 * a separate constant table that Reset copies back. Entries 0 and 7 exist in the table, but colour
 * resolution, searching and the palette file treat them specially.
 */
#include "engine/database/palette.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace {

// Red goes into the lowest byte: Rgb(255, 0, 0) is 0x0000FF and pure blue is 0xFF0000.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r & 255) | (static_cast<std::uint32_t>(g & 255) << 8) |
         (static_cast<std::uint32_t>(b & 255) << 16);
}

// The fully saturated colour of a hue (degrees, a multiple of 15) at an intensity.
void HueColor(int hue, int value, int rgb[3]) {
  const double sector = hue / 60.0;
  // The middle channel rises and falls across neighbouring sectors of 60 degrees. Hue 15 at 255
  // gives sector 0.25 and mid 63 after truncation, so the colour is (255, 63, 0).
  const int mid = static_cast<int>(value * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0)));
  int r = 0, g = 0, b = 0;
  switch (static_cast<int>(sector)) {
    case 0: r = value; g = mid; break;
    case 1: r = mid; g = value; break;
    case 2: g = value; b = mid; break;
    case 3: g = mid; b = value; break;
    case 4: r = mid; b = value; break;
    default: r = value; b = mid; break;
  }
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
}

// 1-9 the named colours; 10-249 twenty-four hues, each as a full and a pale colour
// (halfway to the intensity's grey) at five intensities; 250-255 greys. Entries 0
// and 7 are never shown: ByBlock and the foreground resolve elsewhere.
std::array<std::uint32_t, 256> MakeDefault() {
  std::array<std::uint32_t, 256> p{};
  p[1] = Rgb(255, 0, 0);
  p[2] = Rgb(255, 255, 0);
  p[3] = Rgb(0, 255, 0);
  p[4] = Rgb(0, 255, 255);
  p[5] = Rgb(0, 0, 255);
  p[6] = Rgb(255, 0, 255);
  p[7] = Rgb(200, 0, 0);
  p[8] = Rgb(152, 152, 152);
  p[9] = Rgb(192, 192, 192);
  static constexpr int kIntensity[5] = {255, 204, 153, 127, 76};
  for (int i = 10; i < 250; ++i) {
    // The integer division must come before the multiplication, so that ten entries share a hue.
    // Entry 57 gets hue 60, shade 7 and intensity 127; the full colour (127, 127, 0) becomes the
    // pale (127, 127, 63) as the shade is odd.
    const int hue = (i - 10) / 10 * 15;
    const int shade = (i - 10) % 10;
    const int value = kIntensity[shade / 2];
    int c[3];
    HueColor(hue, value, c);
    if (shade % 2 == 1)
      for (int& ch : c) ch = (ch + value) / 2;
    p[static_cast<std::size_t>(i)] = Rgb(c[0], c[1], c[2]);
  }
  static constexpr int kGreys[6] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) p[250 + static_cast<std::size_t>(i)] = Rgb(kGreys[i], kGreys[i], kGreys[i]);
  return p;
}

// Built on first use, so a call made during static initialisation still finds a finished table.
const std::array<std::uint32_t, 256>& Defaults() {
  static const std::array<std::uint32_t, 256> table = MakeDefault();
  return table;
}

std::array<std::uint32_t, 256>& Table() {
  static std::array<std::uint32_t, 256> table = Defaults();
  return table;
}

// Looks at the low 24 bits only; the largest possible result is 3 * 255 = 765.
int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8)
    sum += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
  return sum;
}

std::filesystem::path PaletteFilePath(const std::u16string& path) {
  return platform::MapPath(platform::Utf16ToUtf8Lossy(path));
}

}  // namespace

// The mask keeps every index inside the table by wrapping: 256 reads entry 0 and -1 reads entry
// 255.
std::uint32_t PaletteEntry(int index) { return Table()[static_cast<std::size_t>(index & 255)]; }

void SetPaletteEntry(int index, std::uint32_t color) { Table()[static_cast<std::size_t>(index & 255)] = color & 0xFFFFFF; }

std::uint32_t DefaultPaletteEntry(int index) { return Defaults()[static_cast<std::size_t>(index & 255)]; }

void ResetPalette() { Table() = Defaults(); }

// Searches the current table, not the defaults, so the answer changes with edits. The strict
// comparison keeps the lowest index on a tie.
int NearestPaletteIndex(std::uint32_t color) {
  int best = 1;
  int bestDistance = 1 << 30;
  for (int i = 1; i < 256; ++i) {
    if (i == 7) continue;
    const int d = ChannelDistance(color, Table()[static_cast<std::size_t>(i)]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

bool SavePaletteFile(const std::u16string& path) {
  std::string out;
  char line[64];
  for (int i = 0; i < 256; ++i) {
    if (i == 0) {
      // Both special lines carry index 0, which the loader rejects, so reading a saved file back
      // leaves entries 0 and 7 as they were.
      out += "  0   0   0   0 ByBlock\n";
    } else if (i == 7) {
      out += "  0   0   0   0 Foreground\n";
    } else {
      const std::uint32_t c = Table()[static_cast<std::size_t>(i)];
      std::snprintf(line, sizeof line, "%3d %3d %3d %3d %d\n", i, static_cast<int>(c & 255),
                    static_cast<int>((c >> 8) & 255), static_cast<int>((c >> 16) & 255), i);
      out += line;
    }
  }
  // Whole or not at all: a palette cut short would load as a different one.
  return WriteWholeFile(PaletteFilePath(path), out);
}

bool LoadPaletteFile(const std::u16string& path) {
  std::FILE* f = std::fopen(PaletteFilePath(path).c_str(), "r");
  if (!f) return false;
  // Lines longer than the reader's buffer are read in pieces, and a piece without
  // its line break (also a last line without one) is not taken.
  char line[311];
  // Each read counts towards the 256, including lines that are then skipped. Entries are set as
  // they are read and nothing is reset first, so colours the file does not name keep their present
  // value.
  for (int n = 0; n < 256 && std::fgets(line, sizeof line, f); ++n) {
    if (std::strchr(line, '\n') == nullptr) continue;
    int index = 0, r = 0, g = 0, b = 0;
    if (std::sscanf(line, "%d %d %d %d", &index, &r, &g, &b) != 4) continue;
    if (index < 1 || index > 255 || index == 7) continue;
    SetPaletteEntry(index, Rgb(r & 255, g & 255, b & 255));
  }
  std::fclose(f);
  return true;
}

std::uint32_t ColorToRgb(std::int32_t code, const GxDrawing* drawing) {
  const std::uint32_t foreground =
      static_cast<std::uint32_t>(drawing ? drawing->color7 : EngineCtx().foregroundColor) & 0xFFFFFF;
  // Palette codes have the top bit set and are negative as signed numbers, so anything from zero
  // up is a true colour.
  if (code >= 0) return static_cast<std::uint32_t>(code) & 0xFFFFFF;
  if (code == gx::kColorByLayer) {
    const GxDbLayer* layer = drawing ? drawing->Layers().CurrentLayer() : nullptr;
    // A layer colour is never ByLayer itself; should one be, it stops here.
    if (layer && layer->color != gx::kColorByLayer) return ColorToRgb(layer->color, drawing);
    return foreground;
  }
  const int n = gx::PaletteIndex(code);
  if (n == 0 || n == 7 || n == 258 || n == 259) return foreground;
  // The range check matters because PaletteEntry wraps: an index of 257 would otherwise show entry
  // 1 instead of the foreground.
  if (n >= 1 && n <= 255) return PaletteEntry(n);
  return foreground;
}
