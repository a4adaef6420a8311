#pragma once

#include "app/cam/cam_types.h"

/// Direction of the vector (dx, dy) in [0, 2π); 0 for a zero vector.
double DirectionAngle(double dx, double dy);
/// The same with the vector's length given, as std::hypot(dx, dy) computes it: for
/// callers that have that length already.
double DirectionAngleOfLength(double dx, double dy, double len);

/// A directed straight segment of a contour.
class CSegment {
 public:
  CSegment() = default;
  CSegment(const TPoint2d& start, const TPoint2d& end);
  virtual ~CSegment() = default;

  virtual int GetKind() const { return 1; }

  /// 0 on the segment (or within 1e-6 of an end), 1 left of its line, 2 right of it,
  /// 3 on its line beyond the end, 4 on its line before the start.
  int PointPosition(const TPoint2d& p) const;
  /// Direction start→end in [0, 2π).
  double GetAngle() const;
  /// 0 no overlap (or touching at one end), 1 partial overlap, 2 this lies within the
  /// other, 3 the other lies within this, 4 the same segment in either direction.
  int Relation(const CSegment& other, double tol) const;
  double Length() const { return Distance(m_start, m_end); }

  TPoint2d m_start;
  TPoint2d m_end;
  int m_bValid = 0;
};
