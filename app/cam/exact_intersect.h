#pragma once

#include "app/cam/cam_types.h"

// Multi-precision intersections for the cases doubles cannot classify. Each returns
// the number of points written (0 to 2); the line-circle one returns -1 for a line
// whose points coincide (no result).

/// Lines through p1, p2 and p3, p4 (75 bits).
int ExactLineLine(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& p3, const TPoint2d& p4, TPoint2d out[1]);
/// Line through p1, p2 with the circle (centre, r) (75 bits); the point ahead along
/// p1→p2 first.
int ExactLineCircle(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& centre, double r, TPoint2d out[2]);
/// Two circles (80 bits); sameCircle is set when they are one circle (no points then).
/// The point right of c1→c2 first.
int ExactCircleCircle(const TPoint2d& c1, double r1, const TPoint2d& c2, double r2, TPoint2d out[2], bool& sameCircle);
