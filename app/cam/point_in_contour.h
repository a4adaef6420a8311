#pragma once

#include <utility>
#include <vector>

#include "app/cam/poly_vertex.h"
#include "app/cam/edge.h"
#include "app/cam/edge_box.h"
#include "app/cam/scratch_vector.h"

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
  const CEdge& Edge(int n) const {
    // Inline: the crossing search asks for the same few edges for every pair.
    const std::size_t i = static_cast<std::size_t>(n - 1);
    if (i < m_edges->size()) {
      const CEdge& e = (*m_edges)[i];
      if (e.m_pSegment || e.m_pArc || e.m_pCircle) return e;
    }
    return BuildEdge(n);
  }
  /// TEdgeBox::Of(Edge(n)), without building a straight edge for it.
  TEdgeBox Box(int n) const;
  const DVVertexList& Contour() const { return m_contour; }

  /// What the test needs of edge n before it looks at the edge itself: the band of y
  /// and the leftmost x it can reach.
  struct TEdgeReach {
    // The band's limits with the ray's clearance taken off and added (as the test
    // takes them), and the leftmost x. A horizontal segment gets limits no ray misses.
    double yLow, yHigh, xMin;
  };

 private:
  const CEdge& BuildEdge(int n) const;

  const DVVertexList& m_contour;
  mutable TScratchVector<CEdge> m_edges;  // empty until built
  TScratchVector<TEdgeReach> m_reach;  // one per edge
  double m_yMin = 0.0;
  double m_yMax = 0.0;
  double m_xMin = 0.0;
  // Repeated vertices make the full test refuse with a warning; it must still see them.
  bool m_bRepeat = false;
  bool m_bClosed = false;
};

/// Whether a point on the circle of an arc or circle edge lies on the edge, for points
/// clear of the arc's ends (orientation tests against the ends, no angles).
/// Inline: the crossing search and the inside tests ask it hundreds of thousands of times.
inline bool ClearPointOnArc(const CEdge& edge, const TPoint2d& q) {
  if (!edge.m_pArc) return true;  // a full circle
  const CArc& arc = *edge.m_pArc;
  const TPoint2d o = arc.m_centre;
  TPoint2d s{arc.m_start.x - o.x, arc.m_start.y - o.y};
  TPoint2d e{arc.m_end.x - o.x, arc.m_end.y - o.y};
  if (arc.BulgeSign() < 0) std::swap(s, e);
  const TPoint2d v{q.x - o.x, q.y - o.y};
  const double toPoint = s.x * v.y - s.y * v.x;
  const double fromPoint = v.x * e.y - v.y * e.x;
  if (s.x * e.y - s.y * e.x >= 0) return toPoint > 0 && fromPoint > 0;
  return toPoint > 0 || fromPoint > 0;
}
