#pragma once

#include "shared/geometry/ge_point.h"

struct GxExtents;
class CGePolyline;

/// Ellipse or elliptical arc. Start and sweep are polar angles measured from the
/// first axis; sweep 0 is the full ellipse.
struct CGeEllipse {
  double a = 0.0;  // radius along the first axis
  double b = 0.0;  // radius along the second axis
  double rotation = 0.0;
  double start = 0.0;
  double sweep = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  unsigned char sector = 0;
  unsigned char radiusOrder = 0;  // when set, the setters keep a ≥ b

  /// Geometry record: centre, a, b, rotation, start, sweep, sector.
  struct Geom {
    double cx, cy, a, b, rotation, start, sweep;
    unsigned char sector;
  };

  CGePoint Centre() const { return {cx, cy}; }
  /// Polar radius at polar angle θ from the first axis.
  double PolarRadius(double theta) const;

  bool Set(const CGePoint& centre, double ra, double rb, double rot, double st, double sw);
  /// Drops whole turns; a sweep under 1e-4 or of a whole turn makes the full
  /// ellipse. False, and nothing changed, for a sweep that is not finite.
  bool SetSweep(double s);
  void SetStartAngle(double angle);
  void SetRotation(double angle);
  bool SetRadii(double ra, double rb);
  bool SetMajorRadius(double r);
  bool SetMinorRadius(double r);
  bool SetRatio(double q);
  void SetGeom(const Geom& g);
  void GetGeom(Geom& g) const;
  CGePoint& GetPointAtAngle(double theta, CGePoint& out) const;
  CGePoint GetPointAtAngle(double theta) const;
  double GetEndAngle() const;
  void GetAxisPoints(CGePoint out[4]) const;
  bool IsClosed() const { return sweep == 0.0 || sector != 0; }
  bool IsDirectionInArc(const CGePoint& p) const;
  double GetArcLengthTo(const CGePoint& p) const;
  void ExtendEnds(double length);
  double GetArea() const;
  double GetLength() const;
  /// Table points for n per turn (16..512, others 64), plus the centre for a sector.
  int GetPoints(CGePoint* out, int n) const;
  void GetExtents(GxExtents& out) const;
  bool CrossesRect(const GxExtents& box) const;
  void Move(double dx, double dy);
  void Rotate(const CGePoint& p, double angle);
  void Scale(const CGePoint& p, double sx, double sy);
  /// Reflects about the line through p1 and p2; returns the new rotation.
  double Mirror(const CGePoint& p1, const CGePoint& p2);

  int ToPolyline(CGePolyline& list, int n) const;
  bool ContainsPoint(const CGePoint& p) const;
};

/// Parametric angle in [0, 2π) of the point at polar angle θ for ratio q = b/a.
double EllipseParamAngle(double theta, double q);
