#pragma once
// The object-snap marker of each snap kind and the aperture box around the
// cursor; the object snap dialog draws its mode icons with the same marker.

#include <cstdint>

#include "engine/view/paint_device.h"

/// The marker of a snap kind (one mode bit) at a pixel with half size `a`: in a
/// 2-pixel pen of the colour with a centre dot for the kinds that have one, or
/// with `dialog` in a 1-pixel black pen without dots. Other kinds draw nothing.
void DrawSnapGlyph(GxPaintDevice& dc, GxPixel at, std::uint32_t kind, int a, GxRgb color, bool dialog);
/// Tick pairs at the four corners of the square of half size `a`, in the current pen.
void DrawApertureBox(GxPaintDevice& dc, GxPixel at, int a);
