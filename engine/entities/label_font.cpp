/*
 * Picks the font for a label's text style: each lookup asks the registered provider and falls back
 * to one shared glyphless font when there is no provider or it returns null, so callers need no
 * null check.
 */
#include "engine/entities/label_font.h"

namespace {
// Stands in for the text subsystem's fonts until they exist.
class NoGlyphFont final : public GxLabelFont {
 public:
  bool AddGlyph(char16_t, const GxGlyphPlacement&, bool, GxPaintBuf&, GxGlyphMetrics&) override { return false; }
  bool IsOutlineFont() const override { return false; }
};

GxLabelFontProvider& Provider() {
  static GxLabelFontProvider provider = nullptr;
  return provider;
}
}  // namespace

void RegisterLabelFontProvider(GxLabelFontProvider provider) { Provider() = provider; }

GxLabelFont& LabelFontFor(const GxDbTextStyle& style) {
  static NoGlyphFont none;
  if (GxLabelFontProvider p = Provider())
    if (GxLabelFont* f = p(style)) return *f;
  return none;
}
