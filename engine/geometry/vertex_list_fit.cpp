/*
 * Turns the vertices of a source list into a fitted curve in a target list, with FitList choosing
 * the method by fit type. The fits first let a two-vertex source through as a copy, and most also
 * copy when the step count is below 2; only then do they compute points from each vertex and its
 * neighbours. The return value tells whether a fit was made, not whether the target has content: a
 * plain copy gives false. Source and target must be different lists, since the target is cleared
 * before the source is read.
 */
#include "engine/geometry/vertex_list_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/geometry/polyline_fit.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_polyline.h"

namespace {

// Room for CGeArc::GetPoints at 512 segments per circle.
constexpr int kArcRoom = 520;

CGePoint Halfway(const CGePoint& a, const CGePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The list's vertices in order, for neighbour lookups by index.
std::vector<const CGeVertex*> Vertices(const CGePolyline& list) {
  // The pointers refer to the list's own vertices and hold only as long as the list keeps them.
  std::vector<const CGeVertex*> out;
  for (const CGeVertex* v = list.First(); v; v = v->NextVertex()) out.push_back(v);
  return out;
}

// Null marks a missing neighbour at the end of an open list.
struct Neighbours {
  const CGeVertex* prev;
  const CGeVertex* next;
};

// Requires i < v.size(). In a closed list of three, vertex 0 has vertex 2 before it and vertex 2
// has vertex 0 after it; a single closed vertex is its own neighbour.
Neighbours Around(const std::vector<const CGeVertex*>& v, std::size_t i, bool closed) {
  const std::size_t n = v.size();
  const CGeVertex* p = i > 0 ? v[i - 1] : (closed ? v[n - 1] : nullptr);
  const CGeVertex* q = i + 1 < n ? v[i + 1] : (closed ? v[0] : nullptr);
  return {p, q};
}

// Rule shared by every fit: a two-vertex source is copied unchanged.
bool CopyTwo(const CGePolyline& source, CGePolyline& target) {
  // Cleared even when the source does not have two vertices, so the fits can append straight away
  // after a false result.
  target.Clear();
  if (source.Count() != 2) return false;
  for (const CGeVertex* v = source.First(); v; v = v->NextVertex()) target.AppendVertexCopy(*v);
  target.SetClosed(source.IsClosed());
  return true;
}

// A two-point list, or a step count that leaves nothing to fit: the target is a
// plain copy of the source.
bool CopyUnfitted(const CGePolyline& source, CGePolyline& target, int n) {
  if (CopyTwo(source, target)) return true;
  if (n > 1) return false;
  target.CopyFrom(source);
  return true;
}

void AddQuadPiece(CGePolyline& target, const CGePoint& s, const CGePoint& v, const CGePoint& e, int n) {
  target.AddVertex(s);
  // The end point is left out because the next piece or corner vertex supplies it. With n = 4 the
  // parameters are 0.25, 0.5 and 0.75; the cast prevents integer division, which would make them
  // 0.
  for (int i = 1; i < n; ++i) target.AddVertex(QuadBezierAt(s, v, e, static_cast<double>(i) / n));
}

// The quadratic fits: a vertex with neighbours on both sides becomes a parabola
// from the middle of its incoming segment to the middle of its outgoing one; a
// corner vertex stays a plain point, and a piece reaches a corner neighbour itself
// instead of the middle. From 100 steps on only the corners are kept.
template <typename IsCorner>
void AddQuadPieces(const std::vector<const CGeVertex*>& v, CGePolyline& target, bool closed, int n,
                   IsCorner isCorner) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Neighbours nb = Around(v, i, closed);
    const CGePoint p = v[i]->Point();
    if (!nb.prev) {
      target.AddVertex(p);
      // A lone vertex of an open list is written twice, so the target still gets two points.
      if (!nb.next) target.AddVertex(p);
      continue;
    }
    if (!nb.next || isCorner(v[i])) {
      target.AddVertex(p);
      continue;
    }
    // Neighbouring pieces meet at the shared middle, which keeps the curve continuous. In a closed
    // list with (0, 0), (10, 0), (10, 10) in a row, the piece at (10, 0) runs from (5, 0) to (10,
    // 5).
    const CGePoint s = isCorner(nb.prev) ? nb.prev->Point() : Halfway(nb.prev->Point(), p);
    const CGePoint e = isCorner(nb.next) ? nb.next->Point() : Halfway(p, nb.next->Point());
    if (n < 100) AddQuadPiece(target, s, p, e, n);
  }
}

}  // namespace

bool FitListBulge(const CGePolyline& source, CGePolyline& target, bool closed, int n) {
  if (CopyTwo(source, target)) return false;
  const std::vector<const CGeVertex*> v = Vertices(source);
  // The upper limit keeps the arc points within kArcRoom, and the lower one means small step
  // counts need no separate copy rule.
  const int perCircle = std::clamp(n, 16, 512);
  CGePoint pts[kArcRoom];
  for (std::size_t i = 0; i < v.size(); ++i) {
    target.AddVertex(v[i]->Point());
    const CGeVertex* next = Around(v, i, closed).next;
    if (!next || v[i]->bulge == 0.0) continue;
    CGeArc arc;
    // A segment that yields no arc stays straight, since its two vertices are added anyway.
    if (!arc.SetByBulge(v[i]->Point(), v[i]->bulge, next->Point())) continue;
    const int got = arc.GetPoints(pts, perCircle, true);
    // The first and last arc points are the vertices themselves, which the outer loop adds. With 5
    // points only 1 to 3 are taken.
    for (int k = 1; k + 1 < got; ++k) target.AddVertex(pts[k]);
  }
  return true;
}

bool FitListQuad(const CGePolyline& source, CGePolyline& target, bool closed, int n) {
  if (CopyUnfitted(source, target, n)) return false;
  const std::vector<const CGeVertex*> v = Vertices(source);
  // Only the ends of an open list are corners.
  AddQuadPieces(v, target, closed, n,
                [&](const CGeVertex* x) { return !closed && (x == v.front() || x == v.back()); });
  return true;
}

bool FitListCubic(const CGePolyline& source, CGePolyline& target, bool closed, int n) {
  if (CopyUnfitted(source, target, n)) return false;
  const std::vector<const CGeVertex*> v = Vertices(source);
  std::vector<CGePoint> span(static_cast<std::size_t>(std::max(n, 1)));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Neighbours nb = Around(v, i, closed);
    const CGePoint p = v[i]->Point();
    if (!nb.next) {
      target.AddVertex(p);
      break;
    }
    const std::size_t ni = (i + 1) % v.size();
    const CGeVertex* nn = Around(v, ni, closed).next;
    // At the ends of an open list the missing outer control point is replaced by the end vertex
    // itself.
    const CGePoint p0 = nb.prev ? nb.prev->Point() : p;
    const CGePoint p2 = nb.next->Point();
    const CGePoint p3 = nn ? nn->Point() : p2;
    if (!closed && i == 0) target.AddVertex(p);
    if (n <= 119) {
      std::size_t at = 0;
      CubicBSplineSpan(p0, p, p2, p3, n, span.data(), at);
      for (std::size_t k = 0; k < at; ++k) target.AddVertex(span[k]);
    }
  }
  return true;
}

bool FitListBezier(const CGePolyline& source, CGePolyline& target, bool closed, int n) {
  if (CopyUnfitted(source, target, n)) return false;
  const std::vector<const CGeVertex*> v = Vertices(source);
  // Needed before front() and v[i], which are undefined on an empty vector.
  if (v.empty()) return true;
  // Here the bulge field carries the weight of a control point, and 0 means the neutral weight 1.
  auto weight = [](const CGeVertex* x) { return x->bulge == 0.0 ? 1.0 : x->bulge; };
  const CGeVertex* first = v.front();
  std::size_t i = 0;
  for (;;) {
    const CGeVertex* v0 = v[i];
    const CGeVertex* v1 = i + 1 < v.size() ? v[i + 1] : nullptr;
    const CGeVertex* v2 = i + 2 < v.size() ? v[i + 2] : nullptr;
    const CGeVertex* v3 = i + 3 < v.size() ? v[i + 3] : nullptr;
    if (!v1) {
      target.AddVertex(v0->Point());
      if (closed) target.AddVertex(first->Point());
      return true;
    }
    if (!v2) {
      target.AddVertex(v0->Point());
      if (closed) QuadBezierToPolyline(v0->Point(), v1->Point(), first->Point(), n, target);
      else target.AddVertex(v1->Point());
      return true;
    }
    if (!v3) {
      if (closed) {
        RationalBezierToPolyline(v0->Point(), weight(v0), v1->Point(), weight(v1), v2->Point(), weight(v2),
                                 first->Point(), weight(first), n, target);
      } else {
        target.AddVertex(v0->Point());
        QuadBezierToPolyline(v0->Point(), v1->Point(), v2->Point(), n, target);
        target.AddVertex(v2->Point());
      }
      return true;
    }
    RationalBezierToPolyline(v0->Point(), weight(v0), v1->Point(), weight(v1), v2->Point(), weight(v2), v3->Point(),
                             weight(v3), n, target);
    // The last point of one cubic is the first of the next, hence a step of 3, not 4. Seven
    // vertices give pieces 0-3 and 3-6 and then end at the lone vertex 6; six leave 3, 4 and 5 for
    // a shorter closing piece.
    i += 3;
  }
}

bool FitListSpline(const CGePolyline& source, CGePolyline& target, int n) {
  if (CopyUnfitted(source, target, n)) return false;
  CGePolyline gathered;
  // Only positions are carried over, so bulges and flags have no effect on the spline.
  for (const CGeVertex* v = source.First(); v; v = v->NextVertex()) gathered.AddVertex(v->Point());
  std::vector<CGePoint> q(gathered.Count());
  gathered.GetPoints(q.data(), q.size());
  CGePolyline curve;
  NaturalSplineToPolyline(q.data(), q.size(), curve, n);
  for (const CGeVertex* v = curve.First(); v; v = v->NextVertex()) target.AddVertex(v->Point());
  return true;
}

bool FitListRound(const CGePolyline& source, CGePolyline& target, bool closed, int n) {
  if (CopyTwo(source, target)) return false;
  const std::vector<const CGeVertex*> v = Vertices(source);
  CGePoint pts[kArcRoom];
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Neighbours nb = Around(v, i, closed);
    const CGePoint p = v[i]->Point();
    CGePoint t1, t2;
    double b = 0.0;
    // The neighbour tests come first because the call dereferences both; the ends of an open list
    // stay plain points.
    if (!nb.prev || !nb.next ||
        !CGePoint::GetRoundCorner(nb.prev->Point(), p, nb.next->Point(), v[i]->bulge, t1, t2, &b)) {
      target.AddVertex(p);
      continue;
    }
    // At 15 steps or fewer the corner is simply cut off by a straight line between the tangent
    // points.
    if (n <= 15) {
      target.AddVertex(t1);
      target.AddVertex(t2);
      continue;
    }
    const double chord = t1.DistanceTo(t2);
    CGePoint apex;
    // A bulge is the arc's height divided by half its chord, so the apex lies chord / 2 * b from
    // the middle of the chord, at right angles to it. A chord of 10 with b = 0.4142, a quarter
    // circle, gives about 2.07.
    Halfway(t1, t2).GetPolarPoint(apex, t1.AngleTo(t2) - M_PI / 2, chord / 2 * b);
    CGeArc arc;
    // A zero chord or an almost flat arc does not define a usable circle, so the corner vertex is
    // kept instead.
    if (chord <= 0.0 || std::fabs(b) <= 1e-4 || !arc.SetBy3Points(t1, apex, t2)) {
      target.AddVertex(p);
      continue;
    }
    const int got = arc.GetPoints(pts, std::min(n, 512), true);
    // Unlike in FitListBulge the end points are included, because t1 and t2 are not source
    // vertices and nothing else adds them.
    for (int k = 0; k < got; ++k) target.AddVertex(pts[k]);
  }
  return true;
}

bool FitListLinQuad(CGePolyline& source, CGePolyline& target, bool closed, int n) {
  if (CopyUnfitted(source, target, n)) return false;
  if (!closed && source.First()) {
    // This changes the source: its end vertices stay marked as corners after the call, and their
    // earlier flags are overwritten. Sources that were merely copied above are not touched.
    source.First()->flags = 1;
    source.Last()->flags = 1;
  }
  const std::vector<const CGeVertex*> v = Vertices(source);
  AddQuadPieces(v, target, closed, n, [](const CGeVertex* x) { return x->flags != 0; });
  return true;
}

bool FitList(int fitType, CGePolyline& source, CGePolyline& target, bool closed, int n) {
  switch (fitType) {
    case kFitBulge: return FitListBulge(source, target, closed, n);
    case kFitQuad: return FitListQuad(source, target, closed, n);
    case kFitCubic: return FitListCubic(source, target, closed, n);
    case kFitBezier: return FitListBezier(source, target, closed, n);
    case kFitSpline: return FitListSpline(source, target, n);
    case kFitRound: return FitListRound(source, target, closed, n);
    case kFitLinQuad: return FitListLinQuad(source, target, closed, n);
    // An unknown type leaves the target as it was, not cleared.
    default: return false;
  }
}
