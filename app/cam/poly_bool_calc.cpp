// Intersection points of two contours: collected, snapped to vertices, ordered along
// each contour and classified by the pieces of the contours next to them.
#include "app/cam/poly_bool_calc.h"

#include <algorithm>
#include <cmath>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/cam/edge_box.h"
#include "app/cam/inter_curve.h"
#include "app/cam/scratch_vector.h"
#include "app/shell/core/logger.h"

namespace {

constexpr double kSnap = 5e-4;
// Edge pairs above which the crossing search sorts the second contour's edges by x.
constexpr long kSweepPairs = 1024;

// A span of a contour already classified, with its property.
struct TSpanSeen {
  int edge;
  TPoint2d from, to;
  int property;
};

// std::stable_sort by the pairs' first members, without its buffer from the heap: the
// lists hold a handful of points. An insertion sort keeps equal keys in their order,
// so for keys that order strictly (no NaN) the result is the same.
template <class Keyed>
void StableSortByKey(std::vector<Keyed>& keyed) {
  for (const Keyed& k : keyed) {
    if (std::isnan(k.first.second)) {
      std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& l, const Keyed& r) { return l.first < r.first; });
      return;
    }
  }
  for (std::size_t i = 1; i < keyed.size(); ++i) {
    Keyed item = keyed[i];
    std::size_t j = i;
    for (; j > 0 && item.first < keyed[j - 1].first; --j) keyed[j] = keyed[j - 1];
    keyed[j] = item;
  }
}

CInterPoint* FindByPoint(CInterPointList& list, const TPoint2d& p) {
  for (CInterPoint& q : list) {
    if (IsNearPoint(q.Point(), p)) return &q;
  }
  return nullptr;
}

bool IsCrossingType(int t) { return t == IPT_OUT || t == IPT_IN; }
bool IsTouchType(int t) { return t == IPT_OUTCUT || t == IPT_INCUT; }
bool IsKnownType(int t) { return t >= IPT_OUT && t <= IPT_INCUT; }

// Edge from one point to another with the arc data of an edge; a piece too short for an
// arc is taken as straight, so it cannot turn into a full circle.
CEdge PieceEdge(const TPoint2d& from, const TPoint2d& to, const TArcData& arc) {
  TArcData a = arc;
  if (IsNearPoint(from, to, kSnap)) a.nSense = SENSE_LINE;
  return CEdge::FromVertexArc(from, to, a);
}

// Midpoint and length of PieceEdge(from, to, arc) computed as the edge computes them,
// without allocating it: most spans a union tests are straight or plain arcs. A full
// circle (ends within 5e-4, at the very limit of the short-span test) still goes
// through the edge.
bool IsStraightSpan(const TPoint2d& from, const TPoint2d& to, const TArcData& arc) {
  return arc.nSense == SENSE_LINE || IsNearPoint(from, to, kSnap);
}

// CArc(from, to, arc).GetMidPoint() step by step, without the arc's set-up (its
// sweep's tangent, and its end angles taken twice): the same operations in the same
// order give the same point. An arc whose centre the arc would repair goes through it.
TPoint2d ArcSpanMidPoint(const TPoint2d& from, const TPoint2d& to, const TArcData& arc) {
  const TPoint2d centre = arc.Centre();
  const double radius = Distance(from, centre);
  const double toRadius = Distance(to, centre);
  if (std::fabs(radius - toRadius) > kVertexSnap) return CArc(from, to, arc).GetMidPoint();
  double as = DirectionAngleOfLength(from.x - centre.x, from.y - centre.y, radius);
  double ae = DirectionAngleOfLength(to.x - centre.x, to.y - centre.y, toRadius);
  // The arc's bulge is positive for a counter-clockwise arc of some sweep only.
  double sweep = ae - as;
  if (sweep < 0) sweep += kTwoPi;
  const bool positive = radius > 1e-6 && arc.nSense != SENSE_CW && sweep > 0;
  if (positive) {
    if (as > ae) ae += kTwoPi;
  } else if (as < ae) {
    as += kTwoPi;
  }
  const double a = (as + ae) / 2;
  return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

TPoint2d SpanMidPoint(const TPoint2d& from, const TPoint2d& to, const TArcData& arc) {
  if (IsStraightSpan(from, to, arc)) return {(from.x + to.x) / 2, (from.y + to.y) / 2};
  if (IsSamePoint(from, to, kVertexSnap)) return PieceEdge(from, to, arc).GetMidPoint();
  return ArcSpanMidPoint(from, to, arc);
}

double SpanLength(const TPoint2d& from, const TPoint2d& to, const TArcData& arc) {
  if (IsStraightSpan(from, to, arc)) return Distance(from, to);
  if (IsSamePoint(from, to, kVertexSnap)) return PieceEdge(from, to, arc).Length();
  return CArc(from, to, arc).Length();
}

// Room by which two edges' curves must stay apart for the crossing search to skip the
// pair: far above the tolerances the intersection classifies its points with.
constexpr double kApart = 1e-3;

double SquaredDistance(const TPoint2d& a, const TPoint2d& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// True when the segment from a to b stays more than kApart away from the circle about
// o of radius r: wholly inside it, or nowhere nearer to it than that.
bool SegmentClearOfCircle(const TPoint2d& a, const TPoint2d& b, const TPoint2d& o, double r) {
  const double inner = r - kApart;
  if (inner > 0 && SquaredDistance(a, o) < inner * inner && SquaredDistance(b, o) < inner * inner) return true;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double u = len2 > 0 ? ((o.x - a.x) * dx + (o.y - a.y) * dy) / len2 : 0.0;
  u = u < 0 ? 0 : (u > 1 ? 1 : u);
  const TPoint2d foot{a.x + u * dx, a.y + u * dy};
  const double outer = r + kApart;
  return SquaredDistance(foot, o) > outer * outer;
}

// True when two circles stay more than kApart apart: one outside the other, or one
// wholly inside the other.
bool CirclesClear(const CCircArc& c1, const CCircArc& c2) {
  const TPoint2d o1 = c1.GetCentre(), o2 = c2.GetCentre();
  const double r1 = c1.GetRadius(), r2 = c2.GetRadius();
  const double apart = r1 + r2 + kApart;
  const double nested = std::fabs(r1 - r2) - kApart;
  // The squared distance decides where it clears both limits by far more than its
  // rounding and that of hypot (a few units in the last place); else the distance does.
  const double dx = o1.x - o2.x, dy = o1.y - o2.y;
  const double d2 = dx * dx + dy * dy;
  if (d2 > 1e-200 && d2 < 1e200 && apart > 0 && apart < 1e100 && nested < 1e100) {
    if (d2 > apart * apart * (1 + 1e-12)) return true;
    if (nested > 0 && d2 < nested * nested * (1 - 1e-12)) return true;
    if (d2 < apart * apart * (1 - 1e-12) && (nested <= 0 || d2 > nested * nested * (1 + 1e-12))) return false;
  }
  const double d = Distance(o1, o2);
  return d > apart || d < nested;
}

// How far a point must lie from the ends of a piece to be judged off it without the
// intersection's own tests: far above their tolerances (1e-6 at the ends, 1e-6 in
// angle on an arc).
double OffMargin(double radius) { return std::max(1e-4, 4e-6 * radius); }

// Whether a point of the segment's line lies beyond one of its ends by the margin.
// `len` is the segment's length as std::sqrt(dx * dx + dy * dy) gives it.
bool OffSegment(const CSegment& s, const TPoint2d& q, double margin, double len) {
  const double dx = s.m_end.x - s.m_start.x, dy = s.m_end.y - s.m_start.y;
  if (!(len > 0)) return false;
  const double along = ((q.x - s.m_start.x) * dx + (q.y - s.m_start.y) * dy) / len;
  return along < -margin || along > len + margin;
}

// Whether a point of an arc edge's circle lies off the arc, clear of its ends.
bool OffArc(const CEdge& e, const TPoint2d& q, double margin) {
  if (!e.m_pArc) return false;  // a full circle holds every point of itself
  const CArc& arc = *e.m_pArc;
  if (SquaredDistance(q, arc.m_start) <= margin * margin || SquaredDistance(q, arc.m_end) <= margin * margin) {
    return false;
  }
  return !ClearPointOnArc(e, q);
}

// True when the curves of a segment and an arc edge meet in two points well apart (no
// tangent, which the intersection may take as one point) that each lie clearly off
// the segment or off the arc: the intersection then finds no point on both.
bool SegmentMissesArc(const CEdge& seg, const CEdge& arcEdge) {
  const CSegment& s = *seg.m_pSegment;
  const CCircArc& c = *arcEdge.Circular();
  const TPoint2d o = c.GetCentre();
  const double r = c.GetRadius();
  const double dx = s.m_end.x - s.m_start.x, dy = s.m_end.y - s.m_start.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 1e-3)) return false;
  const double ux = dx / len, uy = dy / len;
  const double along = (o.x - s.m_start.x) * ux + (o.y - s.m_start.y) * uy;
  const TPoint2d foot{s.m_start.x + along * ux, s.m_start.y + along * uy};
  const double off = std::sqrt(SquaredDistance(foot, o));
  const double t2 = r * r - off * off;
  const double margin = OffMargin(r);
  if (!(r - off > 1e-5) || !(t2 > 4e-6)) {
    // Near a tangent. More than 1e-5 outside the circle the line has no point in either
    // pass; else each point the intersection may give (the foot, or two on the line
    // close to it) lies within `reach` of the foot, on the circle: off the segment when
    // the foot lies that far beyond an end, off the arc when the arc's ends lie that
    // far from the circle's point nearest the foot and that point is off the arc.
    if (off > r + 1e-5) return true;
    if (!(off > 1e-3)) return false;
    const double reach = std::sqrt(std::max(t2, 0.0)) + std::fabs(r - off) + 1e-5;
    const double along = (foot.x - s.m_start.x) * ux + (foot.y - s.m_start.y) * uy;
    if (along < -(reach + margin) || along > len + reach + margin) return true;
    if (!arcEdge.m_pArc) return false;
    const TPoint2d nearest{o.x + (foot.x - o.x) * r / off, o.y + (foot.y - o.y) * r / off};
    const double room = (reach + margin) * (reach + margin);
    const CArc& arc = *arcEdge.m_pArc;
    return SquaredDistance(nearest, arc.m_start) > room && SquaredDistance(nearest, arc.m_end) > room &&
           !ClearPointOnArc(arcEdge, nearest);
  }
  const double t = std::sqrt(t2);
  for (const double sign : {1.0, -1.0}) {
    const TPoint2d q{foot.x + sign * t * ux, foot.y + sign * t * uy};
    if (!OffSegment(s, q, margin, len) && !OffArc(arcEdge, q, margin)) return false;
  }
  return true;
}

// The same for two arc edges whose circles cross in two points well apart.
bool ArcsMiss(const CEdge& e1, const CEdge& e2) {
  const CCircArc& c1 = *e1.Circular();
  const CCircArc& c2 = *e2.Circular();
  const TPoint2d o1 = c1.GetCentre(), o2 = c2.GetCentre();
  const double r1 = c1.GetRadius(), r2 = c2.GetRadius();
  const double d = Distance(o1, o2);
  if (!(d > 1e-3)) return false;  // one circle, or nearly: the intersection takes their ends
  // Apart or one inside the other: the intersection's own test, to the bit, finds nothing.
  if (d > r1 + r2 || d < std::fabs(r1 - r2)) return true;
  const double l = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const double h2 = r1 * r1 - l * l;
  const double vx = (o2.x - o1.x) / d, vy = (o2.y - o1.y) / d;
  const TPoint2d m{o1.x + vx * l, o1.y + vy * l};
  const double margin = OffMargin(std::max(r1, r2));
  if (!(r1 + r2 - d > 1e-5) || !(d - std::fabs(r1 - r2) > 1e-5) || !(h2 > 4e-6)) {
    // Near a tangent: each point the intersection may give lies within reach of m on
    // both circles; off an arc when its ends lie beyond that reach of the circle's
    // point nearest m and that point is off the arc.
    const double h = std::sqrt(std::max(h2, 0.0));
    auto offNear = [&](const CEdge& e, const TPoint2d& o, double r) {
      if (!e.m_pArc) return false;
      const double away = Distance(m, o);
      if (!(away > 1e-3)) return false;
      const TPoint2d nearest{o.x + (m.x - o.x) * r / away, o.y + (m.y - o.y) * r / away};
      const double reach = h + std::fabs(away - r) + 1e-5 + margin;
      return SquaredDistance(nearest, e.m_pArc->m_start) > reach * reach &&
             SquaredDistance(nearest, e.m_pArc->m_end) > reach * reach && !ClearPointOnArc(e, nearest);
    };
    return offNear(e1, o1, r1) || offNear(e2, o2, r2);
  }
  const double h = std::sqrt(h2);
  for (const double sign : {1.0, -1.0}) {
    const TPoint2d q{m.x + sign * h * vy, m.y - sign * h * vx};
    if (!OffArc(e1, q, margin) && !OffArc(e2, q, margin)) return false;
  }
  return true;
}

}  // namespace

const char* InterPointTypeName(int type) {
  switch (type) {
    case IPT_OUT: return "OUT";
    case IPT_IN: return "IN";
    case IPT_OUTCUT: return "OUTCUT";
    case IPT_INCUT: return "INCUT";
    default: return "UNKNOWN";
  }
}

CPolyBoolCalc::CPolyBoolCalc(const DVVertexList& vertices1, const DVVertexList& vertices2)
    : m_s1(vertices1), m_ownS2(vertices2), m_s2(m_ownS2) {
  m_bClosed1 = IsListClosed(m_s1);
  m_bClosed2 = IsListClosed(m_s2);
}

CPolyBoolCalc::CPolyBoolCalc(DVVertexList&& vertices1, const DVVertexList& vertices2, TBorrowSecond)
    : m_s1(std::move(vertices1)), m_s2(vertices2) {
  m_bClosed1 = IsListClosed(m_s1);
  m_bClosed2 = IsListClosed(m_s2);
}

CPolyBoolCalc::CPolyBoolCalc(const TBoundRect& rect, const DVDrill& drill) : m_s2(m_ownS2) {
  const TPoint2d corners[5] = {{rect.fMinX, rect.fMaxY}, {rect.fMaxX, rect.fMaxY}, {rect.fMaxX, rect.fMinY},
                               {rect.fMinX, rect.fMinY}, {rect.fMinX, rect.fMaxY}};
  for (const TPoint2d& c : corners) m_s1.Append(DVPolyVertex(c));
  drill.GetOutlineVertices(m_ownS2);
  m_bClosed1 = IsListClosed(m_s1);
  m_bClosed2 = IsListClosed(m_s2);
}

void CPolyBoolCalc::AppendVertexForward(DVVertexList& loop, int k, int contour) const {
  const DVVertexList& s = Contour(contour == 1);
  if (k + 1 < 1 || k + 1 > s.Length()) return;
  const DVPolyVertex& v = s.Value(k + 1);
  if (!loop.IsEmpty() && IsNearPoint(loop.Last().pt, v.pt, kSnap)) return;
  loop.Append(v);
}

void CPolyBoolCalc::PrepareTesters() const {
  if (!m_tester1) m_tester1.emplace(m_s1);
  if (!m_tester2) m_tester2.emplace(m_s2);
}

void CPolyBoolCalc::CollectInterPoints(CInterPointList& points) const {
  const int n1 = m_s1.Length() - 1;
  const int n2 = m_s2.Length() - 1;
  TScratchVector<TEdgeBox> boxes2Store;
  std::vector<TEdgeBox>& boxes2 = *boxes2Store;
  boxes2.reserve(static_cast<std::size_t>(std::max(n2, 0)));
  for (int j = 1; j <= n2; ++j) boxes2.push_back(m_tester2->Box(j));
  // Large contours: the second contour's edges sorted by the low x of their boxes, so
  // that each edge of the first meets only those whose x-range can reach its own
  // (low x within the widest box's width of it, with room for rounding). The pairs are still taken in the
  // order of the edges, and the box test decides as before.
  const bool sweep = static_cast<long>(n1) * n2 > kSweepPairs;
  TScratchVector<int> byLowXStore;
  TScratchVector<double> lowXStore;
  std::vector<int>& byLowX = *byLowXStore;
  std::vector<double>& lowX = *lowXStore;
  double widest = 0.0;
  if (sweep) {
    byLowX.resize(static_cast<std::size_t>(n2));
    for (int j = 1; j <= n2; ++j) {
      const TEdgeBox& b = boxes2[static_cast<std::size_t>(j - 1)];
      byLowX[static_cast<std::size_t>(j - 1)] = j;
      widest = std::max(widest, b.maxX - b.minX);
    }
    std::sort(byLowX.begin(), byLowX.end(), [&boxes2](int a, int b) {
      return boxes2[static_cast<std::size_t>(a - 1)].minX < boxes2[static_cast<std::size_t>(b - 1)].minX;
    });
    lowX.reserve(byLowX.size());
    for (const int j : byLowX) lowX.push_back(boxes2[static_cast<std::size_t>(j - 1)].minX);
  }
  // Boxes that are not finite, or widths beyond the range of doubles, make no sweep.
  const bool sorted = sweep && std::isfinite(widest) &&
                      std::all_of(lowX.begin(), lowX.end(), [](double x) { return std::isfinite(x); });
  TScratchVector<int> candidatesStore;
  std::vector<int>& candidates = *candidatesStore;
  if (sorted) candidates.reserve(static_cast<std::size_t>(std::max(n2, 0)));
  points.reserve(points.size() + 8);
  for (int i = 1; i <= n1; ++i) {
    const TEdgeBox box1 = m_tester1->Box(i);
    const bool narrowed = sorted && std::isfinite(box1.minX) && std::isfinite(box1.maxX);
    if (narrowed) {
      candidates.clear();
      const auto from = std::lower_bound(lowX.begin(), lowX.end(), box1.minX - 2e-3 - widest * 1.001);
      const auto to = std::upper_bound(from, lowX.end(), box1.maxX + 2e-3);
      for (auto it = from; it != to; ++it) candidates.push_back(byLowX[static_cast<std::size_t>(it - lowX.begin())]);
      std::sort(candidates.begin(), candidates.end());
    }
    const bool arc1 = m_s1.IsArc(i + 1);
    const CEdge* edge1 = nullptr;  // built when a pair needs it
    const std::size_t pairs = narrowed ? candidates.size() : static_cast<std::size_t>(std::max(n2, 0));
    for (std::size_t c = 0; c < pairs; ++c) {
      const int j = narrowed ? candidates[c] : static_cast<int>(c) + 1;
      if (!box1.Overlaps(boxes2[static_cast<std::size_t>(j - 1)], 1e-3)) continue;
      if (!edge1) edge1 = &m_tester1->Edge(i);
      const CEdge& e1 = *edge1;
      const CEdge& e2 = m_tester2->Edge(j);
      // A pair with a curved edge whose curves stay apart has no crossing: the test is
      // far cheaper than the intersection (trigonometry and, near tangents, the
      // multi-precision pass). Pairs of segments go to the intersection directly.
      const bool arc2 = m_s2.IsArc(j + 1);
      if (arc1 || arc2) {
        if (!e1.IsValid() || !e2.IsValid()) continue;
        const CCircArc* c1 = e1.Circular();
        const CCircArc* c2 = e2.Circular();
        if (c1 && c2 ? CirclesClear(*c1, *c2) || ArcsMiss(e1, e2)
                     : (c1 ? SegmentClearOfCircle(e2.m_pSegment->m_start, e2.m_pSegment->m_end, c1->GetCentre(),
                                                  c1->GetRadius()) ||
                                 SegmentMissesArc(e2, e1)
                           : SegmentClearOfCircle(e1.m_pSegment->m_start, e1.m_pSegment->m_end, c2->GetCentre(),
                                                  c2->GetRadius()) ||
                                 SegmentMissesArc(e1, e2))) {
          continue;
        }
      }
      CInterCurve ic;
      if (!ic.Perform(e1, e2, 1, 1e-6)) continue;
      for (int k = 0; k < ic.myNbInnerPoints; ++k) {
        CInterPoint p;
        p.x = ic.myInnerPoints[k].x;
        p.y = ic.myInnerPoints[k].y;
        p.nEdge1 = i;
        p.nEdge2 = j;
        p.nEdgeCount1 = n1;
        p.nEdgeCount2 = n2;
        points.push_back(p);
      }
    }
  }
}

void CPolyBoolCalc::SnapInterPointsToVertices(CInterPointList& points) const {
  for (CInterPoint& p : points) {
    const TPoint2d pt = p.Point();
    if (IsNearPoint(pt, m_s1.Point(p.nEdge1), kSnap)) {
      p.nEdge1 = p.nEdge1 == 1 ? p.nEdgeCount1 : p.nEdge1 - 1;
      p.bAtVertex1 = 1;
    } else if (IsNearPoint(pt, m_s1.Point(p.nEdge1 + 1), kSnap)) {
      p.bAtVertex1 = 1;
    }
    if (IsNearPoint(pt, m_s2.Point(p.nEdge2), kSnap)) {
      p.nEdge2 = p.nEdge2 == 1 ? (m_bClosed2 ? p.nEdgeCount2 : 0) : p.nEdge2 - 1;
      p.bAtVertex2 = 1;
    } else if (IsNearPoint(pt, m_s2.Point(p.nEdge2 + 1), kSnap)) {
      p.bAtVertex2 = 1;
    }
  }
}

static void RemoveDuplicateInterPoints(CInterPointList& points) {
  for (std::size_t i = 0; i + 1 < points.size();) {
    if (IsNearPoint(points[i].Point(), points[i + 1].Point(), kSnap)) {
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      ++i;
    }
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size();) {
      const bool same = points[j].nEdge1 == points[i].nEdge1 && points[j].nEdge2 == points[i].nEdge2 &&
                        IsNearPoint(points[j].Point(), points[i].Point(), kSnap);
      if (same) points.erase(points.begin() + static_cast<std::ptrdiff_t>(j));
      else ++j;
    }
  }
}

double CPolyBoolCalc::LengthAlongEdge(const DVVertexList& contour, int edge, const TPoint2d& p) const {
  if (edge < 1 || edge >= contour.Length()) return 0.0;
  return SpanLength(contour.Point(edge), p, contour.Arc(edge + 1));
}

void CPolyBoolCalc::SortInterPoints(const CInterPointList& points, CInterPointList& a, CInterPointList& b) const {
  if (points.size() < 2) {
    a = points;
    b = points;
    return;
  }
  // The points are ordered by their keys, then copied once into place.
  TScratchVector<std::pair<std::pair<int, double>, std::size_t>> keyedStore;
  auto& keyed = *keyedStore;
  keyed.reserve(points.size());
  auto sortInto = [&](CInterPointList& list, bool first) {
    keyed.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const CInterPoint& p = points[i];
      const int edge = first ? p.nEdge1 : p.nEdge2;
      // The length along the edge only orders points that share it.
      bool shared = false;
      for (const CInterPoint& q : points) shared = shared || (&q != &p && (first ? q.nEdge1 : q.nEdge2) == edge);
      keyed.push_back({{edge, shared ? LengthAlongEdge(Contour(first), edge, p.Point()) : 0.0}, i});
    }
    StableSortByKey(keyed);
    list.clear();
    list.reserve(points.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      list.push_back(points[keyed[i].second]);
      list.back().nOrder = static_cast<int>(i) + 1;
    }
  };
  sortInto(a, true);
  sortInto(b, false);
}

int CPolyBoolCalc::PieceProperty(const DVVertexList& contour, int edge, const TPoint2d& from, const TPoint2d& to,
                                 const CInsideTester& other) const {
  const TArcData& arc = contour.Arc(edge + 1);
  const TPoint2d mid = SpanMidPoint(from, to, arc);
  int onBoundary = 0;
  int inside = other.Test(mid, onBoundary, 1e-6);
  if (onBoundary) {
    const TPoint2d quarter = SpanMidPoint(from, mid, arc);
    inside = other.Test(quarter, onBoundary, 1e-6);
  }
  if (onBoundary) return PIECE_ON;
  return inside ? PIECE_IN : PIECE_OUT;
}

void CPolyBoolCalc::ClassifyAgainst(CInterPointList& list, CInterPointList& other, bool first, bool& openStart,
                                    bool& openEnd) const {
  const DVVertexList& contour = Contour(first);
  const CInsideTester& against = Tester(!first);
  const bool closed = first ? m_bClosed1 : m_bClosed2;
  const int n = static_cast<int>(list.size());
  const int edgeCount = contour.Length() - 1;
  auto edgeOf = [first](const CInterPoint& p) { return first ? p.nEdge1 : p.nEdge2; };
  auto atVertexOf = [first](const CInterPoint& p) { return first ? p.bAtVertex1 : p.bAtVertex2; };
  // The span after one point is often the span before the next: test it once.
  TScratchVector<TSpanSeen> seenStore;
  std::vector<TSpanSeen>& seen = *seenStore;
  seen.reserve(2 * list.size());
  auto span = [&](int edge, const TPoint2d& from, const TPoint2d& to) {
    for (const TSpanSeen& s : seen) {
      if (s.edge == edge && s.from.x == from.x && s.from.y == from.y && s.to.x == to.x && s.to.y == to.y) {
        return s.property;
      }
    }
    const int property = PieceProperty(contour, edge, from, to, against);
    seen.push_back({edge, from, to, property});
    return property;
  };
  for (int k = 0; k < n; ++k) {
    CInterPoint& p = list[static_cast<std::size_t>(k)];
    const CInterPoint& r = list[static_cast<std::size_t>((k + n - 1) % n)];
    const CInterPoint& nx = list[static_cast<std::size_t>((k + 1) % n)];
    const int edge = edgeOf(p);
    const TPoint2d pt = p.Point();
    int before = PIECE_UNSET;
    int after = PIECE_UNSET;
    const bool isOpenStart = !closed && edge == 0;
    const bool isOpenEnd = !closed && k == n - 1 && edge == edgeCount && atVertexOf(p);
    if (!isOpenStart) {
      const TPoint2d from = (edgeOf(r) == edge && r.nOrder < p.nOrder) ? r.Point() : contour.Point(edge);
      before = span(edge, from, pt);
    }
    if (!isOpenEnd) {
      if (!atVertexOf(p)) {
        const TPoint2d to = (edgeOf(nx) == edge && nx.nOrder > p.nOrder) ? nx.Point() : contour.Point(edge + 1);
        after = span(edge, pt, to);
      } else {
        const int next = edge >= edgeCount ? 1 : edge + 1;
        const TPoint2d from = contour.Point(next);
        const TPoint2d to = edgeOf(nx) == next ? nx.Point() : contour.Point(next + 1);
        after = span(next, from, to);
      }
    }
    int type = IPT_UNKNOWN;
    if (isOpenStart) {
      openStart = true;
      type = after == PIECE_IN ? IPT_IN : (after == PIECE_OUT ? IPT_OUT : IPT_UNKNOWN);
    } else if (isOpenEnd) {
      openEnd = true;
      type = before == PIECE_IN ? IPT_OUT : (before == PIECE_OUT ? IPT_IN : IPT_UNKNOWN);
    } else if (before != PIECE_ON && after != PIECE_ON) {
      if (before == PIECE_IN) type = after == PIECE_IN ? IPT_INCUT : IPT_OUT;
      else type = after == PIECE_IN ? IPT_IN : IPT_OUTCUT;
    }
    if (first) {
      p.nBefore1 = before, p.nAfter1 = after, p.nType1 = type;
    } else {
      p.nBefore2 = before, p.nAfter2 = after, p.nType2 = type;
    }
    if (CInterPoint* copy = FindByPoint(other, pt)) {
      if (first) {
        copy->nBefore1 = before, copy->nAfter1 = after, copy->nType1 = type;
      } else {
        copy->nBefore2 = before, copy->nAfter2 = after, copy->nType2 = type;
      }
    }
  }
}

void CPolyBoolCalc::ApplyStretches(CInterPointList& list, bool first, bool skipFirst, bool skipLast) const {
  const int n = static_cast<int>(list.size());
  const char* tag = first ? "[S1->S2]" : "[S2->S1]";
  auto before = [first](const CInterPoint& p) { return first ? p.nBefore1 : p.nBefore2; };
  auto after = [first](const CInterPoint& p) { return first ? p.nAfter1 : p.nAfter2; };
  auto setType = [first](CInterPoint& p, int t) { (first ? p.nType1 : p.nType2) = t; };
  CLogger* log = CLogger::GetInstance();
  for (int k = 0; k < n; ++k) {
    if ((skipFirst && k == 0) || (skipLast && k == n - 1)) continue;
    CInterPoint& p = list[static_cast<std::size_t>(k)];
    CInterPoint& q = list[static_cast<std::size_t>((k + 1) % n)];
    const int b = before(p);
    const int a = after(p);
    if (b == PIECE_OUT) {
      if (a == PIECE_OUT) setType(p, IPT_OUTCUT);
      else if (a == PIECE_IN) setType(p, IPT_IN);
      else if (a == PIECE_ON) {
        if (before(q) != PIECE_ON) {
          setType(p, IPT_OUTCUT);
          log->WriteLine(CLogger::WARNING, "[BOOLCALC]Calculation error:OUT->ON->IN/OUT->IN/ON/OUT%s.", tag);
        } else if (after(q) == PIECE_IN) {
          setType(p, IPT_OUTCUT), setType(q, IPT_IN);
        } else if (after(q) == PIECE_OUT) {
          setType(p, IPT_IN), setType(q, IPT_OUT);
        } else {
          setType(p, IPT_OUTCUT), setType(q, IPT_UNKNOWN);
          log->WriteLine(CLogger::WARNING, "[BOOLCALC]Calculation error:OUT->ON->ON->ON%s.", tag);
        }
      }
    } else if (b == PIECE_IN) {
      if (a == PIECE_OUT) setType(p, IPT_OUT);
      else if (a == PIECE_IN) setType(p, IPT_INCUT);
      else if (a == PIECE_ON) {
        if (before(q) != PIECE_ON) {
          setType(p, IPT_INCUT);
          log->WriteLine(CLogger::WARNING, "[BOOLCALC]Calculation error:IN->ON->IN/OUT->IN/ON/OUT%s.", tag);
        } else if (after(q) == PIECE_OUT) {
          setType(p, IPT_INCUT), setType(q, IPT_OUT);
        } else if (after(q) == PIECE_IN) {
          setType(p, IPT_OUT), setType(q, IPT_IN);
        } else {
          setType(p, IPT_INCUT), setType(q, IPT_UNKNOWN);
          log->WriteLine(CLogger::WARNING, "[BOOLCALC]Calculation error:IN->ON->ON->ON%s.", tag);
        }
      }
    }
  }
}

void CPolyBoolCalc::ClassifyInterPoints(CInterPointList& a, CInterPointList& b) const {
  bool openStart = false;
  bool openEnd = false;
  bool unused1 = false, unused2 = false;
  if (m_bClosed2) ClassifyAgainst(a, b, true, unused1, unused2);
  ClassifyAgainst(b, a, false, openStart, openEnd);

  // Consistency of the two classifications; touching points drop out.
  CLogger* log = CLogger::GetInstance();
  TScratchVector<TPoint2d> removedStore;
  std::vector<TPoint2d>& removed = *removedStore;
  const int n = static_cast<int>(a.size());
  for (int k = 0; k < n; ++k) {
    CInterPoint& p = a[static_cast<std::size_t>(k)];
    const bool isOpenStart = openStart && !b.empty() && IsNearPoint(p.Point(), b.front().Point());
    const bool isOpenEnd = openEnd && !b.empty() && IsNearPoint(p.Point(), b.back().Point());
    if (isOpenStart || isOpenEnd) continue;
    bool touching = false;
    if (IsCrossingType(p.nType1)) {
      if (!IsCrossingType(p.nType2)) {
        log->WriteLine(CLogger::WARNING, "[BOOLCALC]Inter Point IN/OUT prop calculation error:%s/%s.",
                       InterPointTypeName(p.nType1), InterPointTypeName(p.nType2));
        p.nType1 = p.nType2 = IPT_UNKNOWN;
      }
    } else if (!IsKnownType(p.nType1)) {
      if (m_bClosed2 && p.nType2 != IPT_UNKNOWN) {
        log->WriteLine(CLogger::WARNING, "[BOOLCALC]Inter Point IN/OUT prop calculation error:UNKNOWN/%s.",
                       InterPointTypeName(p.nType2));
        p.nType2 = IPT_UNKNOWN;
      }
    } else if (IsTouchType(p.nType1)) {
      if (IsCrossingType(p.nType2)) {
        log->WriteLine(CLogger::WARNING, "[BOOLCALC]Inter Point IN/OUT prop calculation error:CUT/STD.");
        p.nType1 = p.nType2 = IPT_UNKNOWN;
      } else if (!IsKnownType(p.nType2)) {
        log->WriteLine(CLogger::WARNING, "[BOOLCALC]Inter Point IN/OUT prop calculation error:CUT/UNKNOWN.");
        p.nType1 = p.nType2 = IPT_UNKNOWN;
      } else if (p.nType1 == IPT_INCUT && p.nType2 == IPT_INCUT) {
        log->WriteLine(CLogger::WARNING, "[BOOLCALC]Inter Point IN/OUT prop calculation error:INCUT/INCUT.");
        p.nType1 = p.nType2 = IPT_UNKNOWN;
      } else {
        touching = true;
      }
    }
    const bool allOn = p.nBefore1 == PIECE_ON && p.nAfter1 == PIECE_ON && p.nBefore2 == PIECE_ON && p.nAfter2 == PIECE_ON;
    if (touching || allOn) removed.push_back(p.Point());
    if (CInterPoint* copy = FindByPoint(b, p.Point())) {
      copy->nType1 = p.nType1;
      copy->nType2 = p.nType2;
    }
  }
  auto drop = [&removed](CInterPointList& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&removed](const CInterPoint& p) {
                                for (const TPoint2d& r : removed) {
                                  if (IsNearPoint(r, p.Point())) return true;
                                }
                                return false;
                              }),
               list.end());
    for (std::size_t i = 0; i < list.size(); ++i) list[i].nOrder = static_cast<int>(i) + 1;
  };
  drop(a);
  drop(b);

  if (m_bClosed2) ApplyStretches(a, true, false, false);
  if (!b.empty()) {
    const bool skipFirst = openStart && b.front().nEdge2 == 0;
    const bool skipLast = openEnd;
    ApplyStretches(b, false, skipFirst, skipLast);
  }
}

void CPolyBoolCalc::Prepare(CInterPointList& a, CInterPointList& b) const {
  TScratchVector<CInterPoint> pointsStore;
  CInterPointList& points = *pointsStore;
  PrepareTesters();
  CollectInterPoints(points);
  SnapInterPointsToVertices(points);
  RemoveDuplicateInterPoints(points);
  SortInterPoints(points, a, b);
  if (!a.empty() && a.size() == b.size()) ClassifyInterPoints(a, b);
}

int CPolyBoolCalc::FindInterPoints(CInterPointList& points) {
  points.clear();
  if (!m_bClosed1) return REL_SEPARATE;
  TScratchVector<CInterPoint> aStore;
  Prepare(*aStore, points);
  return ClassifyRelation(points);
}

void CPolyBoolCalc::CopyPathBetween(DVVertexList& loop, const CInterPoint& from, const CInterPoint& to) const {
  const bool wraps = to.nEdge2 < from.nEdge2 || (to.nEdge2 == from.nEdge2 && to.nOrder < from.nOrder);
  if (wraps) {
    for (int k = from.nEdge2; k < m_s2.Length(); ++k) AppendVertexForward(loop, k, 0);
    for (int v = 2; v <= to.nEdge2; ++v) AppendVertexForward(loop, v - 1, 0);
  } else {
    for (int k = from.nEdge2; k < to.nEdge2; ++k) AppendVertexForward(loop, k, 0);
  }
}

int CPolyBoolCalc::ClassifyRelation(const CInterPointList& list) const {
  for (const CInterPoint& p : list) {
    if (IsCrossingType(p.nType1) || IsCrossingType(p.nType2)) return REL_CROSS;
  }
  TBoundRect b1, b2;
  DVDrill::CalcOutsideRect(b1, m_s1);
  DVDrill::CalcOutsideRect(b2, m_s2);
  auto within = [](const TBoundRect& in, const TBoundRect& out) {
    return in.fMinX >= out.fMinX - 1e-6 && in.fMaxX <= out.fMaxX + 1e-6 && in.fMinY >= out.fMinY - 1e-6 &&
           in.fMaxY <= out.fMaxY + 1e-6;
  };
  if (within(b1, b2)) return IsContourInside(m_s1, m_s2) != 0 ? REL_FIRST_INSIDE : REL_SEPARATE;
  if (within(b2, b1)) return IsContourInside(m_s2, m_s1) != 0 ? REL_SECOND_INSIDE : REL_SEPARATE;
  return REL_SEPARATE;
}

int IsContourInside(const DVVertexList& a, const DVVertexList& b) {
  for (const DVPolyVertex& v : a) {
    int onBoundary = 0;
    const int inside = DVDrill::IsPointInContour(b, v.pt, onBoundary, kSnap);
    if (!onBoundary) return inside;
  }
  return -1;
}
