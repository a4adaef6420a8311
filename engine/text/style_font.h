#pragma once
// The fonts of text styles, loaded through the font registry when first needed
// and again when the style's font changes.

#include <vector>

#include "shared/geometry/ge_point.h"

class CQvFont;
class GxDbTextStyle;
class GxDrawing;
struct GxGlyphRequest;

namespace gx::text {

/// The style's font (never null: the registry always falls back to a usable font,
/// possibly one without characters when no built-in font is registered).
CQvFont* StyleFont(const GxDbTextStyle& style);
/// Forgets every bound font and the faces Windows-font texts measure with
/// (library unload, tests).
void ForgetStyleFonts();

/// Makes point labels draw with the fonts of their text styles.
void RegisterLabelFonts();
/// The glyph outlines of a linetype's text or shape element (the view's glyph
/// provider; the library registers it).
bool LinetypeGlyph(GxDrawing* drawing, const GxGlyphRequest& request, std::vector<std::vector<CGePoint>>& outlines,
                   double& advance);

}  // namespace gx::text
