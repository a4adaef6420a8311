#pragma once
// The direction the drawing commands measure angles in: from one point to another,
// counter-clockwise from +X, in [0, 2*pi).

#include <cmath>

#include "shared/geometry/ge_point.h"

inline double DirectionOf(const CGePoint& from, const CGePoint& to) {
  double a = std::atan2(to.y - from.y, to.x - from.x);
  if (a < 0) a += 2 * M_PI;
  return a;
}
