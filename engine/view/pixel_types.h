#pragma once

#include <cstdint>

/// Integer pixel position, y growing downwards.
struct GxPixel {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const GxPixel&, const GxPixel&) = default;
};

/// Pixel rectangle: left, top, right, bottom (right and bottom exclusive).
struct GxPixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend constexpr bool operator==(const GxPixelRect&, const GxPixelRect&) = default;
};

/// A colour as the drawing stores it: 0x00BBGGRR, red in the low byte.
using GxRgb = std::uint32_t;

constexpr GxRgb MakeRgb(int r, int g, int b) {
  return static_cast<GxRgb>(r & 255) | (static_cast<GxRgb>(g & 255) << 8) | (static_cast<GxRgb>(b & 255) << 16);
}
constexpr int RgbRed(GxRgb c) { return static_cast<int>(c & 255); }
constexpr int RgbGreen(GxRgb c) { return static_cast<int>((c >> 8) & 255); }
constexpr int RgbBlue(GxRgb c) { return static_cast<int>((c >> 16) & 255); }
