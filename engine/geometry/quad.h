#pragma once

#include <cstdint>

#include "shared/geometry/ge_point.h"

/// Maps unit coordinates (u, v) onto a convex quadrilateral and back. u runs from
/// side P0P3 (0) to side P1P2 (1), v from side P0P1 (0) to side P3P2 (1).
class GxQuad {
 public:
  static constexpr std::uint32_t kMarker = 0x2E0D7A69;  // GXMARK_QUAD

  /// The default square (0, 0), (100, 0), (100, 100), (0, 100).
  GxQuad();
  ~GxQuad() { m_marker = 0; }
  GxQuad(const GxQuad&) = default;
  GxQuad& operator=(const GxQuad&) = default;

  /// True while the object carries its marker.
  static bool IsQuad(const GxQuad* q) { return q != nullptr && q->m_marker == kMarker; }

  /// Accepts a convex quadrilateral in either turning sense (clockwise corners are
  /// stored counter-clockwise) whose sides all exceed the point tolerance. A refused
  /// call leaves the quadrilateral as it was.
  bool SetCorners(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3);
  bool SetCornersFromArray(const CGePoint pts[4]) { return SetCorners(pts[0], pts[1], pts[2], pts[3]); }
  void UVtoXY(double u, double v, double& x, double& y) const;
  /// False (outputs untouched) for a configuration the inverse cannot solve.
  bool XYtoUV(double x, double y, double& u, double& v) const;
  /// Inside or on a side.
  bool Contains(double x, double y) const;

  const CGePoint& Corner(int i) const { return m_p[i]; }
  bool FirstParallel() const { return m_parallel01; }
  bool SecondParallel() const { return m_parallel03; }

 private:
  struct Side {
    double length = 0.0;
    double direction = 0.0;
  };
  CGePoint SideVector(const Side& s) const;

  std::uint32_t m_marker = kMarker;
  CGePoint m_p[4];
  Side m_s03, m_s12, m_s01, m_s32;
  bool m_parallel01 = false;  // P0P1 ∥ P3P2
  bool m_parallel03 = false;  // P0P3 ∥ P1P2
};
