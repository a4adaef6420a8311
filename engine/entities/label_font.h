#pragma once
// The glyphs a point label is drawn with. The fonts belong to the text subsystem;
// until it registers its provider every style gets a font without glyphs, so
// labels draw nothing and count nothing in extents and hit tests.

#include "shared/geometry/ge_point.h"

class GxDbTextStyle;
class GxPaintBuf;

/// Where and how one character is placed.
struct GxGlyphPlacement {
  CGePoint pen;
  double height = 1.0;
  double widthFactor = 1.0;
  double angle = 0.0;
  bool filled = false;
  int detail = 0;
  /// The outline runs' flags when 0 or above; below 0 they follow `filled`.
  int runFlags = -1;
};

/// What the font says about a character it placed.
struct GxGlyphMetrics {
  double advance = 0.0;  // in units of height × width factor
  double extraSpacing = 0.0;  // likewise
  bool reversed = false;  // the pen runs backwards
};

class GxLabelFont {
 public:
  virtual ~GxLabelFont() = default;
  /// Measures the character and, with `addOutline`, adds its outline runs to the
  /// buffer; false when the font has no glyph for it (nothing is added and the pen
  /// stays).
  virtual bool AddGlyph(char16_t code, const GxGlyphPlacement& at, bool addOutline, GxPaintBuf& buf,
                        GxGlyphMetrics& metrics) = 0;
  /// True for fonts whose detail level follows the size on screen.
  virtual bool IsOutlineFont() const = 0;
};

/// The font of a text style, or null for the stand-in without glyphs.
using GxLabelFontProvider = GxLabelFont* (*)(const GxDbTextStyle& style);
void RegisterLabelFontProvider(GxLabelFontProvider provider);
/// The registered font of the style, else the stand-in that reports no glyphs.
GxLabelFont& LabelFontFor(const GxDbTextStyle& style);
