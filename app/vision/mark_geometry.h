#pragma once
// The geometry of a measured mark set: completing three marks to four, ordering four
// marks into corners, and reading offset, rotation and scale off a fitted transform.

#include "app/cam/cam_types.h"
#include "app/vision/mark_data.h"

class CProjection;

/// Corner indices of four points; "lower" is the smaller Y.
struct TCornerOrder {
  int lowerLeft = 0;
  int upperLeft = 2;
  int lowerRight = 1;
  int upperRight = 3;
};

/// Orders four points into corners. When the result would not name four different
/// points, the fixed order 0, 2, 1, 3 (lower-left, upper-left, lower-right, upper-right).
TCornerOrder OrderFourCorners(const TPoint2d points[4]);

/// Mirrors the point opposite the longest side of the triangle of the first three
/// marks through that side's midpoint (design and measured alike); the count becomes 4.
/// Nothing for a set that does not hold exactly three marks.
void CompleteThirdMark(TMarkData& set);

/// What the operator sees of a fitted set.
struct TDeformation {
  double offsetX = 0, offsetY = 0;  ///< image of the design origin (mm)
  double angle = 0;                 ///< radians
  double scaleX = 0, scaleY = 0;    ///< percent
  bool corners = false;             ///< the three-or-four-mark evaluation ran
  double edgeTop = 0, edgeBottom = 0, edgeLeft = 0, edgeRight = 0;  ///< percent
  double centreX = 0, centreY = 0;  ///< mean design position
  double shiftX = 0, shiftY = 0;    ///< mean measured minus mean design
};

/// Evaluates a fitted set. Sets of three or four marks (by the stored count; a
/// three-mark set uses its completed fourth entry) are measured by their corner edges
/// and diagonals, any other count by the images of the unit square.
TDeformation EvaluateDeformation(const TMarkData& set, const CProjection& projection);
