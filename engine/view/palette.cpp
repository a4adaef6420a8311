/*
 * Holds one process-wide table of 256 colours, computed on first use and changeable entry by entry
 * until ResetPalette computes it again. Readers get copies, so a colour fetched earlier does not
 * follow later changes.
 */
#include "engine/view/palette.h"

#include <array>
#include <cmath>

namespace {

// Indices 1..9 are the classic fixed colours; 10..249 run through 24 hues in ten
// shades (full, pale, and darker steps of each); 250..255 are greys.
std::array<GxRgb, 256> MakeDefault() {
  std::array<GxRgb, 256> p{};
  p[0] = MakeRgb(0, 0, 0);
  p[1] = MakeRgb(255, 0, 0);
  p[2] = MakeRgb(255, 255, 0);
  p[3] = MakeRgb(0, 255, 0);
  p[4] = MakeRgb(0, 255, 255);
  p[5] = MakeRgb(0, 0, 255);
  p[6] = MakeRgb(255, 0, 255);
  p[7] = MakeRgb(255, 255, 255);
  p[8] = MakeRgb(128, 128, 128);
  p[9] = MakeRgb(192, 192, 192);
  static constexpr double kShade[10] = {1.0, 1.0, 0.8, 0.8, 0.6, 0.6, 0.5, 0.5, 0.3, 0.3};
  for (int i = 10; i < 250; ++i) {
    const int hueStep = (i - 10) / 10;
    const int shade = (i - 10) % 10;
    const double hue = hueStep * 15.0;
    const double value = kShade[shade];
    // Odd shades are the paler ones. Index 21 has hue 15, value 1 and saturation 0.5, so c is 0.5,
    // x is 0.125 and m is 0.5, which gives (255, 159, 128).
    const double sat = shade % 2 == 0 ? 1.0 : 0.5;
    const double c = value * sat;
    const double hp = hue / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hp)) {
      case 0: r = c; g = x; break;
      case 1: r = x; g = c; break;
      case 2: g = c; b = x; break;
      case 3: g = x; b = c; break;
      case 4: r = x; b = c; break;
      default: r = c; b = x; break;
    }
    const double m = value - c;
    p[static_cast<std::size_t>(i)] =
        MakeRgb(static_cast<int>((r + m) * 255 + 0.5), static_cast<int>((g + m) * 255 + 0.5),
                static_cast<int>((b + m) * 255 + 0.5));
  }
  static constexpr int kGreys[6] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) p[250 + static_cast<std::size_t>(i)] = MakeRgb(kGreys[i], kGreys[i], kGreys[i]);
  return p;
}

std::array<GxRgb, 256>& Table() {
  static std::array<GxRgb, 256> table = MakeDefault();
  return table;
}

}  // namespace

// The mask wraps the index into the table instead of failing: 256 reads entry 0 and -1 reads entry
// 255.
GxRgb PaletteEntry(int index) { return Table()[static_cast<std::size_t>(index & 255)]; }

// Wraps the index in the same way and keeps only the low 24 bits of the colour.
void SetPaletteEntry(int index, GxRgb color) { Table()[static_cast<std::size_t>(index & 255)] = color & 0xFFFFFF; }

void ResetPalette() { Table() = MakeDefault(); }
