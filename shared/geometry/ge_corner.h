#pragma once

#include <cstddef>

#include "shared/geometry/ge_point.h"

// Value geometry of one polyline corner P → V → N: the offset point of a vertex
// with its miter limit, and small point helpers. Corner rounding lives on CGePoint.

/// Offset of V by d (positive to the right of travel) along the corner bisector,
/// miter factor capped at 10, beyond 100 the perpendicular of the incoming side.
/// P or N may be null for an end vertex.
void OffsetCornerPoint(const CGePoint* p, const CGePoint& v, const CGePoint* n, double d, CGePoint& out);

/// Positive when Q1, Q2, Q3 run counter-clockwise.
double PointOrientation(const CGePoint& q1, const CGePoint& q2, const CGePoint& q3);
/// Equal, or closer than the tolerance the short way round.
bool AnglesClose(double a, double b, double tolerance);
void TranslatePointArray(CGePoint* pts, std::size_t count, double dx, double dy);
