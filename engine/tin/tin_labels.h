#pragma once
// Placement of isoline height labels, shared by the view's drawing, the conversion
// of isolines into drawing entities and the exported label functions.

#include <vector>

#include "engine/tin/tin_model.h"

namespace gx::tin {

struct TinIsolineLabel {
  double x = 0, y = 0;
  /// Baseline direction in radians, counter-clockwise from the x axis, in [0, 2pi).
  double angle = 0;
  /// 0: the text starts at the anchor, 1: centred over it, 2: ends at it.
  int alignment = 0;
};

/// Fills the engine's label table for an isoline's vertices; returns the number of
/// labels (1 to 3; 0 for no vertices).
int TinMakeIsolineLabels(const std::vector<CTinIsoVertex>& vertices, bool closed);
/// The label table as the last call left it.
const TinIsolineLabel* TinLabels();
int TinLabelCount();

/// The label text of an isoline at this height: two decimals in the engine's number
/// style, one space before and one after (" 12.5 ").
std::string TinIsolineLabelText(double level);

}  // namespace gx::tin
