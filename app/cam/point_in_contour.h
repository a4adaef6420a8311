#pragma once

#include <vector>

#include "app/cam/poly_vertex.h"
#include "app/cam/edge.h"
#include "app/cam/edge_box.h"

/// A closed contour made ready for many inside tests (a union tests every stretch of
/// one contour against the other): its edges built once, and the band of y and the
/// leftmost x that any edge can reach, so that a point whose ray misses every edge is
/// answered without looking at them.
class CInsideTester {
 public:
  explicit CInsideTester(const DVVertexList& contour);

  /// As DVDrill::IsPointInContour on the contour.
  int Test(const TPoint2d& p, int& onBoundary, double tolerance) const;
  /// Edge n, from vertex n to vertex n + 1, built when first asked for.
  const CEdge& Edge(int n) const;
  /// TEdgeBox::Of(Edge(n)), without building a straight edge for it.
  TEdgeBox Box(int n) const;
  const DVVertexList& Contour() const { return m_contour; }

 private:
  const DVVertexList& m_contour;
  mutable std::vector<CEdge> m_edges;  // empty until built
  double m_yMin = 0.0;
  double m_yMax = 0.0;
  double m_xMin = 0.0;
  // Repeated vertices make the full test refuse with a warning; it must still see them.
  bool m_bRepeat = false;
  bool m_bClosed = false;
};

/// Whether a point on the circle of an arc or circle edge lies on the edge, for points
/// clear of the arc's ends (orientation tests against the ends, no angles).
bool ClearPointOnArc(const CEdge& edge, const TPoint2d& q);
