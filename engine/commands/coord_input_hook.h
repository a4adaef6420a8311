#pragma once
// The coordinate input dialog the drawing commands offer for a typed point: a
// slot the engine dialogs fill; unset, the commands use the one-line value prompt.

#include "shared/geometry/ge_point.h"

class GxWindow;

/// Asks for a point relative to `base`; true with the point in `point`.
using GxCoordInputDialog = bool (*)(GxWindow& window, const CGePoint& base, CGePoint& point);
void SetCoordInputDialog(GxCoordInputDialog dialog);
GxCoordInputDialog CoordInputDialogHook();
