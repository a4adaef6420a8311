// Outlines of Gerber strokes and flashes: the area an aperture covers along its centre
// line, built into the drill's outline.
#include <algorithm>
#include <cmath>
#include <vector>

#include <GCE2d_MakeSegment.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <Standard_Failure.hxx>

#include "app/cam/aperture_para.h"
#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/cam/poly_bool_calc.h"
#include "app/shell/core/logger.h"

namespace {

constexpr double kCrossTolerance = 1e-6;
// Plain arithmetic decides a corner when the two pieces cross farther than this from
// their ends, or stay farther apart than this; closer calls go to the curve
// intersector with its own tolerance, as every corner once did. Outlines of large
// boards have hundreds of thousands of corners, and the intersector is slow.
constexpr double kClearDistance = 1e-5;

Handle(Geom2d_Curve) SegmentCurve(const TPoint2d& p, const TPoint2d& q) {
  try {
    GCE2d_MakeSegment segment(gp_Pnt2d(p.x, p.y), gp_Pnt2d(q.x, q.y));
    if (segment.IsDone()) return Handle(Geom2d_Curve)(segment.Value());
  } catch (const Standard_Failure&) {
  }
  return {};
}

// A straight piece of an outline: a centre-line segment moved sideways, or a flank of
// a swept rectangle. The curve is made only when a corner is too close to call.
struct TOutlineSegment {
  TPoint2d start;
  TPoint2d end;
  TPoint2d base0, base1;  // the segment it was moved from
  double offset = 0;      // signed, positive to the right of base0→base1
  bool valid = false;

  Handle(Geom2d_Curve) Curve() const {
    if (!valid) return {};
    const Handle(Geom2d_Curve) segment = SegmentCurve(base0, base1);
    if (segment.IsNull() || offset == 0) return segment;
    try {
      return new Geom2d_OffsetCurve(segment, offset);
    } catch (const Standard_Failure&) {
    }
    return {};
  }
};

// The segment p→q moved by the signed distance (positive to the right of p→q), as
// an offset curve of it would give.
TOutlineSegment OffsetSegment(const TPoint2d& p, const TPoint2d& q, double offset) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double len = std::hypot(dx, dy);
  TOutlineSegment s{p, q, p, q, offset, len > 0 && std::isfinite(len)};
  if (!s.valid) return s;
  const TPoint2d right{dy / len, -dx / len};
  s.start = {p.x + offset * right.x, p.y + offset * right.y};
  s.end = {q.x + offset * right.x, q.y + offset * right.y};
  return s;
}

TOutlineSegment PlainSegment(const TPoint2d& p, const TPoint2d& q) { return OffsetSegment(p, q, 0); }

double SquaredDistanceToSegment(const TPoint2d& p, const TPoint2d& a, const TPoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = p.x - a.x - t * dx, ey = p.y - a.y - t * dy;
  return ex * ex + ey * ey;
}

// The first crossing point of two curves, if any; warns when there are more.
bool CurveCrossPoint(const Handle(Geom2d_Curve)& c1, const Handle(Geom2d_Curve)& c2, TPoint2d& out, bool warnMany) {
  if (c1.IsNull() || c2.IsNull()) return false;
  try {
    Geom2dAPI_InterCurveCurve crossing(c1, c2, kCrossTolerance);
    const int count = crossing.NbPoints();
    if (count < 1) return false;
    if (warnMany && count > 1) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "More than one NbPoints found,this is not a good phenomena!");
    }
    const gp_Pnt2d p = crossing.Point(1);
    out = {p.X(), p.Y()};
    return true;
  } catch (const Standard_Failure&) {
    // A failed intersection leaves the corner to the no-crossing rule.
    return false;
  }
}

// Where two straight pieces cross, if they do.
bool CrossPoint(const TOutlineSegment& a, const TOutlineSegment& b, TPoint2d& out, bool warnMany) {
  if (!a.valid || !b.valid) return false;
  const double d1x = a.end.x - a.start.x, d1y = a.end.y - a.start.y;
  const double d2x = b.end.x - b.start.x, d2y = b.end.y - b.start.y;
  const double l1 = std::sqrt(d1x * d1x + d1y * d1y), l2 = std::sqrt(d2x * d2x + d2y * d2y);
  const double cross = d1x * d2y - d1y * d2x;
  bool within = false;  // the lines meet inside both pieces
  if (std::fabs(cross) > 1e-9 * l1 * l2) {
    const double ex = b.start.x - a.start.x, ey = b.start.y - a.start.y;
    const double t = (ex * d2y - ey * d2x) / cross;
    const double u = (ex * d1y - ey * d1x) / cross;
    if (std::min(t, 1 - t) * l1 > kClearDistance && std::min(u, 1 - u) * l2 > kClearDistance) {
      out = {a.start.x + t * d1x, a.start.y + t * d1y};
      return true;
    }
    within = t >= 0 && t <= 1 && u >= 0 && u <= 1;
  }
  constexpr double kClear2 = kClearDistance * kClearDistance;
  if (!within && SquaredDistanceToSegment(a.start, b.start, b.end) > kClear2 &&
      SquaredDistanceToSegment(a.end, b.start, b.end) > kClear2 && SquaredDistanceToSegment(b.start, a.start, a.end) > kClear2 &&
      SquaredDistanceToSegment(b.end, a.start, a.end) > kClear2) {
    return false;
  }
  return CurveCrossPoint(a.Curve(), b.Curve(), out, warnMany);
}


// The area an obround (w x h) covers moving straight from p to q: the convex hull of
// the obround's axis ends at both points, widened by its radius. Clockwise, with a
// clockwise arc about each hull corner.
DVVertexList ObroundSweep(double w, double h, const TPoint2d& p, const TPoint2d& q) {
  const double r = std::min(w, h) / 2;
  const double s = std::fabs(w - h) / 2;
  const TPoint2d axis = w >= h ? TPoint2d{s, 0} : TPoint2d{0, s};
  std::vector<TPoint2d> pts = {{p.x - axis.x, p.y - axis.y}, {p.x + axis.x, p.y + axis.y},
                               {q.x - axis.x, q.y - axis.y}, {q.x + axis.x, q.y + axis.y}};
  std::sort(pts.begin(), pts.end(), [](const TPoint2d& a, const TPoint2d& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const TPoint2d& o, const TPoint2d& a, const TPoint2d& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Andrew's monotone chain, clockwise: upper chain left to right, then lower back.
  std::vector<TPoint2d> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const size_t base = hull.size();
    for (size_t k = 0; k < pts.size(); ++k) {
      const TPoint2d& v = pass == 0 ? pts[k] : pts[pts.size() - 1 - k];
      while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), v) >= -1e-12) hull.pop_back();
      hull.push_back(v);
    }
    hull.pop_back();
  }
  std::vector<TPoint2d> corners;
  for (const TPoint2d& v : hull) {
    if (corners.empty() || !IsSamePoint(corners.back(), v)) corners.push_back(v);
  }
  while (corners.size() > 1 && IsSamePoint(corners.front(), corners.back())) corners.pop_back();
  DVVertexList loop;
  if (corners.size() <= 1) {
    const TPoint2d c = corners.empty() ? p : corners.front();
    loop.Append(DVPolyVertex(TPoint2d{c.x - r, c.y}));
    loop.Append(DVPolyVertex(TPoint2d{c.x - r, c.y}, TArcData{SENSE_CW, c.x, c.y}));
    return loop;
  }
  const size_t n = corners.size();
  for (size_t k = 0; k < n; ++k) {
    const TPoint2d& a = corners[k];
    const TPoint2d& b = corners[(k + 1) % n];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // Outward is to the left of a clockwise boundary.
    const TPoint2d out{-(b.y - a.y) / len * r, (b.x - a.x) / len * r};
    const TPoint2d start{a.x + out.x, a.y + out.y};
    if (k == 0) loop.Append(DVPolyVertex(start));
    else loop.Append(DVPolyVertex(start, TArcData{SENSE_CW, a.x, a.y}));
    loop.Append(DVPolyVertex(TPoint2d{b.x + out.x, b.y + out.y}));
  }
  loop.Append(DVPolyVertex(loop.First().pt, TArcData{SENSE_CW, corners[0].x, corners[0].y}));
  return loop;
}

// Whether the outline of a stroke turning at p1 (from p0, on to p2) cannot be one
// loop there: the stroke turns by more than a third of a turn and the offsets on the
// inner side of the turn do not meet, as where it turns back along itself or turns
// sharply next to a piece shorter than its width. The outline would then loop back
// over itself; the stroke is broken there.
bool InnerSideMisses(const S_APERTURE_PARA& aperture, const TPoint2d& p0, const TPoint2d& p1, const TPoint2d& p2) {
  const double d1x = p1.x - p0.x, d1y = p1.y - p0.y, d2x = p2.x - p1.x, d2y = p2.y - p1.y;
  const double cross = d1x * d2y - d1y * d2x;
  const double dot = d1x * d2x + d1y * d2y;
  const double scale = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
  const bool straight = std::fabs(cross) <= 1e-9 * scale;
  if (straight) return dot < 0;  // on along the same line, or back along it
  // Up to a third of a turn a miss is a corner by a piece shorter than the stroke is
  // wide (a corner into the chords of an arc): its outline strays little there.
  if (dot >= -0.5 * scale) return false;
  const bool left = cross > 0;   // a left turn: the left side is the inner one
  TPoint2d x;
  if (aperture.nType == ATYPE_CIRCLE) {
    const double r = aperture.Modifier(1) / 2;
    const double side = left ? -r : r;
    return !CrossPoint(OffsetSegment(p0, p1, side), OffsetSegment(p1, p2, side), x, false);
  }
  TSweptCorners s1, s2;
  SweptRectCorners(aperture.Modifier(1) / 2, aperture.Modifier(2) / 2, p0, p1, s1);
  SweptRectCorners(aperture.Modifier(1) / 2, aperture.Modifier(2) / 2, p1, p2, s2);
  if (left) return !CrossPoint(PlainSegment(s1.startLeft, s1.endLeft), PlainSegment(s2.startLeft, s2.endLeft), x, false);
  return !CrossPoint(PlainSegment(s1.startRight, s1.endRight), PlainSegment(s2.startRight, s2.endRight), x, false);
}

// The centre-line points (2 to n - 1) where a round or rectangular stroke breaks into
// strokes of their own; the area they cover together is the stroke's.
std::vector<int> StrokeBreaks(const S_APERTURE_PARA& aperture, const DVVertexList& line) {
  std::vector<int> breaks;
  if (aperture.nType != ATYPE_CIRCLE && aperture.nType != ATYPE_RECT) return breaks;
  const int n = line.Length();
  // The signed turn at each middle point (radians, left positive).
  auto turn = [&line](int i) {
    const TPoint2d a = line.Point(i - 1), b = line.Point(i), c = line.Point(i + 1);
    return std::atan2((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x),
                      (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y));
  };
  // A hairpin: two turns the same way that add up to more than three quarters of a
  // half turn, with a piece between them narrower than the stroke. The two sides of the
  // stroke would cross there, though each corner alone is sound. (A corner followed by
  // the chords of an arc turns less within the stroke's width.)
  const double width = aperture.nType == ATYPE_CIRCLE ? aperture.Modifier(1)
                                                       : std::max(aperture.Modifier(1), aperture.Modifier(2));
  for (int i = 2; i < n; ++i) {
    bool cut = InnerSideMisses(aperture, line.Point(i - 1), line.Point(i), line.Point(i + 1));
    for (int j : {i - 1, i + 1}) {
      if (cut || j < 2 || j >= n) continue;
      const double t1 = turn(i), t2 = turn(j);
      cut = Distance(line.Point(i), line.Point(j)) < width && t1 * t2 > 0 && std::fabs(t1 + t2) > 0.75 * kPi;
    }
    if (cut) breaks.push_back(i);
  }
  return breaks;
}

}  // namespace

// The right side of a stroke, collected while the left side is written and emptied into
// an outline last-pushed-first.
class CVertexStack {
 public:
  // A stroke of n centre-line points pushes at most 2n. The room is kept from one
  // outline to the next: a board has hundreds of thousands, and heap taken and given
  // back for each would make the heap's top grow and shrink all through the read.
  explicit CVertexStack(int centreLinePoints) : m_items(t_items) {
    m_items.clear();
    m_items.reserve(2 * static_cast<size_t>(std::max(centreLinePoints, 1)));
  }
  void Push(const TPoint2d& p, const TArcData& arc = {}) { m_items.push_back({p, arc}); }
  void EmptyInto(DVDrill& drill) {
    while (!m_items.empty()) {
      drill.AddOutlineVertex(m_items.back().first, m_items.back().second);
      m_items.pop_back();
    }
  }

 private:
  static thread_local std::vector<std::pair<TPoint2d, TArcData>> t_items;
  std::vector<std::pair<TPoint2d, TArcData>>& m_items;
};

thread_local std::vector<std::pair<TPoint2d, TArcData>> CVertexStack::t_items;

void DVDrill::AdoptSibling(const Handle(DVDrill)& sibling) const {
  // The sibling shows on the same process layer as this drill.
  sibling->m_nLayerId = m_nLayerId;
  sibling->m_nLayerIndex = m_nLayerIndex;
  if (m_pLayer) {
    sibling->m_pLayer = m_pLayer;
    sibling->m_nOwnerKind = 1;
    sibling->m_nPolarity = m_pLayer->m_nPolarity;
    m_pLayer->m_seqDrill.Append(sibling);
  }
  sibling->m_nPolarity = m_nPolarity;
}

void DVDrill::TrimPathLine(DVVertexList& line) {
  // A centre line with repeated points would give zero-length segments: drop repeats.
  for (int i = 2; i <= line.Length();) {
    if (IsSamePoint(line.Point(i - 1), line.Point(i))) line.Remove(i);
    else ++i;
  }
  // Points on the first segment's line add nothing to the outline's start: going on
  // past its end, or back past its start, the stroke covers the same as one segment.
  // Turning back to a point inside it, the stroke goes on from that point: nothing is
  // dropped, and the outline breaks the stroke there.
  while (line.Length() > 2) {
    const CSegment first(line.Point(1), line.Point(2));
    const int side = first.PointPosition(line.Point(3));
    if (side == 0 && IsSamePoint(line.Point(3), line.Point(1))) line.Remove(1);
    else if (side == 3) line.Remove(2);
    else if (side == 4) line.Remove(1);
    else break;
  }
}

bool DVDrill::PathOutlineAddsDrills(const DVVertexList& line) const {
  if (!m_pAperture) return false;
  const S_APERTURE_PARA& aperture = *m_pAperture;
  if (m_bFlash == 1) return !line.IsEmpty() && aperture.seqFlashPolygons.Length() > 1;
  if (aperture.nType == ATYPE_OBROUND) return true;
  if (aperture.nType != ATYPE_CIRCLE && aperture.nType != ATYPE_RECT) return false;
  // A closed centre line gets an inner outline of its own. Two points stay two
  // distinct points or become one: never closed.
  if (line.Length() <= 2) return false;
  static thread_local DVVertexList t_line;
  t_line = line;
  TrimPathLine(t_line);
  if (!StrokeBreaks(aperture, t_line).empty()) return true;
  return t_line.Length() >= 2 && IsSamePoint(t_line.First().pt, t_line.Last().pt);
}

void DVDrill::BuildBrokenPathOutline(const std::vector<int>& breaks) {
  // Each piece is a stroke of its own from one break to the next: this drill takes
  // the first, new drills beside it the others. The centre line stays whole.
  const DVVertexList whole = m_seqCenterLine;
  auto build = [](DVDrill& drill) {
    if (drill.m_pAperture->nType == ATYPE_CIRCLE) drill.BuildRoundPathOutline(false);
    else drill.BuildRectPathOutline(false);
  };
  int from = 1;
  for (size_t k = 0; k <= breaks.size(); ++k) {
    const int to = k < breaks.size() ? breaks[k] : whole.Length();
    DVVertexList piece;
    for (int i = from; i <= to; ++i) piece.Append(DVPolyVertex(whole.Point(i)));
    from = to;
    if (k == 0) {
      m_seqCenterLine = piece;
      m_seqVertex.Clear();
      build(*this);
      continue;
    }
    Handle(DVDrill) extra = NewInstance();
    AdoptSibling(extra);
    extra->m_pAperture = m_pAperture;
    extra->m_seqCenterLine = piece;
    build(*extra);
    // A plain outline like every drill an outline adds.
    extra->m_pAperture = nullptr;
    extra->m_seqCenterLine.Clear();
    extra->m_bOutlineBuilt = 0;
  }
  m_seqCenterLine = whole;
  m_bOutlineBuilt = 1;
}

void DVDrill::BuildPathOutline() {
  if (!m_pAperture) return;
  m_seqVertex.Clear();
  CLogger* log = CLogger::GetInstance();
  const S_APERTURE_PARA& aperture = *m_pAperture;

  if (m_bFlash == 1) {
    if (m_seqCenterLine.IsEmpty() || aperture.seqFlashPolygons.IsEmpty()) return;
    const TPoint2d f = m_seqCenterLine.First().pt;
    // Walked, not indexed: flashes are outlined on several threads at once, and an
    // index read moves the sequence's remembered position.
    bool first = true;
    for (DVLoopList::Iterator it(aperture.seqFlashPolygons); it.More(); it.Next()) {
      DVVertexList copy;
      copy.AssignTranslated(it.Value(), f.x, f.y);
      // The copy's storage moves over: assigning would copy every vertex once more.
      if (first) {
        first = false;
        m_seqVertex.Append(copy);
        continue;
      }
      Handle(DVDrill) extra = NewInstance();
      AdoptSibling(extra);
      extra->m_seqVertex.Clear();
      extra->m_seqVertex.Append(copy);
    }
    m_bOutlineBuilt = 1;
    return;
  }

  DVVertexList& line = m_seqCenterLine;
  TrimPathLine(line);
  if (line.IsEmpty()) {
    log->WriteLine(CLogger::ERROR, "No vertexs exists in path aperture mode!");
    return;
  }
  if (line.Length() == 1) {
    log->WriteLine(CLogger::TEST, "Only one vertexs exists in path aperture mode,Maybe D02 command.");
    return;
  }
  const std::vector<int> breaks = StrokeBreaks(aperture, line);
  if (!breaks.empty()) {
    BuildBrokenPathOutline(breaks);
    return;
  }
  const bool closed = line.Length() >= 2 && IsSamePoint(line.First().pt, line.Last().pt);
  // The outline grows in a buffer kept from one contour to the next and is then copied
  // at its size: a board's millions of outline vertices would otherwise keep the room
  // their lists grew into, and growing would free and fault in heap all the time.
  static thread_local DVVertexList t_outline;
  t_outline.Clear();
  m_seqVertex.Swap(t_outline);
  if (aperture.nType == ATYPE_CIRCLE) {
    BuildRoundPathOutline(closed);
  } else if (aperture.nType == ATYPE_RECT) {
    BuildRectPathOutline(closed);
  } else if (aperture.nType == ATYPE_OBROUND) {
    // Each segment's sweep, united with the ones before it where they overlap.
    DVLoopList loops;
    for (int i = 2; i <= line.Length(); ++i) {
      DVVertexList sweep = ObroundSweep(aperture.Modifier(1), aperture.Modifier(2), line.Point(i - 1), line.Point(i));
      bool united = false;
      for (int k = 1; k <= loops.Length() && !united; ++k) {
        CPolyBoolCalc calc(loops.Value(k), sweep);
        DVLoopList result;
        int relation = REL_SEPARATE;
        if (calc.Union(result, relation) && !result.IsEmpty()) {
          loops.ChangeValue(k) = result.First();
          united = true;
        } else if (relation == REL_SECOND_INSIDE) {
          united = true;
        } else if (relation == REL_FIRST_INSIDE) {
          loops.ChangeValue(k) = sweep;
          united = true;
        }
      }
      if (!united) loops.Append(sweep);
    }
    for (int k = 1; k <= loops.Length(); ++k) {
      if (k == 1) {
        DVVertexList first = loops.Value(1);
        m_seqVertex.Append(first);
        continue;
      }
      Handle(DVDrill) extra = NewInstance();
      AdoptSibling(extra);
      extra->m_seqVertex = loops.Value(k);
    }
    m_bOutlineBuilt = loops.IsEmpty() ? 0 : 1;
  } else {
    log->WriteLine(CLogger::ERROR, "Not supported path aperture type:[%d]", aperture.nType);
  }
  m_seqVertex.Swap(t_outline);
  m_seqVertex = t_outline;
}

void DVDrill::BuildRoundPathOutline(bool closed) {
  const double r = m_pAperture->Modifier(1) / 2;
  const DVVertexList& line = m_seqCenterLine;
  const int n = line.Length();
  auto p = [&line](int i) { return line.Point(i); };
  auto cwAbout = [](const TPoint2d& c) { return TArcData{SENSE_CW, c.x, c.y}; };
  CVertexStack right(n);

  const TOutlineSegment l1 = OffsetSegment(p(1), p(2), -r);
  const TOutlineSegment r1 = OffsetSegment(p(1), p(2), r);
  AddOutlineVertex(l1.start, cwAbout(p(1)));
  right.Push(r1.start);
  const int lastMiddle = closed ? n : n - 1;
  for (int i = 2; i <= lastMiddle; ++i) {
    const TPoint2d next = (closed && i == n) ? p(2) : p(i + 1);
    const TOutlineSegment left1 = OffsetSegment(p(i - 1), p(i), -r);
    const TOutlineSegment left2 = OffsetSegment(p(i), next, -r);
    TPoint2d x;
    if (CrossPoint(left1, left2, x, false)) {
      AddOutlineLineVertex(x);
    } else {
      AddOutlineLineVertex(left1.end);
      if (Distance(left1.end, left2.start) <= kVertexSnap) AddOutlineLineVertex(left2.start);
      else AddOutlineVertex(left2.start, cwAbout(p(i)));
    }
    const TOutlineSegment right1 = OffsetSegment(p(i - 1), p(i), r);
    const TOutlineSegment right2 = OffsetSegment(p(i), next, r);
    if (CrossPoint(right1, right2, x, false)) {
      right.Push(x);
    } else {
      right.Push(right1.end, Distance(right1.end, right2.start) <= kVertexSnap ? TArcData{} : cwAbout(p(i)));
      right.Push(right2.start);
    }
  }
  if (closed) {
    FinishClosedPathOutline(right, "[C]");
    return;
  }
  const TOutlineSegment lastLeft = OffsetSegment(p(n - 1), p(n), -r);
  const TOutlineSegment lastRight = OffsetSegment(p(n - 1), p(n), r);
  AddOutlineLineVertex(lastLeft.end);
  right.Push(lastRight.end, cwAbout(p(n)));
  right.EmptyInto(*this);
  m_seqVertex.Append(m_seqVertex.First());
  m_bOutlineBuilt = 1;
}

void DVDrill::BuildRectPathOutline(bool closed) {
  const double a = m_pAperture->Modifier(1) / 2;
  const double b = m_pAperture->Modifier(2) / 2;
  const DVVertexList& line = m_seqCenterLine;
  const int n = line.Length();
  auto p = [&line](int i) { return line.Point(i); };
  CVertexStack right(n);

  TSweptCorners c1;
  SweptRectCorners(a, b, p(1), p(2), c1);
  if (c1.oblique) AddOutlineLineVertex(c1.back);
  AddOutlineLineVertex(c1.startLeft);
  right.Push(c1.startRight);
  const int lastMiddle = closed ? n : n - 1;
  for (int i = 2; i <= lastMiddle; ++i) {
    const TPoint2d next = (closed && i == n) ? p(2) : p(i + 1);
    TSweptCorners s1, s2;
    SweptRectCorners(a, b, p(i - 1), p(i), s1);
    SweptRectCorners(a, b, p(i), next, s2);
    TPoint2d x;
    if (CrossPoint(PlainSegment(s1.startLeft, s1.endLeft), PlainSegment(s2.startLeft, s2.endLeft), x, true)) {
      AddOutlineLineVertex(x);
    } else {
      AddOutlineLineVertex(s1.endLeft);
      AddOutlineLineVertex(s2.startLeft);
    }
    if (CrossPoint(PlainSegment(s1.startRight, s1.endRight), PlainSegment(s2.startRight, s2.endRight), x, true)) {
      right.Push(x);
    } else {
      right.Push(s1.endRight);
      right.Push(s2.startRight);
    }
  }
  if (closed) {
    FinishClosedPathOutline(right, "[R]");
    return;
  }
  TSweptCorners cn;
  SweptRectCorners(a, b, p(n - 1), p(n), cn);
  AddOutlineLineVertex(cn.endLeft);
  if (cn.oblique) AddOutlineLineVertex(cn.front);
  right.Push(cn.endRight);
  right.EmptyInto(*this);
  m_seqVertex.Append(m_seqVertex.First());
  m_bOutlineBuilt = 1;
}

void DVDrill::FinishClosedPathOutline(CVertexStack& rightStack, const char* tag) {
  CLogger* log = CLogger::GetInstance();
  if (!m_seqVertex.IsEmpty()) m_seqVertex.SetPoint(1, m_seqVertex.Point(m_seqVertex.Length()));
  if (HasSelfIntersection(m_seqVertex)) {
    log->Write(CLogger::INFO, "The drill of start direction has self inter point%s.", tag);
    ProcessSelfIntersections(m_seqVertex);
  }
  Handle(DVDrill) other = NewInstance();
  AdoptSibling(other);
  rightStack.EmptyInto(*other);
  DVVertexList& inner = other->m_seqVertex;
  if (!inner.IsEmpty()) inner.SetPoint(inner.Length(), inner.Point(1));
  if (HasSelfIntersection(inner)) {
    log->Write(CLogger::INFO, "The drill of end direction has self inter point%s.", tag);
    ProcessSelfIntersections(inner);
  }
  m_bOutlineBuilt = 1;
}
