// The inside test: a ray from the point towards negative x, crossings counted with the
// rules for rays through vertices, along horizontal edges and touching arcs.
#include "app/cam/point_in_contour.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/cam/drill.h"
#include "app/cam/inter_curve.h"
#include "app/shell/core/logger.h"

namespace {

constexpr double kRayEnd = -1000000.0;

// Direction of travel of an arc edge at one end; 0 for a full circle.
double ArcDirection(const CEdge& edge, bool atStart) { return edge.m_pArc ? edge.m_pArc->GetTangentAngle(atStart ? 1 : 0) : 0.0; }

bool NearAxisDirection(double dir, double tol) { return std::fabs(dir) <= tol || std::fabs(dir - kPi) <= tol; }

// Clearance beyond which an edge cannot meet the ray: far above the intersection
// tolerance, so no crossing or touch the full test would find is skipped.
constexpr double kRayClearance = 1e-4;

// Squared distances: the test only compares them with tolerances, and hypot is slow.
double RaySquaredDistance(const TPoint2d& a, const TPoint2d& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
bool RayNear(const TPoint2d& a, const TPoint2d& b, double tol) { return RaySquaredDistance(a, b) <= tol * tol; }

DVPolyVertex RayVertex(const DVVertexList& list, int n) { return list.Value(n); }

// The band of y and the leftmost x that the edge from a to b can reach (an arc when vb
// is an arc vertex: its whole circle).
template <class Vertex>
void RayReach(const TPoint2d& a, const Vertex& vb, double& yMin, double& yMax, double& xMin) {
  if (vb.IsArc()) {
    const double dx = a.x - vb.arc.fCx, dy = a.y - vb.arc.fCy;
    const double r = std::sqrt(dx * dx + dy * dy);
    yMin = vb.arc.fCy - r;
    yMax = vb.arc.fCy + r;
    xMin = vb.arc.fCx - r;
  } else {
    yMin = std::min(a.y, vb.pt.y);
    yMax = std::max(a.y, vb.pt.y);
    xMin = std::min(a.x, vb.pt.x);
  }
}

// True when the edge from a to b stays clear of the ray from p towards negative x:
// above or below the ray's line, or wholly to the right of p. Most edges of a contour
// are, and the full intersection test costs far more than this.
template <class Vertex>
bool EdgeMissesRay(const TPoint2d& a, const Vertex& vb, const TPoint2d& p) {
  double yMin, yMax, xMin;
  RayReach(a, vb, yMin, yMax, xMin);
  return p.y < yMin - kRayClearance || p.y > yMax + kRayClearance || xMin > p.x + kRayClearance;
}

// True when a ray from p to shortEnd meets the arc or circle edge in two points that
// every decision of the test takes with room to spare: clear of each other (no touch),
// of p, of the ray's end and of the arc's ends (by distance and by the angular
// tolerance of the arc's position test). Only then does the short ray, whose arc
// crossings the double-precision pass settles, decide exactly as the long one, whose
// crossings need the multi-precision pass.
// `xs` gets the two points' x (the circle's crossings of the ray's line).
bool ShortRayIsClear(const CEdge& edge, const TPoint2d& p, double tol, double shortEnd, double xs[2]) {
  const CCircArc* c = edge.Circular();
  if (!c) return false;
  const TPoint2d o = c->GetCentre();
  const double r = c->GetRadius();
  const double dy = p.y - o.y;
  const double d = r * r - dy * dy;
  if (!(d > 1e-5) || !(r - std::fabs(dy) > 1e-5)) return false;
  const double h = std::sqrt(d);
  const double margin = std::max({2 * tol, kRayClearance, 2e-6 * r});
  xs[0] = o.x - h;
  xs[1] = o.x + h;
  for (int i = 0; i < 2; ++i) {
    const double x = xs[i];
    const TPoint2d q{x, p.y};
    if (std::fabs(x - p.x) <= margin || x - shortEnd <= margin) return false;
    if (RayNear(q, c->m_start, margin) || RayNear(q, c->m_end, margin)) return false;
  }
  return true;
}

}  // namespace

namespace {

// Crossings of the ray from p towards negative x with an arc edge for which
// ShortRayIsClear holds (xs the points' x it found): the points of its circle on the
// ray's line left of p that lie on the arc. Every point is clear of p, of the arc's
// ends and of the other point, so this counts what intersecting the edge with the
// short ray counts.
int ClearArcCrossings(const CEdge& edge, const TPoint2d& p, const double xs[2]) {
  int count = 0;
  for (int i = 0; i < 2; ++i) {
    if (xs[i] < p.x && ClearPointOnArc(edge, {xs[i], p.y})) ++count;
  }
  return count;
}

// Where the long ray passes within 1e-5 of touching an arc's circle, the short ray is
// not clear and the long ray's crossings need the multi-precision pass, which takes
// the circle as touched at one point when r² - dy² (dy from the centre to the ray's
// line) is within 1e-6 of zero, and as crossed at two points when it is above. Away
// from those thresholds, from p and from the arc's ends (and from the start by the
// distance that counts a touch there), the pass's points are known and so is what the
// test counts: `inner` the points on the ray and the arc, `counted` the crossings.
// False when the case is not that clear.
bool NearTangentArcCrossings(const CEdge& edge, const TPoint2d& a, const TPoint2d& b, const TPoint2d& p, double tol,
                             int& inner, int& counted) {
  const CCircArc* c = edge.Circular();
  if (!c) return false;
  const TPoint2d o = c->GetCentre();
  const double r = c->GetRadius();
  const double dy = p.y - o.y;
  const double d = r * r - dy * dy;
  const double margin = std::max({2 * tol, kRayClearance, 2e-6 * r});
  auto clear = [&](const TPoint2d& q) {
    return std::fabs(q.x - p.x) > margin && !RayNear(q, a, margin) && !RayNear(q, b, margin) &&
           !RayNear(q, c->m_start, margin) && !RayNear(q, c->m_end, margin);
  };
  inner = counted = 0;
  if (d > 2e-6) {
    const double h = std::sqrt(d);
    for (const double x : {o.x - h, o.x + h}) {
      const TPoint2d q{x, p.y};
      if (!clear(q)) return false;
      if (x < p.x && ClearPointOnArc(edge, q)) ++inner;
    }
    counted = inner;
    return true;
  }
  if (std::fabs(d) < 5e-7) {
    // One touching point, straight below or above the centre; on the circle within
    // the pass's 1e-5 and clear of the start by the distance that would count it. A
    // line more than 1e-6 outside the circle has no point in the double-precision
    // pass, so the multi-precision pass never runs: kept for the full test.
    const TPoint2d q{o.x, p.y};
    if (!(std::fabs(r - std::fabs(dy)) < 5e-6) || !(std::fabs(dy) < r + 5e-7) || !clear(q) ||
        RayNear(q, a, kVertexSnap + margin)) {
      return false;
    }
    inner = (q.x < p.x && ClearPointOnArc(edge, q)) ? 1 : 0;
    return true;  // a touch is no crossing
  }
  return false;
}

// The points where the ray from p to x = rayEnd meets the edge (the count; 0 when the
// intersection fails), and in `allPoints` the points of the curves before they are
// cut to both pieces. Kept out of line with the ray it builds: most tests never get
// here, and a ray held in the test itself cost every test its set-up.
[[gnu::noinline]] int RayMeetsEdge(const TPoint2d& p, double rayEnd, const CEdge& edge, TPoint2d x[2],
                                   int& allPoints) {
  const CEdge ray = CEdge::FromBulge(p, {rayEnd, p.y}, 0);
  CInterCurve ic;
  ic.Perform(ray, edge, 0, 1e-6);
  x[0] = ic.myInnerPoints[0].Point();
  x[1] = ic.myInnerPoints[1].Point();
  allPoints = ic.myNbPoints;
  return ic.myIsDone ? ic.myNbInnerPoints : 0;
}

// The whole test on any vertex list; edgeAt(n) gives edge n (vertex n to n + 1). The
// ray runs to x = -1e6; with shortEnd above that, arcs it clearly crosses are
// intersected with a ray that ends at shortEnd instead, which is far cheaper. With
// `reach` (a list without repeated vertices), the edges the ray misses are passed over
// by their reach alone, as the edge-by-edge steps below would decide.
template <class List, class EdgeAt>
int RayInsideTest(const List& list, const TPoint2d& p, int& onBoundary, double tol, const EdgeAt& edgeAt,
                  double shortEnd = kRayEnd, bool knownClosed = false,
                  const CInsideTester::TEdgeReach* reach = nullptr) {
  const double rayEnd = kRayEnd;
  onBoundary = 0;
  const int count = list.Length();
  if (!knownClosed && (count < 2 || !IsSamePoint(RayVertex(list, 1).pt, RayVertex(list, count).pt))) return 0;
  if (count == 2) {
    const auto& v2 = RayVertex(list, 2);
    if (!v2.IsArc()) return 0;
    const double r = Distance(RayVertex(list, 1).pt, v2.arc.Centre());
    const double d = Distance(p, v2.arc.Centre());
    onBoundary = std::fabs(r - d) <= tol ? 1 : 0;
    return (onBoundary || d < r) ? 1 : 0;
  }

  int crossings = 0;
  int lastHandled = 0;
  int lastCounted = 0;
  bool firstUncounted = false;
  bool wrapCheck = true;
  bool prevHorizontal = false;

  const double xReach = p.x + kRayClearance;
  for (int n = 1; n <= count - 1; ++n) {
    if (reach) {
      const CInsideTester::TEdgeReach& r = reach[n - 1];
      if (p.y < r.yLow || p.y > r.yHigh || r.xMin > xReach) {
        if (lastHandled == n && lastCounted != n) {
          ++crossings;
          lastCounted = n;
        }
        prevHorizontal = false;
        continue;
      }
    }
    const TPoint2d& a = list.Point(n);
    // The vertex is read as far as needed: most edges here are straight.
    const TPoint2d& b = list.Point(n + 1);
    const bool arcEdge = list.IsArc(n + 1);
    if (std::fabs(a.y - b.y) <= 1e-8 && !arcEdge) {
      if (n == 1) wrapCheck = false;
      // Off the edge's box by the clearance the point cannot lie on the edge; the
      // position test is the costly step of most inside tests.
      const bool clear = std::fabs(p.y - a.y) > kRayClearance || p.x < std::min(a.x, b.x) - kRayClearance ||
                         p.x > std::max(a.x, b.x) + kRayClearance;
      if (!clear && CSegment(a, b).PointPosition(p) == 0) {
        onBoundary = 1;
        return 1;
      }
      if (lastCounted == n) lastCounted = n + 1;
      if (lastHandled == n) lastHandled = n + 1;
      prevHorizontal = true;
      continue;
    }
    // With the reach given, the edge is no repeated vertex and its reach did not miss.
    if (!reach && RayNear(a, b, kCoincide)) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Repeat vertex found,exit.");
      return 0;
    }
    if (!reach && EdgeMissesRay(a, RayVertex(list, n + 1), p)) {
      // What the full test does for an edge without intersections.
      if (lastHandled == n && lastCounted != n) {
        ++crossings;
        lastCounted = n;
      }
      prevHorizontal = false;
      continue;
    }
    if (!arcEdge) {
      // A straight edge whose ends lie clearly above and below the ray's line crosses
      // it once, away from both ends: clearly left of the point the full test counts
      // one crossing, clearly right of it none.
      const double margin = std::max(2 * tol, kRayClearance);
      if (p.y > std::min(a.y, b.y) + margin && p.y < std::max(a.y, b.y) - margin) {
        const double xc = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (xc < p.x - margin && xc > rayEnd + margin) {
          ++crossings;
          prevHorizontal = false;
          continue;
        }
        if (xc > p.x + margin) {
          if (lastHandled == n && lastCounted != n) {
            ++crossings;
            lastCounted = n;
          }
          prevHorizontal = false;
          continue;
        }
      }
    }
    const CEdge& edge = edgeAt(n);
    double rayUsed = rayEnd;
    double xs[2];
    if (arcEdge && shortEnd > rayEnd && ShortRayIsClear(edge, p, tol, shortEnd, xs)) {
      if (edge.IsValid()) {
        const int met = ClearArcCrossings(edge, p, xs);
        if (met == 0 && lastHandled == n && lastCounted != n) {
          ++crossings;
          lastCounted = n;
        }
        crossings += met;
        prevHorizontal = false;
        continue;
      }
      rayUsed = shortEnd;
    } else {
      int inner = 0, counted = 0;
      if (arcEdge && shortEnd > rayEnd && edge.IsValid() &&
          NearTangentArcCrossings(edge, a, b, p, tol, inner, counted)) {
        if (inner <= 0 && lastHandled == n && lastCounted != n) {
          ++crossings;
          lastCounted = n;
        }
        crossings += counted;
        prevHorizontal = false;
        continue;
      }
    }
    TPoint2d x[2];
    int rayPoints = 0;
    const int k = RayMeetsEdge(p, rayUsed, edge, x, rayPoints);

    if (k <= 0 && lastHandled == n && lastCounted != n) {
      ++crossings;
      lastCounted = n;
    }
    for (int i = 0; i < k; ++i) {
      if (RayNear(x[i], p, kCoincide)) {
        onBoundary = 1;
        return 1;
      }
    }
    if (k == 2 && RayNear(x[0], b, tol) && RayNear(x[1], a, tol)) std::swap(x[0], x[1]);

    const bool straight = edge.IsSegment();
    for (int i = 0; i < k; ++i) {
      const double dA2 = RaySquaredDistance(a, x[i]);
      const double dB2 = RaySquaredDistance(b, x[i]);
      if (dA2 <= tol * tol) {
        if (n > 1 && lastHandled != n) {
          if (!prevHorizontal) {
            ++crossings;
            lastCounted = lastHandled = n;
            continue;
          }
          CLogger::GetInstance()->WriteLine(CLogger::TEST, "NOT COUNT.");
        }
        bool leavesDown = false;
        if (straight) {
          leavesDown = a.y > b.y + tol;
        } else {
          const double dir = ArcDirection(edge, true);
          leavesDown = (dir > kPi && dir < kTwoPi) || (NearAxisDirection(dir, tol) && a.y > b.y + tol);
        }
        if (leavesDown) {
          ++crossings;
          lastCounted = n;
        }
        lastHandled = n;
        if (n == 1) {
          if (lastCounted == 1) wrapCheck = false;
          else firstUncounted = true;
        }
      } else if (dB2 <= tol * tol) {
        bool arrivesFromBelow = false;
        if (straight) {
          arrivesFromBelow = b.y > a.y + tol;
        } else {
          const double dir = ArcDirection(edge, false);
          arrivesFromBelow = (dir > 0 && dir < kPi) || (NearAxisDirection(dir, tol) && b.y > a.y + tol);
        }
        if (arrivesFromBelow) {
          ++crossings;
          lastCounted = n + 1;
        }
        lastHandled = n + 1;
      } else if (straight || k != 1 || rayPoints == 2) {
        ++crossings;
      } else if (dA2 <= kVertexSnap * kVertexSnap && a.y > b.y + tol && lastCounted != n) {
        // The ray only touches the arc's circle, next to the arc's start.
        CLogger::GetInstance()->Write(CLogger::INFO, "Cut Point is near to the first vertex and not count yet,count it.");
        ++crossings;
      }
    }
    prevHorizontal = false;
  }
  if (firstUncounted && lastCounted != count) ++crossings;
  if (wrapCheck && lastHandled == count && lastCounted != count) ++crossings;
  return (crossings % 2) == 1 ? 1 : 0;
}

// Whether the radii from o to a (given as r) and to b differ by no more than the
// vertex snap, as the arc takes them: told from their squares where the answer is
// clear, as |ra - rb| is |ra² - rb²| / (ra + rb) and ra + rb is at least (La + Lb) / √2
// for the sums L of the legs; the factor 0.5 < 1/√2 leaves room for every rounding at
// the sizes of drawings (legs below 1e6). Otherwise by the second root.
bool RadiiWithinSnap(const TPoint2d& a, const TPoint2d& b, const TPoint2d& o, double r) {
  const double ax = a.x - o.x, ay = a.y - o.y;
  const double bx = b.x - o.x, by = b.y - o.y;
  const double legs = std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by);
  const double gap = std::fabs((ax * ax + ay * ay) - (bx * bx + by * by));
  if (legs > 1e-100 && legs < 1e6 && gap <= 0.5 * kVertexSnap * legs) return true;
  return !(std::fabs(r - Distance(b, o)) > kVertexSnap);
}

}  // namespace

int DVDrill::IsPointInContour(const DVVertexList& list, const TPoint2d& p, int& onBoundary, double tol) {
  CEdge built;
  auto edgeAt = [&list, &built](int n) -> const CEdge& {
    built.Build(list.Point(n), list.Point(n + 1), list.Arc(n + 1));
    return built;
  };
  return RayInsideTest(list, p, onBoundary, tol, edgeAt);
}

CInsideTester::CInsideTester(const DVVertexList& contour) : m_contour(contour) {
  const int count = contour.Length();
  if (count < 2) return;
  m_bClosed = IsListClosed(contour);
  m_yMin = m_xMin = 1e300;
  m_yMax = -1e300;
  m_reach->resize(static_cast<std::size_t>(count - 1));
  TEdgeReach* reach = m_reach->data();
  for (int n = 1; n < count; ++n) {
    const TPoint2d& a = contour.Point(n);
    const TPoint2d& b = contour.Point(n + 1);
    // RayReach of the edge, with the vertex read only as far as it needs.
    const bool arc = contour.IsArc(n + 1);
    double yMin, yMax, xMin;
    if (arc) {
      const TArcData data = contour.Arc(n + 1);
      RayReach(a, DVPolyVertex(b, data), yMin, yMax, xMin);
    } else {
      yMin = std::min(a.y, b.y);
      yMax = std::max(a.y, b.y);
      xMin = std::min(a.x, b.x);
    }
    if (std::fabs(a.y - b.y) <= 1e-8 && !arc) {
      reach[n - 1] = {-INFINITY, INFINITY, -INFINITY};
    } else {
      reach[n - 1] = {yMin - kRayClearance, yMax + kRayClearance, xMin};
    }
    m_yMin = std::min(m_yMin, yMin);
    m_yMax = std::max(m_yMax, yMax);
    m_xMin = std::min(m_xMin, xMin);
    if (RayNear(a, b, kCoincide)) m_bRepeat = true;
  }
}

const CEdge& CInsideTester::BuildEdge(int n) const {
  // The table is made on the first edge asked for: many testers answer every
  // question from the vertices and boxes alone.
  // Its block comes from the thread's store: a union makes two testers, and a Gerber
  // macro makes thousands of unions of a few edges.
  if (m_edges->empty() && m_contour.Length() >= 2) m_edges->resize(static_cast<std::size_t>(m_contour.Length() - 1));
  CEdge& e = (*m_edges)[static_cast<std::size_t>(n - 1)];
  if (!e.m_pSegment && !e.m_pArc && !e.m_pCircle) {
    const DVPolyVertex& vb = m_contour.Value(n + 1);
    e.Build(m_contour.Point(n), vb.pt, vb.arc);
  }
  return e;
}

TEdgeBox CInsideTester::Box(int n) const {
  const TPoint2d& a = m_contour.Point(n);
  const TPoint2d& b = m_contour.Point(n + 1);
  if (m_contour.IsArc(n + 1)) {
    // An arc's box is its circle's: the centre and the radius to the start, as the arc
    // takes them unless it repairs its centre. The edge itself is built only when a
    // pair needs it.
    const TPoint2d o = m_contour.Arc(n + 1).Centre();
    const double r = Distance(a, o);
    if (!IsSamePoint(a, b, kVertexSnap) && RadiiWithinSnap(a, b, o, r)) {
      return {o.x - r, o.y - r, o.x + r, o.y + r};
    }
    return TEdgeBox::Of(Edge(n));
  }
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int CInsideTester::Test(const TPoint2d& p, int& onBoundary, double tol) const {
  onBoundary = 0;
  if (!m_bClosed) return 0;
  // A ray that misses every edge crosses none: the full test would count nothing.
  if (m_contour.Length() > 2 && !m_bRepeat &&
      (p.y < m_yMin - kRayClearance || p.y > m_yMax + kRayClearance || p.x < m_xMin - kRayClearance)) {
    return 0;
  }
  auto edgeAt = [this](int n) -> const CEdge& { return Edge(n); };
  // A short ray ends just past the contour: with a ray a million units long every
  // crossing of an arc is too coarse for the double-precision pass.
  return RayInsideTest(m_contour, p, onBoundary, tol, edgeAt, std::min(m_xMin, p.x) - 1.0, true,
                       m_bRepeat ? nullptr : m_reach->data());
}
