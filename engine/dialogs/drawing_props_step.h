#pragma once
// The drawing's own properties (the current records, limits, resolutions and the
// rest a host reads as 3001-3299) that a dialog sets directly on the drawing: what
// the dialog changed becomes one undo step, taken when the dialog ends.

#include <cstdint>
#include <vector>

#include "engine/database/prop_value.h"

class GxDrawing;

namespace gx::dlg {

class DrawingPropsStep {
 public:
  explicit DrawingPropsStep(GxDrawing& drawing);
  /// Records every property whose value differs from the one read at construction.
  void Record();

 private:
  GxDrawing& drawing_;
  std::vector<std::pair<int, GxPropValue>> before_;
  // The limits, which no property put sets.
  double limits_[4];
  std::uint8_t limitsOn_;
};

}  // namespace gx::dlg
