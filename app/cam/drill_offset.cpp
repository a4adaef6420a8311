// Contour offset: concentric arcs, parallel segments, round convex corners and trimmed
// concave corners, then cleaned like its input.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <GCE2d_MakeArcOfCircle.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <Standard_Failure.hxx>
#include <gce_MakeCirc2d.hxx>

#include "app/cam/aperture_para.h"
#include "app/cam/arc.h"
#include "app/cam/cam_services.h"
#include "app/cam/clear_ray_inside.h"
#include "app/cam/drill.h"
#include "app/cam/edge_curve.h"
#include "app/cam/inter_curve.h"
#include "app/shell/core/logger.h"

Handle(Geom2d_Curve) MakeEdgeCurve(const DVPolyVertex& prev, const DVPolyVertex& cur) {
  const gp_Pnt2d p1(prev.pt.x, prev.pt.y);
  const gp_Pnt2d p2(cur.pt.x, cur.pt.y);
  try {
    if (cur.IsArc()) {
      const gp_Pnt2d centre(cur.arc.fCx, cur.arc.fCy);
      if (centre.Distance(p1) <= kCoincide) return {};
      const gce_MakeCirc2d circle(centre, p1, Standard_True);
      if (!circle.IsDone()) return {};
      if (IsSamePoint(prev.pt, cur.pt, kVertexSnap)) return new Geom2d_Circle(circle.Value());
      const bool cw = cur.arc.nSense == SENSE_CW;
      GCE2d_MakeArcOfCircle arc(circle.Value(), cw ? p2 : p1, cw ? p1 : p2, Standard_True);
      if (!arc.IsDone()) return {};
      return Handle(Geom2d_Curve)(arc.Value());
    }
    if (IsSamePoint(prev.pt, cur.pt)) return {};
    GCE2d_MakeSegment segment(p1, p2);
    if (!segment.IsDone()) return {};
    return Handle(Geom2d_Curve)(segment.Value());
  } catch (const Standard_Failure&) {
    return {};
  }
}

namespace {

enum Side { LEFT = 0, RIGHT = 1 };

// Offset pieces this short have no direction to intersect by.
constexpr double kShortPiece = 5e-6;

struct TPiece {
  TPoint2d start;
  TPoint2d end;
};

// The left and right offset pieces of one edge curve, start and end along the contour.
bool OffsetPieces(const Handle(Geom2d_Curve)& curve, bool clockwise, double distance, TPiece pieces[2]) {
  try {
    Handle(Geom2d_OffsetCurve) minus = new Geom2d_OffsetCurve(curve, -distance);
    Handle(Geom2d_OffsetCurve) plus = new Geom2d_OffsetCurve(curve, distance);
    auto at = [](const Handle(Geom2d_Curve)& c, double u) {
      const gp_Pnt2d p = c->Value(u);
      return TPoint2d{p.X(), p.Y()};
    };
    const double u0 = curve->FirstParameter();
    const double u1 = curve->LastParameter();
    if (clockwise) {  // the curve runs against the contour: sides and ends change places
      pieces[LEFT] = {at(plus, u1), at(plus, u0)};
      pieces[RIGHT] = {at(minus, u1), at(minus, u0)};
    } else {
      pieces[LEFT] = {at(minus, u0), at(minus, u1)};
      pieces[RIGHT] = {at(plus, u0), at(plus, u1)};
    }
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

// The same pieces as MakeEdgeCurve and OffsetPieces give, computed directly: a segment
// moves along its normal, an arc keeps its centre and changes its radius. Ends are
// projected onto the circle through the start, as the curve's parameters do. Full
// circles are left to the curves (nullopt), whose start follows the circle's axis.
// False for an edge MakeEdgeCurve has no curve for.
std::optional<bool> OffsetEdgePieces(const DVPolyVertex& prev, const DVPolyVertex& cur, double distance, TPiece pieces[2]) {
  const TPoint2d& p1 = prev.pt;
  const TPoint2d& p2 = cur.pt;
  if (cur.IsArc()) {
    const TPoint2d c = cur.arc.Centre();
    const double r = Distance(c, p1);
    if (r <= kCoincide) return false;
    if (IsSamePoint(p1, p2, kVertexSnap)) return std::nullopt;
    const double r2 = Distance(c, p2);
    if (!(r2 > 0)) return std::nullopt;
    const TPoint2d u1{(p1.x - c.x) / r, (p1.y - c.y) / r};
    const TPoint2d u2{(p2.x - c.x) / r2, (p2.y - c.y) / r2};
    // Travelling clockwise, the centre lies on the right: the left piece is the larger.
    const double leftRadius = cur.arc.nSense == SENSE_CW ? r + distance : r - distance;
    const double rightRadius = cur.arc.nSense == SENSE_CW ? r - distance : r + distance;
    pieces[LEFT] = {{c.x + leftRadius * u1.x, c.y + leftRadius * u1.y}, {c.x + leftRadius * u2.x, c.y + leftRadius * u2.y}};
    pieces[RIGHT] = {{c.x + rightRadius * u1.x, c.y + rightRadius * u1.y}, {c.x + rightRadius * u2.x, c.y + rightRadius * u2.y}};
    return true;
  }
  const double len = Distance(p1, p2);
  if (len <= kCoincide) return false;
  const double nx = -(p2.y - p1.y) / len * distance;  // left normal
  const double ny = (p2.x - p1.x) / len * distance;
  pieces[LEFT] = {{p1.x + nx, p1.y + ny}, {p2.x + nx, p2.y + ny}};
  pieces[RIGHT] = {{p1.x - nx, p1.y - ny}, {p2.x - nx, p2.y - ny}};
  return true;
}

// Pieces of the edge from prev to cur; false when the edge has no curve.
bool EdgePieces(const DVPolyVertex& prev, const DVPolyVertex& cur, double distance, TPiece pieces[2]) {
  if (const std::optional<bool> direct = OffsetEdgePieces(prev, cur, distance, pieces)) return *direct;
  const Handle(Geom2d_Curve) curve = MakeEdgeCurve(prev, cur);
  return !curve.IsNull() && OffsetPieces(curve, cur.arc.nSense == SENSE_CW, distance, pieces);
}

// DVDrill::IsPointInContour at the tolerance kVertexSnap, by the quick test where it
// holds.
int IsInsideContour(const DVVertexList& list, const TPoint2d& p, int& onBoundary) {
  if (const std::optional<bool> quick = InsideByClearRay(list, p)) {
    onBoundary = 0;
    return *quick ? 1 : 0;
  }
  return DVDrill::IsPointInContour(list, p, onBoundary, kVertexSnap);
}

struct TSideResult {
  bool hasPoint = false;
  TInterPoint joint;
  int connType = 0;
  bool inside = false;
};

class COffsetBuilder {
 public:
  COffsetBuilder(DVDrill& drill, DVVertexList& w, double distance, double minimumLength)
      : m_drill(drill), m_w(w), m_d(distance), m_minLength(minimumLength) {}

  int DetectInteriorSide(int& interior);
  int Build(int buildSide, int contourSense, int direction, DVVertexList& r);
  int Code() const { return m_code; }

 private:
  // The corner at cur, between the edges prev -> cur and cur -> next: the vertices are
  // the working list's own.
  struct TCorner {
    TCorner(const DVVertexList& w, int p, int c, int n)
        : iPrev(p), iCur(c), iNext(n), prev(w.Value(p)), cur(w.Value(c)), next(w.Value(n)) {}
    int iPrev, iCur, iNext;  // where the vertices are in the working list
    DVPolyVertex prev;
    DVPolyVertex cur;
    DVPolyVertex next;
    TPiece pieces1[2], pieces2[2];
    double tol = 1e-6;
  };

  bool IsSmallArc(const TPoint2d& from, const DVPolyVertex& v) const;
  // Changes the arc sense of working-list vertex k and of the corner's copies of it:
  // later corners and the inside tests see the change.
  void SetSense(TCorner& c, int k, int sense);
  // Builds curves and pieces; false when the corner is skipped (null curve).
  bool PrepareCorner(TCorner& c);
  // EdgePieces of the working list's edge iFrom -> iTo (the vertices given), kept for
  // the edge last asked for while no sense changed: each edge is the second of one
  // corner and the first of the next.
  bool CachedEdgePieces(int iFrom, int iTo, const DVPolyVertex& from, const DVPolyVertex& to, TPiece pieces[2]);
  // -195 for a too short piece, else 0 with the side's result.
  int ExamineSide(const TCorner& c, int side, bool testInside, TSideResult& out) const;
  void AppendCorner(const TCorner& c, int side, const TSideResult& s, DVVertexList& r);

  DVDrill& m_drill;
  DVVertexList& m_w;
  double m_d;
  double m_minLength;
  int m_code = OFFSET_DONE;
  bool m_prevTrimmed = false;
  bool m_firstTrimmed = false;
  TPoint2d m_lastPiece2End;
  int m_senseChanges = 0;  // senses SetSense changed so far: the working list's only edits
  struct TEdgePieces {
    bool valid = false;
    bool ok = false;
    int from = 0, to = 0, senses = 0;
    TPiece pieces[2];
  } m_lastEdge;
};

bool COffsetBuilder::IsSmallArc(const TPoint2d& from, const DVPolyVertex& v) const {
  const CEdge edge = CEdge::FromVertexArc(from, v.pt, v.arc);
  const CCircArc* c = edge.Circular();
  if (!c) return false;
  const double r = c->GetRadius();
  const double sweep = edge.m_pCircle ? kTwoPi : c->GetSweep();
  const double chord = 2 * (r - m_d) * std::sin(sweep / 2);
  return r < m_d + kVertexSnap || chord < m_minLength + 1e-6 || m_d >= Distance(from, v.pt);
}

bool COffsetBuilder::CachedEdgePieces(int iFrom, int iTo, const DVPolyVertex& from, const DVPolyVertex& to,
                                      TPiece pieces[2]) {
  if (!m_lastEdge.valid || m_lastEdge.from != iFrom || m_lastEdge.to != iTo || m_lastEdge.senses != m_senseChanges) {
    m_lastEdge.ok = EdgePieces(from, to, m_d, m_lastEdge.pieces);
    m_lastEdge.valid = true;
    m_lastEdge.from = iFrom;
    m_lastEdge.to = iTo;
    m_lastEdge.senses = m_senseChanges;
  }
  pieces[LEFT] = m_lastEdge.pieces[LEFT];
  pieces[RIGHT] = m_lastEdge.pieces[RIGHT];
  return m_lastEdge.ok;
}

bool COffsetBuilder::PrepareCorner(TCorner& c) {
  // A corner's first edge is, unchanged, the previous corner's second one.
  const bool null1 = !CachedEdgePieces(c.iPrev, c.iCur, c.prev, c.cur, c.pieces1);
  const bool null2 = !null1 && !CachedEdgePieces(c.iCur, c.iNext, c.cur, c.next, c.pieces2);
  if (null1 || null2) {
    m_drill.m_nColor = 9;
    m_code = OFFSET_DONE_SKIPPED;
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, null1 ? "seg1 is null,maybe exists start-cut line!"
                                                              : "seg2 is null,maybe exists start-cut line!");
    return false;
  }
  const bool arc1 = c.cur.IsArc();
  const bool arc2 = c.next.IsArc();
  c.tol = (!arc1 && !arc2) ? 1e-6 : ((arc1 && arc2) ? kVertexSnap : 1e-5);
  return true;
}

int COffsetBuilder::ExamineSide(const TCorner& c, int side, bool testInside, TSideResult& out) const {
  const TPiece& p1 = c.pieces1[side];
  const TPiece& p2 = c.pieces2[side];
  if (IsSamePoint(p1.start, p1.end, kShortPiece) || IsSamePoint(p2.start, p2.end, kShortPiece)) return OFFSET_SHORT_PIECE;
  CInterCurve ic;
  out = TSideResult{};
  // Two straight pieces, the common corner of straight-edged contours, meet in closed
  // form; edge objects only where that cannot classify the point.
  const bool straight = !c.cur.IsArc() && !c.next.IsArc();
  bool met = straight && ic.PerformSegments(p1.start, p1.end, p2.start, p2.end, c.tol);
  std::optional<CEdge> e1, e2;
  if (!met) {
    e1.emplace(CEdge::FromVertexArc(p1.start, p1.end, c.cur.arc));
    e2.emplace(CEdge::FromVertexArc(p2.start, p2.end, c.next.arc));
    met = ic.Perform(*e1, *e2, 0, c.tol);
  }
  if (met && ic.myNbPoints >= 1) {
    out.hasPoint = true;
    out.joint = ic.ChooseJoint(true);
    out.connType = ic.myConnType;
    if (testInside) {
      int onBoundary = 0;
      out.inside = IsInsideContour(m_w, out.joint.Point(), onBoundary) != 0;
    }
  }
  return 0;
}

void COffsetBuilder::SetSense(TCorner& c, int k, int sense) {
  TArcData arc = m_w.Arc(k);
  if (arc.nSense != sense) ++m_senseChanges;
  arc.nSense = sense;
  m_w.SetArc(k, arc);
  for (auto [index, v] : {std::pair{c.iPrev, &c.prev}, std::pair{c.iCur, &c.cur}, std::pair{c.iNext, &c.next}}) {
    if (index == k) v->arc.nSense = sense;
  }
}

int COffsetBuilder::DetectInteriorSide(int& interior) {
  const int count = m_w.Length();
  int prev = count - 1;
  for (int j = 1; j <= count - 1; ++j) {
    TCorner c(m_w, prev, j, j + 1);
    const int curSense = c.cur.arc.nSense;
    const int nextSense = c.next.arc.nSense;
    if (c.cur.IsArc() && IsSmallArc(c.prev.pt, c.cur)) SetSense(c, j, SENSE_LINE);
    if (c.next.IsArc() && IsSmallArc(c.cur.pt, c.next)) SetSense(c, j + 1, SENSE_LINE);
    if (!PrepareCorner(c)) continue;
    TSideResult left, right;
    if (int rc = ExamineSide(c, LEFT, true, left)) return rc;
    if (int rc = ExamineSide(c, RIGHT, true, right)) return rc;
    prev = j;
    if (!left.hasPoint && !right.hasPoint) continue;  // the straightened arcs stay so
    SetSense(c, j, curSense);
    SetSense(c, j + 1, nextSense);
    const bool leftIn = left.hasPoint && left.inside;
    const bool rightIn = right.hasPoint && right.inside;
    if (leftIn != rightIn) {
      interior = leftIn ? LEFT : RIGHT;
      return 0;
    }
  }
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Can't find the construct way of the curve!");
  return OFFSET_NO_SIDE;
}

void COffsetBuilder::AppendCorner(const TCorner& c, int side, const TSideResult& s, DVVertexList& r) {
  const TPiece& p1 = c.pieces1[side];
  const TPiece& p2 = c.pieces2[side];
  auto joinArc = [&]() { return DVDrill::GetJoinArcData(c.prev, c.cur, c.next, p1.end, p2.start); };
  auto join = [&]() {
    r.Append(DVPolyVertex(p1.end, c.cur.arc));
    r.Append(DVPolyVertex(p2.start, joinArc()));
  };
  auto bridge = [&]() {
    r.Append(DVPolyVertex(p1.end, c.cur.arc));
    r.Append(DVPolyVertex(p2.start));
  };
  const TPoint2d ip = s.joint.Point();
  auto trim = [&]() { r.Append(DVPolyVertex(ip, c.cur.arc)); };
  auto trimSmallArc = [&]() {
    if (!m_prevTrimmed || r.IsEmpty()) {
      trim();
      return;
    }
    const double dL = Distance(r.Last().pt, p1.end);
    const double dI = Distance(ip, p1.end);
    if (dL > dI + kVertexSnap) {
      trim();
    } else if (dI > dL + kVertexSnap) {
      CLogger::GetInstance()->Write(CLogger::INFO, "[CC]Small arc extend:reverse arc direction.");
      r.Append(DVPolyVertex(ip, ReverseArcSense(c.cur.arc)));
    } else {
      CLogger::GetInstance()->Write(CLogger::INFO, "[CC]Small arc extend:translate small arc to segment.");
      r.Append(DVPolyVertex(ip));
    }
  };

  if (!s.hasPoint) {
    r.Append(DVPolyVertex(p1.end, c.cur.arc));
    r.Append(DVPolyVertex(p2.start, (c.cur.IsArc() || c.next.IsArc()) ? joinArc() : TArcData{}));
    return;
  }
  const int c1 = s.joint.posRel1;
  const int c2 = s.joint.posRel2;
  switch (s.connType) {
    case 0:  // line-line
      if (c1 == 0 && c2 == 0) trim();
      else if (c1 == 1 && c2 == 2) join();
      else if (c1 == 1 && c2 != 0) trim();
      else if (c1 != 0 && c2 != 0) bridge();
      else bridge();
      break;
    case 1:  // line-arc
      if (c1 == 0 && c2 == 0) trim();
      else if (c1 == 1) join();
      else if (c1 == 2 && c2 == 0) bridge();
      else if (c1 == 2) join();
      else if (c1 == 0) bridge();
      break;
    case 2:  // arc-line
      if (c1 == 0 && c2 == 0) trimSmallArc();
      else if (c1 != 0 && c2 != 0) join();
      else if (c1 == 0 && c2 == 1) bridge();
      else if (c1 == 0 && c2 == 2) trim();
      else if (c2 == 0) bridge();
      break;
    default:  // arc-arc
      if (c1 == 0 && c2 == 0) {
        trimSmallArc();
      } else if ((c1 == 0) != (c2 == 0)) {
        join();
      } else if (Distance(ip, p1.start) > Distance(ip, p1.end) && Distance(ip, p2.end) > Distance(ip, p2.start)) {
        trim();
      } else {
        join();
      }
      break;
  }
  m_prevTrimmed = c1 == 0 && c2 == 0;
}

int COffsetBuilder::Build(int buildSide, int contourSense, int direction, DVVertexList& r) {
  const int count = m_w.Length();
  m_prevTrimmed = false;
  m_firstTrimmed = false;
  // Arcs whose radius shrinks under this offset may become too small to keep.
  const int shrinkingSense = direction == 1 ? contourSense : (contourSense == SENSE_CW ? SENSE_CCW : SENSE_CW);
  auto straightenIfSmall = [&](TCorner& c, const TPoint2d& from, int k) {
    if (m_w.Sense(k) != shrinkingSense) return;
    const DVPolyVertex v = m_w.Value(k);
    const CEdge edge = CEdge::FromVertexArc(from, v.pt, v.arc);
    const CCircArc* circ = edge.Circular();
    if (!circ) return;
    const double rad = circ->GetRadius();
    const double sweep = edge.m_pCircle ? kTwoPi : circ->GetSweep();
    if (rad < m_d + kVertexSnap || 2 * (rad - m_d) * std::sin(sweep / 2) < m_minLength + 1e-6) {
      SetSense(c, k, SENSE_LINE);
    }
  };
  int prev = count - 1;
  for (int j = 1; j <= count - 1; ++j) {
    TCorner c(m_w, prev, j, j + 1);
    straightenIfSmall(c, c.prev.pt, j);
    straightenIfSmall(c, c.cur.pt, j + 1);
    if (!PrepareCorner(c)) continue;
    TSideResult s;
    if (int rc = ExamineSide(c, buildSide, false, s)) return rc;
    AppendCorner(c, buildSide, s, r);
    if (j == 1) m_firstTrimmed = m_prevTrimmed && s.hasPoint;
    m_lastPiece2End = c.pieces2[buildSide].end;
    prev = j;
  }
  if (r.Length() >= 2) {
    TArcData closing = m_w.Last().arc;
    if (m_prevTrimmed && m_firstTrimmed && closing.nSense != SENSE_LINE) {
      const double m = Distance(r.Last().pt, m_lastPiece2End);
      const double o = Distance(r.First().pt, m_lastPiece2End);
      if (m < o - kVertexSnap) {
        CLogger::GetInstance()->Write(CLogger::INFO, "[START-END]Small arc extend:reverse arc direction.");
        closing = ReverseArcSense(closing);
      } else if (m <= o + kVertexSnap) {
        CLogger::GetInstance()->Write(CLogger::INFO, "[START-END]Small arc extend:translate small arc to segment.");
        closing.nSense = SENSE_LINE;
      }
    }
    r.Append(DVPolyVertex(r.First().pt, closing));
  }
  return 0;
}

// Distance from p to the edge start -> end that carries the end vertex's arc data.
double DistanceToEdge(const TPoint2d& p, const TPoint2d& start, const TPoint2d& end, const TArcData& arcData) {
  if (arcData.nSense == SENSE_CW || arcData.nSense == SENSE_CCW) {
    const TPoint2d c = arcData.Centre();
    const double r = Distance(start, c);
    if (r > kCoincide) {
      if (IsSamePoint(start, end, kVertexSnap)) return std::fabs(Distance(p, c) - r);
      const CArc arc(start, end, arcData);
      if (arc.m_bValid) {
        const TPoint2d ac = arc.m_centre;
        const double a0 = std::atan2(start.y - ac.y, start.x - ac.x);
        const double ap = std::atan2(p.y - ac.y, p.x - ac.x);
        double along = arc.GetSense() == SENSE_CCW ? ap - a0 : a0 - ap;
        along = std::fmod(along, kTwoPi);
        if (along < 0) along += kTwoPi;
        if (along <= arc.GetSweep()) return std::fabs(Distance(p, ac) - arc.m_fRadius);
        return std::min(Distance(p, start), Distance(p, end));
      }
    }
  }
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - start.x) * dx + (p.y - start.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return Distance(p, {start.x + t * dx, start.y + t * dy});
}

}  // namespace

// An inward offset wider than the contour folds over: its corners land on or beyond
// the outline instead of at the offset distance inside it, and the folded contour
// looks like a valid one. Every vertex of a sound inward offset lies inside the
// outline and at least the offset distance from it, less what the clean-up of the
// result may move a vertex.
// InwardOffsetHolds for a straight-edged outline, when the least distance is well
// clear of the inside test's boundary tolerance: a vertex at least that far from every
// edge is off the boundary, so the parity of the edges a ray towards negative x
// crosses decides inside. One sweep in y over the result's vertices keeps the edges
// whose y-range, widened by the least distance, holds the vertex: only those can be
// crossed or be too near.
static bool StraightInwardOffsetHolds(const DVVertexList& outline, const DVVertexList& result, double least) {
  struct TSweepEdge {
    TPoint2d a, b;
    double lo, hi;  // y-range
  };
  std::vector<TSweepEdge> edges;
  edges.reserve(static_cast<std::size_t>(outline.Length()));
  for (int i = 1; i < outline.Length(); ++i) {
    const TPoint2d& a = outline.Point(i);
    const TPoint2d& b = outline.Point(i + 1);
    edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
  }
  std::sort(edges.begin(), edges.end(), [](const TSweepEdge& u, const TSweepEdge& v) { return u.lo < v.lo; });
  std::vector<TPoint2d> points;
  points.reserve(static_cast<std::size_t>(result.Length()));
  for (int i = 1; i <= result.Length(); ++i) points.push_back(result.Point(i));
  std::sort(points.begin(), points.end(), [](const TPoint2d& u, const TPoint2d& v) { return u.y < v.y; });
  const double leastSq = least * least;
  std::vector<const TSweepEdge*> active;
  std::size_t next = 0;
  for (const TPoint2d& p : points) {
    while (next < edges.size() && edges[next].lo - least <= p.y) active.push_back(&edges[next++]);
    bool inside = false;
    for (std::size_t k = 0; k < active.size();) {
      const TSweepEdge& e = *active[k];
      if (e.hi + least < p.y) {
        active[k] = active.back();
        active.pop_back();
        continue;
      }
      ++k;
      const double dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
      if ((e.a.y > p.y) != (e.b.y > p.y) && e.a.x + (p.y - e.a.y) * dx / dy < p.x) inside = !inside;
      const double len2 = dx * dx + dy * dy;
      const double t = len2 > 0 ? std::clamp(((p.x - e.a.x) * dx + (p.y - e.a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      const double ex = p.x - e.a.x - t * dx, ey = p.y - e.a.y - t * dy;
      const double dSq = ex * ex + ey * ey;
      // Near the limit the distance is taken as the full test takes it, to the last bit.
      if (dSq < leastSq * (1 + 1e-9) && Distance(p, {e.a.x + t * dx, e.a.y + t * dy}) < least) return false;
    }
    if (!inside) return false;
  }
  return true;
}

bool InwardOffsetHolds(const DVVertexList& outline, const DVVertexList& result, double distance, double allowance) {
  const int n = outline.Length();
  if (distance - allowance > 4 * kVertexSnap && HasArcVertex(outline) == 0) {
    return StraightInwardOffsetHolds(outline, result, distance - allowance);
  }
  for (const DVPolyVertex& v : result) {
    int on = 0;
    if (IsInsideContour(outline, v.pt, on) != 1 || on) return false;
    for (int i = 1; i < n; ++i) {
      const DVPolyVertex& a = outline.Value(i);
      const DVPolyVertex& b = outline.Value(i + 1);
      if (DistanceToEdge(v.pt, a.pt, b.pt, b.arc) < distance - allowance) return false;
    }
  }
  return true;
}

int DVDrill::OffsetContour(double distance, double minimumLength, double halfDistance, int direction) {
  auto fail = [this](int code) {
    m_nColor = 7;
    Redisplay();
    return code;
  };
  // A distance that is not a positive number has no side to offset to.
  if (!(distance > 0.0) || !std::isfinite(distance)) return fail(OFFSET_INVALID);
  const int count = m_seqVertex.Length();
  if (count < 2) return fail(OFFSET_NOT_CLOSED);

  // Preparation of the working copy.
  DVVertexList w;
  w.Reserve(count + 1);
  const TPoint2d first = m_seqVertex.First().pt;
  for (int i = 1; i <= count; ++i) {
    const DVPolyVertex& v = m_seqVertex.Value(i);
    w.Append(DVPolyVertex(v.pt, v.arc));
    if (i >= 2 && i < count && IsSamePoint(v.pt, first)) {
      CLogger::GetInstance()->WriteLine(
          CLogger::WARNING, "Self inter point and start vertex overlap,\ntreat self inter point as end vertex([%d] vertexs dropped)",
          count - i);
      break;
    }
  }
  CloseContour(w, 0.02);
  if (w.Length() < 2 || !IsListClosed(w)) return fail(OFFSET_NOT_CLOSED);
  RemoveShortEdges(w, minimumLength);
  RemoveCollinearVertices(w);
  AutoRepairCenterPoint(w);
  if (HasSelfIntersection(w)) {
    if (!ProcessSelfIntersections(w) || HasSelfIntersection(w)) return fail(OFFSET_SELF_INTERSECTING);
    CLogger::GetInstance()->Write(CLogger::INFO, "Pretreatment self inter point successfully!");
  }
  w.SetArc(1, w.Arc(w.Length()));
  if (!CanOffset(w, halfDistance, direction)) return fail(OFFSET_TOO_SMALL);
  if (w.Length() < 2) return fail(OFFSET_TOO_FEW);

  DVVertexList r;
  int code = OFFSET_DONE;
  if (w.Length() == 2) {
    const DVPolyVertex& v2 = w.Value(2);
    if (!v2.IsArc()) {
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Invalid object for offsetting!");
      return fail(OFFSET_INVALID);
    }
    const double radius = Distance(v2.pt, v2.arc.Centre());
    const double newRadius = direction == 1 ? radius - distance : radius + distance;
    if (direction == 1 && newRadius <= 1e-6) return fail(OFFSET_INVALID);
    const TPoint2d top{v2.arc.fCx, v2.arc.fCy + newRadius};
    r.Append(DVPolyVertex(top));
    r.Append(DVPolyVertex(top, v2.arc));
  } else {
    // Two vertices at most per corner, and the closing one.
    r.Reserve(2 * w.Length() + 1);
    COffsetBuilder builder(*this, w, distance, minimumLength);
    int interior = LEFT;
    if (int rc = builder.DetectInteriorSide(interior)) return fail(rc);
    const int contourSense = interior == LEFT ? SENSE_CCW : SENSE_CW;
    const int buildSide = direction == 1 ? interior : 1 - interior;
    if (int rc = builder.Build(buildSide, contourSense, direction, r)) return fail(rc);
    code = builder.Code();
    // Nothing built is a failure, whatever corners were skipped on the way.
    if (r.Length() < 2) return fail(OFFSET_RESULT_TOO_SMALL);
    const bool arcs = HasArcVertex(r) != 0;
    if ((!arcs && r.Length() < 4) || (arcs && r.Length() < 3)) return fail(OFFSET_RESULT_TOO_SMALL);
    RemoveShortEdges(r, minimumLength / 2);
    RemoveCollinearVertices(r);
    AutoRepairCenterPoint(r);
    if (HasSelfIntersection(r)) return fail(OFFSET_SELF_INTERSECTING_RESULT);
    if (direction == 1 && !InwardOffsetHolds(w, r, distance, minimumLength + 1e-3 * distance + 1e-6)) {
      return fail(OFFSET_RESULT_TOO_SMALL);
    }
  }

  // The result's links move over (both lists use the common allocator); no copy.
  m_seqVertex.Clear();
  m_seqVertex.Append(r);
  m_bRectValid = 0;
  const int color = m_nColor;
  m_nColor = 220;
  ApplyEngineStyle();
  m_nColor = color;
  CamServices::Layers().RedrawDrill(*this, 0);
  return code;
}

int DVDrill::CanOffset(const DVVertexList& list, double halfDistance, int direction) const {
  const double t = 2 * halfDistance + 1e-6;
  if (direction == 1 && m_nDCode > 3 && m_bFlash == 0 && m_pAperture && m_pAperture->nType == ATYPE_CIRCLE &&
      halfDistance >= m_pAperture->Modifier(1) / 2) {
    return 0;
  }
  const int count = list.Length();
  if (count == 3 && IsListClosed(list) && !list.Value(2).IsArc() && !list.Value(3).IsArc()) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Line Segment can't be offset!");
    return 0;
  }
  if (count < 4 || count > 5) return 1;
  auto pt = [&list](int i) { return list.Point(i); };
  auto examine = [&](const int (*pairs)[2], int n, bool triangle) {
    for (int k = 0; k < n; ++k) {
      const TPoint2d a = pt(pairs[k][0]);
      const TPoint2d b = pt(pairs[k][1]);
      if (Distance(a, b) > t) continue;
      if (triangle) {
        if (direction == 1) return 0;
        continue;
      }
      int onBoundary = 0;
      const bool inside = IsPointInContour(list, {(a.x + b.x) / 2, (a.y + b.y) / 2}, onBoundary, 1e-6) != 0;
      if ((direction == 1 && inside) || (direction != 1 && !inside)) return 0;
    }
    return 1;
  };
  if (count == 5) {
    if (direction != 1) return 1;
    int shortSides = 0;
    const int sides[4][2] = {{2, 3}, {3, 4}, {4, 5}, {5, 2}};
    for (const auto& s : sides) {
      if (Distance(pt(s[0]), pt(s[1])) <= t) ++shortSides;
    }
    if (shortSides <= 1) return 1;
    if (shortSides >= 3) return 0;
    if (!HasArcVertex(list)) return 0;
    const int diagonals[2][2] = {{1, 3}, {2, 4}};
    return examine(diagonals, 2, false);
  }
  const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  return examine(pairs, 3, true);
}
