#pragma once

#include <algorithm>
#include <cmath>

// Plain values shared by the contour model and the contour algorithms. Lengths are
// drawing units (millimetres after import), angles radians counter-clockwise from +x.

/// Two points within this distance are one point; also the closed-contour limit.
inline constexpr double kCoincide = 1e-6;
/// Repeated vertices, full circles, arc radius agreement, inside tests on results.
inline constexpr double kVertexSnap = 5e-4;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kDegree = kPi / 180.0;

/// Arc sense of a contour vertex: the segment that ends at the vertex.
enum : int { SENSE_LINE = 0, SENSE_CW = 1, SENSE_CCW = 2 };

struct TPoint2d {
  double x = 0.0;
  double y = 0.0;
};

inline double Distance(const TPoint2d& a, const TPoint2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline bool IsSamePoint(const TPoint2d& a, const TPoint2d& b, double tol = kCoincide) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  // The distance is never shorter than either leg, so a long leg settles most calls
  // without the root; the answer is the same as from the distance itself.
  if (std::fabs(dx) > tol || std::fabs(dy) > tol) return false;
  return std::hypot(dx, dy) <= tol;
}

/// Arc data of one vertex: sense (0 straight, 1 clockwise, 2 counter-clockwise) and the
/// centre of the arc's circle (ignored for a straight vertex).
struct TArcData {
  int nSense = SENSE_LINE;
  double fCx = 0.0;
  double fCy = 0.0;

  TPoint2d Centre() const { return {fCx, fCy}; }
};
using TVertexArc = TArcData;

/// The same arc travelled the other way: 0 stays 0, 1 gives 2, any other sense gives 1.
inline TArcData ReverseArcSense(const TArcData& arc) {
  TArcData r = arc;
  r.nSense = arc.nSense == SENSE_LINE ? SENSE_LINE : (arc.nSense == SENSE_CW ? SENSE_CCW : SENSE_CW);
  return r;
}

/// Axis-aligned rectangle in the stored order max Y, max X, min Y, min X.
struct TBoundRect {
  double fMaxY = -1e10;
  double fMaxX = -1e10;
  double fMinY = 1e10;
  double fMinX = 1e10;

  bool IsEmpty() const { return fMaxX < fMinX || fMaxY < fMinY; }
  void Widen(double x, double y) {
    fMaxY = std::max(fMaxY, y);
    fMaxX = std::max(fMaxX, x);
    fMinY = std::min(fMinY, y);
    fMinX = std::min(fMinX, x);
  }
};
