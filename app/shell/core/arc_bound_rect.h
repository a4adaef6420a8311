#pragma once
// Bounds of one arc segment of a contour, as the executor takes them before it sends
// the segment to the scanner, and the polar angle of a vector.

#include "app/cam/cam_types.h"

/// The rectangle of the segment from `start` to `end` with the arc data of its end
/// vertex. A line (sense 0) gives the empty rectangle; ends within 5e-4 of each other
/// are a full circle.
TBoundRect ArcBoundRect(const TPoint2d& start, const TPoint2d& end, const TArcData& arc);

/// The angle in [0, 2 pi) of the vector from (x0, y0) to (x1, y1); 0 for a zero vector.
double PolarAngle(double x0, double y0, double x1, double y1);
