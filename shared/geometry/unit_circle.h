#pragma once

#include <array>
#include <cstdint>

#include "shared/geometry/ge_point.h"

struct GxExtents;

/// One stored point of the unit circle at angle k·2π/512.
struct UnitCircleEntry {
  std::int64_t index;
  double degrees;  // k × 0.703125
  double radians;  // rounded to 13 decimal places
  double cosine;   // rounded to 14 decimal places
  double sine;     // rounded to 14 decimal places
};

inline constexpr int kUnitCircleSize = 512;
using UnitCircleTable = std::array<UnitCircleEntry, kUnitCircleSize>;

/// Builds the table. Circle, ellipse and arc points depend on these values bit
/// for bit, so the rounding to decimal places is part of the data.
UnitCircleTable BuildUnitCircleTable();
/// The process's table (held in the geometry context).
const UnitCircleTable& UnitCircle();
/// Table level that serves `n` steps per full turn directly (8 gives level 6, 512
/// level 0); -1 for any other count.
int UnitCircleLevel(int n);

/// Parameters of the table-driven point generator for circles, ellipses and arcs.
struct CGeArcPoints {
  double cx = 0.0;
  double cy = 0.0;
  double radius = 0.0;
  double ratio = 0.0;  // y radius = ratio·radius for 0 < ratio < 1000, else radius
  double start = 0.0;  // turns the unit points before scaling
  double sweep = 0.0;  // 0, negative or above 6.283: a full turn
  unsigned char clockwise = 1;
  double rotation = 0.0;  // turns the scaled points about the centre
  std::int32_t level = 0;  // 0..6: every 2^level-th entry; others: every entry

  /// Writes the points (at most 513) and returns their number.
  int Generate(CGePoint* out) const;
  /// Widens the box (which must already hold a point) by the points Generate
  /// writes between its first and its last, with the same values bit for bit,
  /// but computes only those that can be extreme in x or y: extents of arcs need
  /// not pay for every point. Returns the number of those inner points.
  int GrowByInnerPoints(GxExtents& box) const;
};

/// Room a caller needs for table points, an end point and a centre.
inline constexpr int kMaxCurvePoints = 514;
