#pragma once

#include <optional>

#include "app/cam/arc.h"
#include "app/cam/circle.h"
#include "app/cam/segment.h"

/// One contour edge: exactly one of a segment, an arc or a full circle.
class CEdge {
 public:
  // Provided, not defaulted: value-initialising a table of edges would otherwise zero
  // every shape's storage before the shapes are built.
  CEdge() {}  // NOLINT(modernize-use-equals-default)
  /// As FromVertexArc.
  CEdge(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData);
  CEdge(CEdge&&) noexcept = default;
  CEdge& operator=(CEdge&&) noexcept = default;

  /// Sense 0 a segment; otherwise a circle when the ends coincide within 5e-4, else an arc.
  static CEdge FromVertexArc(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData);
  /// Becomes the edge FromVertexArc gives, built in place (no temporary to move).
  void Build(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData);
  /// |bulge| <= 1e-6 a segment, else an arc set up from the bulge.
  static CEdge FromBulge(const TPoint2d& start, const TPoint2d& end, double bulge);

  /// A segment always counts; an arc or a circle only when valid.
  bool IsValid() const {
    if (m_pSegment) return true;
    if (m_pArc) return m_pArc->m_bValid != 0;
    if (m_pCircle) return m_pCircle->m_bValid != 0;
    return false;
  }
  bool IsSegment() const { return m_pSegment.has_value(); }
  /// The arc or the circle, null for a segment.
  const CCircArc* Circular() const {
    if (m_pArc) return &*m_pArc;
    return m_pCircle ? &*m_pCircle : nullptr;
  }
  TPoint2d StartPoint() const;
  TPoint2d EndPoint() const;
  /// Segment length, arc radius × sweep, circle 2π × radius.
  double Length() const;
  /// Halfway along a segment or an arc; opposite the start on a circle.
  TPoint2d GetMidPoint() const;
  /// Direction of travel at the start or the end (segment direction, arc tangent, 0 on a circle).
  double DirectionAt(bool atStart) const;

  // Held in place rather than on the heap: the unions build edges by the hundred
  // thousand, and the allocation cost more than the shape. The names are those of the
  // owning pointers they replace; they test and dereference the same way.
  std::optional<CSegment> m_pSegment;
  std::optional<CArc> m_pArc;
  std::optional<CCircle> m_pCircle;
};

/// Corners of a rectangular aperture moved from A to B that bound the swept area.
struct TSweptCorners {
  TPoint2d startLeft, startRight, endLeft, endRight;
  TPoint2d back;   // oblique segments only
  TPoint2d front;  // oblique segments only
  int oblique = 0;
};

/// Half sizes w (x) and h (y), segment A→B; left and right seen along the travel. Returns 1.
int SweptRectCorners(double w, double h, const TPoint2d& a, const TPoint2d& b, TSweptCorners& out);
