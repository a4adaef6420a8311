#pragma once
// The maps the whole-job transforms apply to the job: mirrors, quarter turns and shifts.

#include "app/cam/cam_types.h"

/// An affine map of the plane, p' = (a x + b y + e, c x + d y + f).
struct TAffineMap {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  TPoint2d operator()(const TPoint2d& p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  /// A mirror changes the sense of every arc.
  bool Flips() const { return a * d - b * c < 0; }
  /// A quarter turn lays a block the other way round.
  bool SwapsAxes() const { return a == 0 && d == 0; }
  /// This map after `first`.
  TAffineMap After(const TAffineMap& first) const;
  TAffineMap Inverse() const;
};
