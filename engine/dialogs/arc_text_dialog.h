#pragma once
// The arc text dialog (1954) that sets up a new arc text before ATEXT places it.
// Style and alignment reach the entity when chosen; the typed fields only through
// OK. The four "Specify on-screen" switches are ATEXT's own (they outlive Cancel).

#include <string>

class GxDbArcText;
class GxDrawing;
class GxWindow;

namespace gx::dlg {

/// The typed fields as the dialog shows them.
struct ArcTextFields {
  std::u16string text, x, y, z, radius, height, width, angle;
};

/// The fields of the entity: lengths in the drawing's precision, the width factor
/// with five decimals, a height or width factor of 0 showing the style's.
ArcTextFields ArcTextFieldsOf(const GxDrawing& drawing, const GxDbArcText& text);
/// OK: the fields in the dialog's order through the entity's setters (a value a
/// setter refuses keeps the old). False, changing nothing, when the text holds
/// nothing but spaces.
bool ApplyArcTextFields(const GxDrawing& drawing, GxDbArcText& text, const ArcTextFields& fields, bool clockwise);

/// Runs the dialog over the window's drawing; true when confirmed.
bool DlgArcText(GxWindow& window, GxDbArcText& text);

}  // namespace gx::dlg
