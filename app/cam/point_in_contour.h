#pragma once

#include <vector>

#include "app/cam/contour_array.h"
#include "app/cam/edge.h"

/// A closed contour made ready for many inside tests (the pieces of a union are all
/// tested against the same contour): its edges built once, and the band of y and the
/// leftmost x that any edge can reach, so that a point whose ray misses every edge is
/// answered without looking at them.
class CInsideTester {
 public:
  explicit CInsideTester(const CContourArray& contour);

  /// As DVDrill::IsPointInContour on the contour.
  int Test(const TPoint2d& p, int& onBoundary, double tolerance) const;
  /// Edge n, from vertex n to vertex n + 1.
  const CEdge& Edge(int n) const { return m_edges[static_cast<std::size_t>(n - 1)]; }
  const CContourArray& Contour() const { return m_contour; }

 private:
  const CContourArray& m_contour;
  std::vector<CEdge> m_edges;
  double m_yMin = 0.0;
  double m_yMax = 0.0;
  double m_xMin = 0.0;
  // Repeated vertices make the full test refuse with a warning; it must still see them.
  bool m_bRepeat = false;
};

/// As DVDrill::IsPointInContour on a contour held by value.
int IsPointInContour(const CContourArray& contour, const TPoint2d& p, int& onBoundary, double tolerance);
