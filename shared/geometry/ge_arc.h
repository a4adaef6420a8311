#pragma once

#include "shared/geometry/ge_point.h"

struct GxExtents;
struct CGeCircle;
class CGePolyline;

/// Circular arc: radius, start angle, signed sweep (positive counter-clockwise),
/// centre, and the sector flag (outline closed through the centre).
struct CGeArc {
  double radius = 1.0;
  double start = 0.0;
  double sweep = 1.0;
  double cx = 0.0;
  double cy = 0.0;
  unsigned char sector = 0;

  /// The layout some records use: centre, radius, start, sweep, sector.
  struct CentreFirst {
    double cx, cy, radius, start, sweep;
    unsigned char sector;
  };

  CGePoint Centre() const { return {cx, cy}; }
  CGePoint StartPoint() const;
  CGePoint EndPoint() const;
  /// Direction from the centre to the start point, in [0, 2π).
  double StartDirection() const;

  // Construction; each returns false and leaves the arc as it was on failure.
  bool Set(const CGePoint& centre, double r, double st, double sw);
  bool SetSweep(double sw);
  bool SetStartAngle(double angle);
  bool SetBy3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3);
  bool SetByBulge(const CGePoint& p1, double bulge, const CGePoint& p2);
  bool SetByHeight(const CGePoint& p1, const CGePoint& p2, double height);
  bool SetByCenter(const CGePoint& c, const CGePoint& s, const CGePoint& e, bool clockwise);
  bool SetByChordOffset(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, bool clockwise);
  bool SetByEndsAndRadius(const CGePoint& p1, const CGePoint& p2, double r, bool clockwise, bool large);
  bool SetByEndsAndAngle(const CGePoint& p1, const CGePoint& p2, double angle, CGePoint& centre);
  bool SetByEndsAndLength(const CGePoint& p1, const CGePoint& p2, double length, bool clockwise);
  bool SetByStartDirection(const CGePoint& p1, double direction, const CGePoint& p2);
  bool SetByStartTangent(const CGePoint& p, double direction, double sw, double r);
  bool SetByCenterStartSweep(const CGePoint& c, const CGePoint& s, double sw);
  bool SetByCenterStartChord(const CGePoint& c, const CGePoint& s, double chord, bool large);
  bool SetByCenterAngles(const CGePoint& c, double r, double a, double b, bool clockwise);
  void FromCentreFirst(const CentreFirst& rec);
  void ToCentreFirst(CentreFirst& rec) const;

  // Measures and queries.
  double GetEndAngle() const;
  double GetLength() const;
  double GetChordLength() const;
  double GetSagitta() const;
  double GetSegmentArea() const;
  double GetBulge() const;
  double GetStartTangent() const;
  double GetEndTangent() const;
  /// The start direction counts as inside, the end direction as outside.
  bool ContainsDirection(const CGePoint& p) const;
  bool IsPointOn(const CGePoint& p, double tolerance) const;
  double LengthToPoint(const CGePoint& p, CGePoint* out = nullptr) const;
  void PointAtLength(double s, CGePoint* point, double* angle = nullptr, double* tangent = nullptr) const;
  /// Signed distance (positive right of travel); flag: P's direction lies in the sweep.
  double DistanceTo(const CGePoint& p, bool* inSweep = nullptr) const;
  double DistanceToPoint(const CGePoint& p, CGePoint* nearest = nullptr, double* along = nullptr) const;
  int GetTangentPoints(const CGePoint& p, CGePoint out[2]) const;
  void GetExtents(GxExtents& out) const;
  bool HitRect(const GxExtents& box, bool quick) const;

  // Transforms.
  void Rotate(const CGePoint& centre, double angle);
  void Mirror(const CGePoint& p1, const CGePoint& p2);
  void Scale(const CGePoint& base, double sx, double sy);
  void Reverse();
  void ToComplement();
  void ExtendBothEnds(double d);

  // Tessellation.
  /// n steps per full turn (16..512 powers of two, others 64). Returns the count.
  int GetPoints(CGePoint* out, int n, bool coarse) const;
  /// Widens the box (which must already hold a point) by the points GetPoints
  /// writes between its first and its last, without writing them all; returns
  /// their number.
  int GrowByInnerPoints(int n, bool coarse, GxExtents& box) const;
  int GetPointsN(CGePoint* out, int n) const;
  /// n + 1 points at equal arc-length steps for 2 ≤ n ≤ 1000, else 0.
  int Divide(int n, CGePoint* out) const;
  /// Clears the list and fills it with GetPoints (n clamped to 16..512, coarse).
  int ToPolyline(CGePolyline& list, int n) const;
};

/// Circle through three points; false for collinear points.
bool CircleThrough3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, CGePoint& centre,
                          double& radius);

struct CGeLine;
/// Points of the segment on the circle, in the segment's direction. Without `out`
/// they go to the intersection buffer.
int IntersectSegCircle(const CGeLine& seg, const CGeCircle& circle, bool unbounded, CGePoint* out = nullptr);
/// Points of two circles, always into the intersection buffer.
int IntersectCircleCircle(const CGeCircle& c1, const CGeCircle& c2);
