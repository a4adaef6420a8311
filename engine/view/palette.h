#pragma once

#include <cstdint>

#include "engine/view/pixel_types.h"

/// The entity palette: 256 RGB colours addressed by palette index. Index 7 is
/// never read for pens and brushes (that code means the foreground colour).
GxRgb PaletteEntry(int index);
void SetPaletteEntry(int index, GxRgb color);
/// Puts the default palette back (tests).
void ResetPalette();
