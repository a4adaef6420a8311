#pragma once

#include "app/cam/cam_types.h"

/// Common interface of arcs (CArc) and full circles (CCircle).
class CCircArc {
 public:
  virtual ~CCircArc() = default;

  /// 0 on the curve (or within 1e-6 of an end), 1 or 2 off its circle (the side and
  /// the turning sense decide which), 5 on the circle outside the arc.
  virtual int PointPosition(const TPoint2d& p, double tol) const = 0;
  /// Overlap with another arc or circle: 0 none, 1 partial, 2 the other covers this,
  /// 3 this covers the other, 4 the same points.
  virtual int Relation(const CCircArc& other, double tol) const = 0;
  virtual TPoint2d GetCentre() const = 0;
  virtual double GetRadius() const = 0;
  /// Swept angle, a magnitude (2π for a full circle).
  virtual double GetSweep() const = 0;
  /// 1 clockwise, 2 counter-clockwise.
  virtual int GetSense() const = 0;

  TPoint2d m_start;
  TPoint2d m_end;
};
