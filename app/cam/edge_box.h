#pragma once

#include "app/cam/edge.h"

/// A box that holds the whole edge (an arc's whole circle), to skip edge pairs that
/// cannot meet before intersecting them.
struct TEdgeBox {
  double minX, minY, maxX, maxY;

  static TEdgeBox Of(const CEdge& e) {
    if (const CCircArc* c = e.Circular()) {
      const TPoint2d o = c->GetCentre();
      const double r = c->GetRadius();
      return {o.x - r, o.y - r, o.x + r, o.y + r};
    }
    const TPoint2d a = e.StartPoint();
    const TPoint2d b = e.EndPoint();
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  bool Overlaps(const TEdgeBox& o, double margin) const {
    return minX <= o.maxX + margin && o.minX <= maxX + margin && minY <= o.maxY + margin && o.minY <= maxY + margin;
  }
};
