// The inside test: a ray from the point towards negative x, crossings counted with the
// rules for rays through vertices, along horizontal edges and touching arcs.
#include <algorithm>
#include <cmath>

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

// True when the edge from a to b (an arc when vb is an arc vertex; its whole circle is
// taken) stays clear of the ray from p towards negative x: above or below the ray's
// line, or wholly to the right of p. Most edges of a contour are, and the full
// intersection test costs far more than this.
bool EdgeMissesRay(const TPoint2d& a, const DVPolyVertex& vb, const TPoint2d& p) {
  double yMin, yMax, xMin;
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
  return p.y < yMin - kRayClearance || p.y > yMax + kRayClearance || xMin > p.x + kRayClearance;
}

}  // namespace

int DVDrill::IsPointInContour(const DVVertexList& list, const TPoint2d& p, int& onBoundary, double tol) {
  onBoundary = 0;
  const int count = list.Length();
  if (count < 2 || !IsListClosed(list)) return 0;
  if (count == 2) {
    const DVPolyVertex& v2 = *list.Value(2);
    if (!v2.IsArc()) return 0;
    const double r = Distance(list.Value(1)->pt, v2.arc.Centre());
    const double d = Distance(p, v2.arc.Centre());
    onBoundary = std::fabs(r - d) <= tol ? 1 : 0;
    return (onBoundary || d < r) ? 1 : 0;
  }

  const CEdge ray = CEdge::FromBulge(p, {kRayEnd, p.y}, 0);
  int crossings = 0;
  int lastHandled = 0;
  int lastCounted = 0;
  bool firstUncounted = false;
  bool wrapCheck = true;
  bool prevHorizontal = false;

  for (int n = 1; n <= count - 1; ++n) {
    const TPoint2d& a = list.Value(n)->pt;
    const DVPolyVertex& vb = *list.Value(n + 1);
    const TPoint2d& b = vb.pt;
    if (std::fabs(a.y - b.y) <= 1e-8 && !vb.IsArc()) {
      if (n == 1) wrapCheck = false;
      if (CSegment(a, b).PointPosition(p) == 0) {
        onBoundary = 1;
        return 1;
      }
      if (lastCounted == n) lastCounted = n + 1;
      if (lastHandled == n) lastHandled = n + 1;
      prevHorizontal = true;
      continue;
    }
    if (IsSamePoint(a, b)) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Repeat vertex found,exit.");
      return 0;
    }
    if (EdgeMissesRay(a, vb, p)) {
      // What the full test does for an edge without intersections.
      if (lastHandled == n && lastCounted != n) {
        ++crossings;
        lastCounted = n;
      }
      prevHorizontal = false;
      continue;
    }
    const CEdge edge = CEdge::FromVertexArc(a, b, vb.arc);
    CInterCurve ic;
    ic.Perform(ray, edge, 0, 1e-6);
    const int k = ic.myIsDone ? ic.myNbInnerPoints : 0;
    TPoint2d x[2] = {ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()};

    if (k <= 0 && lastHandled == n && lastCounted != n) {
      ++crossings;
      lastCounted = n;
    }
    for (int i = 0; i < k; ++i) {
      if (IsSamePoint(x[i], p)) {
        onBoundary = 1;
        return 1;
      }
    }
    if (k == 2 && Distance(x[0], b) <= tol && Distance(x[1], a) <= tol) std::swap(x[0], x[1]);

    const bool straight = edge.IsSegment();
    for (int i = 0; i < k; ++i) {
      const double dA = Distance(a, x[i]);
      const double dB = Distance(b, x[i]);
      if (dA <= tol) {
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
      } else if (dB <= tol) {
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
      } else if (straight || k != 1 || ic.myNbPoints == 2) {
        ++crossings;
      } else if (dA <= kVertexSnap && a.y > b.y + tol && lastCounted != n) {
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
