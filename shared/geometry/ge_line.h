#pragma once

#include <cstddef>

#include "shared/geometry/ge_point.h"

struct GxExtents;

/// Directed segment from (x1, y1) to (x2, y2); plain value.
struct CGeLine {
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;

  constexpr CGeLine() = default;
  constexpr CGeLine(double ax, double ay, double bx, double by) : x1(ax), y1(ay), x2(bx), y2(by) {}
  constexpr CGeLine(const CGePoint& a, const CGePoint& b) : x1(a.x), y1(a.y), x2(b.x), y2(b.y) {}

  friend constexpr bool operator==(const CGeLine&, const CGeLine&) = default;

  CGePoint Start() const { return {x1, y1}; }
  CGePoint End() const { return {x2, y2}; }
  double Length() const;
  /// Direction angle from start to end.
  double Direction() const;

  // Building and editing.
  static CGeLine& SetAlongDirection(CGeLine& out, const CGePoint& p, double angle, double a, double b);
  void SetByPolar(double angle, double length);
  void SetAngle(double angle);
  void SetLength(double length);
  void ExtendEnds(double a, double b);
  void ExtendByFactors(double a, double b);
  bool ShortenAlongX(double a, double b, double minimum);
  void CopyFrom(const CGeLine& other) { *this = other; }
  void CopyTo(CGeLine& other) const { other = *this; }
  void Move(double dx, double dy);
  void Rotate(const CGePoint& centre, double angle);
  /// Rotates about the start (0), midpoint (1) or end (2).
  void RotateAbout(int which, double angle);
  void Rotate90CCW();
  void Rotate90CW();
  void Mirror(const CGePoint& p1, const CGePoint& p2);
  void Scale(const CGePoint& base, double sx, double sy);
  /// Moves both ends d to the right of the direction of travel.
  void OffsetRight(double d);
  void Reverse();
  void SetEndToNearest(const CGePoint* pts, std::size_t count, std::size_t* index = nullptr);

  // Measuring and sampling.
  CGePoint& PointAtParam(double t, CGePoint& out) const;
  double PointAtLength(double s, CGePoint& out) const;
  /// Start, n−1 inner points and end for 2 ≤ n ≤ 1000 (returns n + 1), else 0.
  std::size_t Divide(int n, CGePoint* out) const;
  void GetExtents(GxExtents& out) const;
  /// Perpendicular distance, positive to the right of the direction.
  double SignedDistance(const CGePoint& p) const;
  double DistanceToPoint(const CGePoint& p, CGePoint* nearest = nullptr, double* along = nullptr) const;
  void ProjectPoint(const CGePoint& p, CGePoint* foot, double* along, double* perpendicular) const;

  // Comparing and classifying.
  bool IsSameAs(const CGeLine& other) const;
  bool IsReverseOf(const CGeLine& other) const;
  /// 1 starts meet, 2 start meets other end, 3 end meets other start, 4 ends meet, 0 none.
  int FindSharedEnd(const CGeLine& other, double toleranceSwitch) const;
  /// 5 at start, 6 at end, 0 left, 1 right, 2 behind start, 3 beyond end, 4 between.
  int ClassifyPoint(const CGePoint& p, double sideTolerance) const;

  // Intersecting.
  /// 2 crossing lines (t = parameter on this), 1 parallel apart, 0 collinear.
  int IntersectParam(const CGeLine& other, double* t = nullptr) const;
  /// Mode bit 0 makes this segment unbounded, bit 1 the other.
  bool Intersect(const CGeLine& other, CGePoint& out, int mode) const;
  /// 0 no joint, 1 parallel, 3 joint inside the ranges, 4 crossing outside a range.
  int IntersectEx(const CGeLine& other, CGePoint& out, double tMin, double tMax, double uMin, double uMax) const;
  bool CrossesProperly(const CGeLine& other) const;
  bool HitsBox(const GxExtents& box) const;
};
