#pragma once
// Crossings of bulge-polyline segments: line with line, line with circle, circle with
// circle, and two bulge segments with their overlap cases. Tolerances are absolute.

#include "app/cam/bulge_polyline.h"

enum class ELineCrossing { None, True, Collinear, False };

/// Two straight segments. A true or false crossing gives the parameters t0 on the first
/// and t1 on the second and the point; a collinear overlap gives t0 <= t1 on the second.
struct TLineCrossing {
  ELineCrossing kind = ELineCrossing::None;
  double t0 = 0.0;
  double t1 = 0.0;
  TPoint2d point;
};

/// Solutions t along P0→P1 of a line meeting a circle.
struct TLineCircle {
  int count = 0;
  double t0 = 0.0;
  double t1 = 0.0;
};

enum class ECircleCrossing { None, One, Two, Coincident };

struct TCircleCrossing {
  ECircleCrossing kind = ECircleCrossing::None;
  TPoint2d point1;
  TPoint2d point2;
};

enum class ESegmentCrossing { None, OnePoint, TwoPoints, StraightOverlap, ArcOverlap };

/// Crossing of two bulge segments; an overlap gives the ends of the shared piece.
struct TSegmentCrossing {
  ESegmentCrossing kind = ESegmentCrossing::None;
  TPoint2d point1;
  TPoint2d point2;
};

/// A parameter counts as on a segment within [-1e-8, 1.00000001].
inline bool IsParamOutside(double t) { return t + kOffsetEps < 0 || t > 1.00000001; }

TLineCrossing CrossLines(const TPoint2d& a0, const TPoint2d& a1, const TPoint2d& b0, const TPoint2d& b1);
/// Whether p lies in the span of s0→s1 along its dominant axis.
bool PointInSpan(const TPoint2d& p, const TPoint2d& s0, const TPoint2d& s1);
TLineCircle CrossLineCircle(const TPoint2d& p0, const TPoint2d& p1, double r, const TPoint2d& c);
TCircleCrossing CrossCircles(double r1, const TPoint2d& c1, double r2, const TPoint2d& c2);
/// The straight segment L0→L1 with the arc that starts at C0 (carrying its bulge).
TSegmentCrossing CrossLineArc(const TPoint2d& l0, const TPoint2d& l1, const TBulgeVertex& c0, const TBulgeVertex& c1);
/// Segment A0→A1 (shape from A0's bulge) with segment B0→B1.
TSegmentCrossing CrossSegments(const TBulgeVertex& a0, const TBulgeVertex& a1, const TBulgeVertex& b0,
                               const TBulgeVertex& b1);
