#pragma once

#include "shared/geometry/ge_point.h"

/// One vertex as the generators read it: the point and the per-vertex value
/// (bulge, rounding radius, Bezier weight or curve flag by fit type).
struct FitVertex {
  double x = 0.0;
  double y = 0.0;
  double value = 0.0;
  CGePoint Point() const { return {x, y}; }
};
