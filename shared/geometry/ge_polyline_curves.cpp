// Vertex lists from arcs, circles, ellipses and boxes, and the box tests against
// vertex lists.
#include <algorithm>

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_ellipse.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/unit_circle.h"

// Samples arcs, circles and ellipses into closed or open vertex lists, and tests boxes against
// such lists. The converters clamp the requested count, sample into a stack array, then clear the
// list and refill it through AddVertex. That call suppresses repeated points, so the returned
// count can exceed the list's own.
int CGeArc::ToPolyline(CGePolyline& list, int n) const {
  n = std::clamp(n, 16, 512);
  CGePoint pts[kMaxCurvePoints];
  int count = GetPoints(pts, n, true);
  list.Clear();
  if (count <= 1) return count;
  for (int i = 0; i < count; ++i) list.AddVertex(pts[i]);
  if (count > 2) list.SetClosed(sector != 0);
  return count;
}

int CGeCircle::ToPolyline(CGePolyline& list, int n, double startAngle, bool clockwise) const {
  n = std::clamp(n, 8, 512);
  CGePoint pts[kMaxCurvePoints];
  GetPoints(pts, n, startAngle, clockwise);
  list.Clear();
  for (int i = 0; i < n; ++i) list.AddVertex(pts[i]);
  if (n > 2) list.SetClosed(true);
  return n;
}

int CGeEllipse::ToPolyline(CGePolyline& list, int n) const {
  n = std::clamp(n, 16, 512);
  CGePoint pts[kMaxCurvePoints];
  int count = GetPoints(pts, n);
  list.Clear();
  // The list is already cleared, so a degenerate curve leaves it empty.
  if (count <= 1) return count;
  for (int i = 0; i < count; ++i) list.AddVertex(pts[i]);
  if (count > 2) list.SetClosed(IsClosed());
  return count;
}

bool CGeEllipse::ContainsPoint(const CGePoint& p) const {
  CGePoint pts[kMaxCurvePoints];
  int count = GetPoints(pts, 64);
  // Tests a polygon of chords, not the exact curve; a boundary result of 2 counts as outside.
  return PointInPolygon(pts, count, p) == 1;
}

bool GxExtents::HitArc(const CGeArc& arc) const { return arc.HitRect(*this, true); }

bool GxExtents::HitPolyline(const CGePolyline& list, CGeVertex** a, CGeVertex** b) const {
  if (list.Count() < 2) return false;
  for (CGeVertex* v = list.First(); v->NextVertex() != nullptr; v = v->NextVertex()) {
    CGeVertex* w = v->NextVertex();
    if (!HitSegment(CGeLine(v->Point(), w->Point()))) continue;
    if (a != nullptr && b != nullptr) {
      *a = nullptr;
      *b = nullptr;
    }
    // Only a segment with neither end strictly inside is reported: for a box 0..10, (-5,5)-(15,5)
    // sets a and b, while (5,5)-(15,5) leaves both null.
    auto strictlyInside = [this](const CGeVertex* p) {
      return xMin < p->x && p->x < xMax && yMin < p->y && p->y < yMax;
    };
    if (strictlyInside(v) || strictlyInside(w)) return true;
    if (a != nullptr) *a = v;
    if (b != nullptr) *b = w;
    return true;
  }
  // A hit on the closing edge leaves a and b unwritten, so callers should preset them.
  return list.IsClosed() && HitSegment(CGeLine(list.Last()->Point(), list.First()->Point()));
}

void GxExtents::ToPolyline(CGePolyline& list) const {
  list.Clear();
  // Corner order is clockwise with y up, which GetArea counts as positive.
  list.AddVertexXY(xMin, yMin);
  list.AddVertexXY(xMin, yMax);
  list.AddVertexXY(xMax, yMax);
  list.AddVertexXY(xMax, yMin);
  list.SetClosed(true);
}
