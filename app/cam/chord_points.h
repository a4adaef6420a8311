#pragma once
// A vertex list's points with every arc followed through chords: what the polygon
// library, which knows only straight edges, is given of a contour.

#include <algorithm>
#include <cmath>

#include "app/cam/cam_types.h"
#include "app/cam/edge.h"
#include "app/cam/poly_vertex.h"

/// Calls put(point) for each point of the list in order, arcs replaced by chords
/// that stay within `tolerance` of the arc (at most 720 a turn). Stops at the first
/// put that returns false and returns false; true when every point was taken.
template <class Put>
bool ForEachChordPoint(const DVVertexList& list, double tolerance, Put&& put) {
  for (int i = 1; i <= list.Length(); ++i) {
    const DVPolyVertex& v = list.Value(i);
    if (i > 1 && v.IsArc()) {
      const TPoint2d a = list.Point(i - 1);
      const CEdge e = CEdge::FromVertexArc(a, v.pt, v.arc);
      const CCircArc* arc = e.Circular();
      if (arc && arc->GetRadius() > 0 && std::isfinite(arc->GetRadius()) && std::isfinite(arc->GetSweep())) {
        const double r = arc->GetRadius();
        const double sweep = arc->GetSweep();
        double step = r > tolerance ? 2 * std::acos(1 - tolerance / r) : kPi / 2;
        step = std::max(step, kTwoPi / 720);
        const int chords = std::max(1, static_cast<int>(std::ceil(sweep / step)));
        const TPoint2d c = arc->GetCentre();
        const double a0 = std::atan2(a.y - c.y, a.x - c.x);
        const double turn = (v.arc.nSense == SENSE_CW ? -sweep : sweep) / chords;
        for (int k = 1; k < chords; ++k)
          if (!put(TPoint2d{c.x + r * std::cos(a0 + turn * k), c.y + r * std::sin(a0 + turn * k)})) return false;
      }
    }
    if (!put(v.pt)) return false;
  }
  return true;
}
