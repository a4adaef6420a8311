#pragma once

#include "shared/geometry/ge_point.h"

struct GxExtents;
class CGePolyline;

/// Circle value: radius, then centre.
struct CGeCircle {
  double radius = 0.0;
  double cx = 0.0;
  double cy = 0.0;

  /// Geometry record order: centre x, centre y, radius.
  struct Geom {
    double cx, cy, radius;
  };

  CGePoint Centre() const { return {cx, cy}; }

  /// n of 8·2^k (≤ 512): n + 1 table points from angle α (closing point repeated);
  /// other n (< 8 becomes 8): n points direct, no closing point. Returns the count.
  int GetPoints(CGePoint* out, int n, double startAngle, bool clockwise) const;
  /// For 2 ≤ n ≤ 1000 the n points from `start` stepping 2π/n; else 0.
  int GetPointsStep(double start, bool clockwise, int n, CGePoint* out) const;
  bool SetBy2Points(const CGePoint& p, const CGePoint& q);
  bool SetBy3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3);
  bool SetRadius(double r);
  bool SetRadiusFromArea(double area);
  bool SetRadiusFromPerimeter(double perimeter);
  void SetGeom(const Geom& g);
  void GetGeom(Geom& g) const;
  void GetExtents(GxExtents& out) const;
  /// Strictly closer to the centre than the radius.
  bool ContainsPoint(const CGePoint& p) const;
  bool CrossesRect(const GxExtents& box, bool quick) const;
  void GetPointFromAngle(double a, double theta, bool backwards, CGePoint& out, double& direction) const;
  /// Tangent points from P; T1 left of the direction P→centre. False when P is not outside.
  bool GetTangentPoints(const CGePoint& p, CGePoint& t1, CGePoint& t2) const;
  /// Outer tangents as points 0..3, inner ones as 4..7 when the circles are apart.
  bool GetCommonTangents(const CGeCircle& other, CGePoint out[8], int& count) const;
  void Move(double dx, double dy);
  void Rotate(const CGePoint& p, double angle);
  void Mirror(const CGePoint& p1, const CGePoint& p2);
  void Scale(const CGePoint& p, double sx, double sy);
  /// n clamped to 8..512; the first n points of GetPoints; closed when n > 2.
  int ToPolyline(CGePolyline& list, int n, double startAngle, bool clockwise) const;
};

/// Segment of a construction line: base, direction, ray flag.
struct CGeXline {
  double bx = 0.0;
  double by = 0.0;
  double angle = 0.0;
  std::uint64_t ray = 0;  // a byte in a 64-bit slot: set = ray from the base

  /// out[0] = start, out[1] = end; returns the end.
  CGePoint GetSegment(double length, CGePoint out[2]) const;
  void SetGeom(const CGeXline& g) { *this = g; }
  void GetGeom(CGeXline& g) const { g = *this; }
};
