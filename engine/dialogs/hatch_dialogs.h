#pragma once
// The hatch pattern chooser (dialog 1972) and the hatch dialog (1971), both with a
// live preview of the chosen pattern.

#include <string>

#include "shared/geometry/ge_extents.h"

class GxWindow;
class QWidget;
struct GxHatchParams;

namespace gx::dlg {

/// Chooses a pattern of the current pattern file. On entry `name` holds the
/// current pattern name; when confirmed it gets the chosen entry's text, or an
/// empty text for the solid entry.
bool DlgSelectHatchPattern(QWidget* owner, std::u16string& name);

/// Pattern, angle and scale of a new hatch over the region `selection`; the
/// record's pattern name follows every choice, angle and scale change only at
/// OK (a negative scale is not stored). False when no pattern file could be had
/// or the dialog was cancelled.
bool HatchDialog(GxWindow& window, GxHatchParams& params, const GxExtents& selection);

}  // namespace gx::dlg
