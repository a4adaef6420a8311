#pragma once
// The coordinate grid dialog (1913, one-shot 101) and the keyboard move dialog
// (1987, one-shot 106) of the view window.

#include <string_view>

#include "engine/database/view_settings.h"

class GxDrawing;
class GxWindow;

namespace gx::dlg {

/// The grid dialog's OK step on the working copy: every field typed in its order;
/// steps only above 0, bold steps only 5 to 100; an origin that does not scan is 0.
struct GridFields {
  std::u16string_view originX, originY, stepX, stepY, boldX, boldY;
  bool gridOn = false, snapOn = false, dotted = false, boldDotted = false;
};
void ApplyGridFields(GxGridPrm& work, const GridFields& fields);
/// Edits a copy of the record; on OK the record takes the copy field by field,
/// each change notified to the host (event 118). True on OK.
bool GridDialog(GxWindow& window, GxGridPrm& record);

/// The keyboard move settings and their limits.
struct KeyboardMoveSettings {
  bool enabled = true;
  double distance = 0.1;
  double angle = 0.017453292519943295;
  double scale = 1.1;
};
/// OK: the flag always; distance above 0, angle above 0 and at most 45°, scale
/// above 1 and at most 2; values outside keep the previous ones.
void ApplyKeyboardMove(KeyboardMoveSettings& settings, const GxDrawing* drawing, bool enabled,
                       std::u16string_view distance, std::u16string_view angle, std::u16string_view scale);
bool KeyboardMoveDialog(GxWindow& window);

}  // namespace gx::dlg
