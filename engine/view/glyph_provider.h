#pragma once
// Glyph outlines for the text and shape elements of linetypes. The font services
// register the provider; without one those elements are drawn as dots.

#include <string>
#include <string_view>
#include <vector>

#include "shared/geometry/ge_point.h"

class GxDrawing;

struct GxGlyphRequest {
  std::u16string_view fontName;  // text style name, or shape file name
  bool textStyle = true;
  char16_t code = 0;  // the character, or the shape code
  CGePoint at;  // start point of the glyph
  double height = 1.0;
  double rotation = 0.0;
};

/// Fills the glyph's outlines (a closed outline repeats its first point) and its
/// advance per unit height; false when the font or glyph is missing.
using GxGlyphProvider = bool (*)(GxDrawing* drawing, const GxGlyphRequest& request,
                                 std::vector<std::vector<CGePoint>>& outlines, double& advance);

void RegisterGlyphProvider(GxGlyphProvider provider);
GxGlyphProvider GlyphProvider();

/// The parts of a linetype's bracketed text or shape element.
struct GxLinetypeElementText {
  bool textStyle = false;  // a quoted text; else a shape code
  std::u16string text;  // the characters, or the shape code
  std::u16string fontName;
  double scale = 1.0;
  double rotation = 0.0;  // radians
  double x = 0.0;
  double y = 0.0;
};

/// Parses "[\"GAS\",STANDARD,S=.1,R=0.0,X=-0.1,Y=-.05]" or "[CIRC1,ltypeshp.shx,S=.1]";
/// false for text that is no bracketed element.
bool ParseLinetypeElementText(std::u16string_view text, GxLinetypeElementText& out);
