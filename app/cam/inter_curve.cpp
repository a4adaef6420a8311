/*
 * Finds where two edges, each a segment or a circular arc, meet, and classes every point found
 * against both pieces. Perform stores the edges and goes through Compute to CalcNbPoints, which
 * picks the routine for the pair of shapes and runs it in doubles, then once more with exact
 * arithmetic if a point cannot be classed. Candidates go to myPoints, at most two, and those lying
 * on both pieces are copied to myInnerPoints. ChooseJoint and TurnAngle read the stored points and
 * edges, so they belong after a successful Perform.
 */
#include "app/cam/inter_curve.h"

#include <cmath>

#include "app/cam/exact_intersect.h"
#include "app/shell/core/logger.h"

namespace {

// Class of a point on a segment: 0 on it, 1 beyond the end, 2 before the start,
// -1 off its line (not classifiable).
int ClassOnSegment(const CSegment& s, const TPoint2d& p) {
  switch (s.PointPosition(p)) {
    case 0: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return -1;
  }
}

// Class of a point on an arc or circle: 0 on it, 3 on its circle outside the arc, -1 off it.
int ClassOnCircular(const CCircArc& c, const TPoint2d& p, double arcTol) {
  switch (c.PointPosition(p, arcTol)) {
    case 0: return 0;
    case 5: return 3;
    default: return -1;
  }
}

// Line through p1, p2 with the circle in doubles; -1 for a line without direction.
int DoubleLineCircle(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& o, double r, TPoint2d out[2]) {
  const double dx = p2.x - p1.x;
  const double dy = p2.y - p1.y;
  // Both differences this small leave no usable direction. The callers' loops then run zero times,
  // so -1 acts like no crossing.
  if (std::fabs(dx) <= 1e-6 && std::fabs(dy) <= 1e-6) return -1;
  const TPoint2d a{p1.x - o.x, p1.y - o.y};
  const TPoint2d b{p2.x - o.x, p2.y - o.y};
  double theta = 0.0;
  // Nearly upright and nearly level lines are snapped to the axis, which also keeps dy / dx away
  // from a zero divisor.
  if (std::fabs(dx) <= 1e-6) {
    theta = dy > 0 ? kPi / 2 : -kPi / 2;
  } else if (std::fabs(dy) <= 1e-6) {
    theta = dx < 0 ? kPi : 0.0;
  } else {
    // atan covers only half a turn, so a line running left needs the extra half turn to keep its
    // direction.
    theta = std::atan(dy / dx) + (dx < 0 ? kPi : 0.0);
  }
  const double cs = std::cos(theta);
  const double sn = std::sin(theta);
  // Signed distance of the line from the centre, averaged over both given points to even out
  // rounding. For the line (0, 3) to (10, 3) and a circle of radius 5 at the origin, c = 3, the
  // foot is (0, 3), t = 4 and the points are (4, 3) and (-4, 3).
  const double c = ((a.y * cs - a.x * sn) + (b.y * cs - b.x * sn)) / 2;
  const TPoint2d foot{o.x - c * sn, o.y + c * cs};
  // Tested before the two-point case, so a near tangent gives one point instead of two almost
  // equal ones.
  if (std::fabs(std::fabs(c) - r) <= 1e-6) {
    out[0] = foot;
    return 1;
  }
  if (r > std::fabs(c)) {
    const double t = std::sqrt(r * r - c * c);
    out[0] = {foot.x + t * cs, foot.y + t * sn};
    out[1] = {foot.x - t * cs, foot.y - t * sn};
    return 2;
  }
  return 0;
}

// Two circles in doubles; sameCircle set when they are one circle.
int DoubleCircleCircle(const TPoint2d& c1, double r1, const TPoint2d& c2, double r2, TPoint2d out[2], bool& same) {
  same = false;
  const double d = Distance(c1, c2);
  if (d <= 1e-8 && std::fabs(r1 - r2) < 1e-8) {
    same = true;
    return 0;
  }
  // Too far apart, or one circle inside the other without touching.
  if (d > r1 + r2 || d < std::fabs(r1 - r2)) return 0;
  const double vx = c2.x - c1.x;
  const double vy = c2.y - c1.y;
  if (std::fabs(r1 + r2 - d) < 1e-8) {
    out[0] = {c1.x + vx * r1 / d, c1.y + vy * r1 / d};
    return 1;
  }
  if (d <= 0.0) return 0;
  // Distance from c1 along the centre line to the common chord; h below is the square of half that
  // chord. Two circles of radius 5 at (0, 0) and (6, 0) give l = 3, h = 16 and the points (3, -4)
  // and (3, 4).
  const double l = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const double h = r1 * r1 - l * l;
  const TPoint2d m{c1.x + vx * l / d, c1.y + vy * l / d};
  if (h < -1e-8) return 0;
  // The circles just touch; rounding may leave h slightly negative, which must not reach sqrt.
  if (h <= 1e-8) {
    const double o = h <= 0 ? 0.0 : std::sqrt(h);
    out[0] = {m.x + o * vy / d, m.y - o * vx / d};
    return 1;
  }
  const double o = std::sqrt(h);
  out[0] = {m.x + o * vy / d, m.y - o * vx / d};
  out[1] = {m.x - o * vy / d, m.y + o * vx / d};
  return 2;
}

}  // namespace

// Calculates at once with a tolerance of 1e-6. The result of Perform is not passed on, so read
// myIsDone afterwards.
CInterCurve::CInterCurve(const shared_ptr_s<CEdge>& edge1, const shared_ptr_s<CEdge>& edge2, int skipEndContact) {
  Perform(edge1, edge2, skipEndContact, 1e-6);
}

bool CInterCurve::Perform(const shared_ptr_s<CEdge>& edge1, const shared_ptr_s<CEdge>& edge2, int skipEndContact,
                          double tol) {
  myIsDone = 0;
  // A rejected edge leaves the points and edges of an earlier call in place, so only the return
  // value or myIsDone tells whether they belong to this call.
  if (!edge1 || !edge2 || !edge1->IsValid() || !edge2->IsValid()) return false;
  myEdge1 = edge1;
  myEdge2 = edge2;
  m_e1 = myEdge1.get();
  m_e2 = myEdge2.get();
  return Compute(skipEndContact, tol);
}

// Keeps bare pointers to the caller's edges instead of sharing ownership. Both edges must outlive
// any later ChooseJoint or TurnAngle on this object.
bool CInterCurve::Perform(const CEdge& edge1, const CEdge& edge2, int skipEndContact, double tol) {
  myIsDone = 0;
  if (!edge1.IsValid() || !edge2.IsValid()) return false;
  myEdge1.reset();
  myEdge2.reset();
  m_e1 = &edge1;
  m_e2 = &edge2;
  return Compute(skipEndContact, tol);
}

bool CInterCurve::Compute(int skipEndContact, double tol) {
  // With myCompute off the edges are stored and the call succeeds without touching the points,
  // which is enough for TurnAngle.
  if (myCompute && !CalcNbPoints(skipEndContact, tol)) return false;
  myIsDone = 1;
  return true;
}

bool CInterCurve::CalcNbPoints(int skipEndContact, double tol) {
  const bool seg1 = m_e1->IsSegment();
  const bool seg2 = m_e2->IsSegment();
  // 0 is two segments, 1 segment then arc, 2 arc then segment, 3 two arcs. RunPass relies on these
  // numbers.
  myConnType = seg1 && seg2 ? 0 : (seg1 ? 1 : (seg2 ? 2 : 3));
  myExactPass = 0;
  Pass result = RunPass(skipEndContact, tol, false, kVertexSnap);
  // Retry comes only from the pass in doubles; the exact pass ends in Done or Failed, so there is
  // no third try.
  if (result == Pass::Retry) {
    myExactPass = 1;
    result = RunPass(skipEndContact, tol, true, 1e-5);
  }
  if (result != Pass::Done) return false;
  CollectInnerPoints();
  return true;
}

// Appends, so myNbInnerPoints must be 0 beforehand; RunPass and PerformSegments see to that.
void CInterCurve::CollectInnerPoints() {
  for (int i = 0; i < myNbPoints; ++i) {
    if (IsOnBothPieces(myPoints[i])) myInnerPoints[myNbInnerPoints++] = myPoints[i];
  }
}

bool CInterCurve::PerformSegments(const TPoint2d& s1, const TPoint2d& e1, const TPoint2d& s2, const TPoint2d& e2,
                                  double tol) {
  // Segments on the stack: the constructor's length test is not needed, as a segment
  // counts as valid whatever its length.
  CSegment first, second;
  first.m_start = s1;
  first.m_end = e1;
  second.m_start = s2;
  second.m_end = e2;
  myIsDone = 0;
  myEdge1.reset();
  myEdge2.reset();
  // No edges are kept, as the segments die with this call; TurnAngle then returns 0.
  m_e1 = m_e2 = nullptr;
  myConnType = 0;
  myExactPass = 0;
  myNbPoints = 0;
  myNbInnerPoints = 0;
  for (int i = 0; i < 2; ++i) myPoints[i] = myInnerPoints[i] = TInterPoint{};
  // There is no exact second pass here, so a point that cannot be classed makes the call fail.
  if (LineLine(first, second, tol, false) != Pass::Done) return false;
  CollectInnerPoints();
  myIsDone = 1;
  return true;
}

CInterCurve::Pass CInterCurve::RunPass(int skipEndContact, double tol, bool exact, double arcTol) {
  // Candidates from the first pass must go before the exact one, or they would fill the two places
  // that AddCandidate allows.
  myNbPoints = 0;
  myNbInnerPoints = 0;
  for (int i = 0; i < 2; ++i) myPoints[i] = myInnerPoints[i] = TInterPoint{};
  switch (myConnType) {
    case 0: return LineLine(tol, exact);
    case 1: return LineCircle(skipEndContact, tol, exact, arcTol, true);
    case 2: return LineCircle(skipEndContact, tol, exact, arcTol, false);
    case 3: return CircleCircle(skipEndContact, tol, exact, arcTol);
    default:
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "[CInterCurve::CalcNbPoints]impossible here,unknown myConnType!");
      return Pass::Failed;
  }
}

void CInterCurve::AddCandidate(const TPoint2d& p, int rel1, int rel2) {
  if (myNbPoints >= 2) return;
  myPoints[myNbPoints++] = TInterPoint{rel1, rel2, p.x, p.y};
}

// In the pass in doubles this only asks for the exact one. In the exact pass it replaces the -1 of
// the failed side by 3 for an arc or 4 for a segment, and the whole calculation fails, though the
// candidate stays in myPoints.
CInterCurve::Pass CInterCurve::Unclassified(bool exact, TInterPoint& record, bool firstIsCircle, bool secondIsCircle,
                                            int failedSide, const char* message) {
  if (!exact) return Pass::Retry;
  if (failedSide == 1) record.posRel1 = firstIsCircle ? 3 : 4;
  if (failedSide == 2) record.posRel2 = secondIsCircle ? 3 : 4;
  if (myLog) CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", message);
  return Pass::Failed;
}

CInterCurve::Pass CInterCurve::LineLine(double tol, bool exact) {
  return LineLine(*m_e1->m_pSegment, *m_e2->m_pSegment, tol, exact);
}

CInterCurve::Pass CInterCurve::LineLine(const CSegment& s1, const CSegment& s2, double tol, bool exact) {
  // A joint from the end of the first to the start of the second is taken as it is. This also
  // finds the joint of two segments in one straight line, such as (0, 0) to (5, 0) and (5, 0) to
  // (9, 0), which the parallel test below would leave without a point.
  if (IsSamePoint(s1.m_end, s2.m_start, tol)) {
    AddCandidate(s1.m_end, 0, 0);
    return Pass::Done;
  }
  TPoint2d p;
  if (exact) {
    TPoint2d out[1];
    if (ExactLineLine(s1.m_start, s1.m_end, s2.m_start, s2.m_end, out) == 0) return Pass::Done;
    p = out[0];
  } else {
    const double d1x = s1.m_end.x - s1.m_start.x, d1y = s1.m_end.y - s1.m_start.y;
    const double d2x = s2.m_end.x - s2.m_start.x, d2y = s2.m_end.y - s2.m_start.y;
    const double t = d1x * d2y - d1y * d2x;
    // Parallel lines are a success with no points, not a failure.
    if (std::fabs(t) < 1e-8) return Pass::Done;
    // Position along the first segment, 0 at its start and 1 at its end. (0, 0) to (10, 0) with
    // (4, -2) to (4, 2) gives t = 40, u = 16 / 40 = 0.4 and the point (4, 0). Values outside 0 to
    // 1 are kept, and the classes tell where the point lies.
    const double u = ((s1.m_start.y - s2.m_start.y) * d2x - (s1.m_start.x - s2.m_start.x) * d2y) / t;
    p = {s1.m_start.x + u * d1x, s1.m_start.y + u * d1y};
  }
  const int c1 = ClassOnSegment(s1, p);
  const int c2 = ClassOnSegment(s2, p);
  AddCandidate(p, c1, c2);
  TInterPoint& rec = myPoints[myNbPoints - 1];
  if (c1 < 0) return Unclassified(exact, rec, false, false, 1, "[CInterCurve::CalcNbPoints_LL1]Calculate error,unknown [posRel]!");
  if (c2 < 0) return Unclassified(exact, rec, false, false, 2, "[CInterCurve::CalcNbPoints_LL2]Calculate error,unknown [posRel]!");
  return Pass::Done;
}

CInterCurve::Pass CInterCurve::LineCircle(int skipEndContact, double tol, bool exact, double arcTol, bool lineFirst) {
  const CSegment& seg = lineFirst ? *m_e1->m_pSegment : *m_e2->m_pSegment;
  const CCircArc& circ = lineFirst ? *m_e2->Circular() : *m_e1->Circular();
  // Only the joint in edge order counts: end of the first to start of the second. It ends the
  // search, so a second crossing is not reported unless skipEndContact is set.
  if (!skipEndContact) {
    if (lineFirst && IsSamePoint(seg.m_end, circ.m_start, tol)) {
      AddCandidate(circ.m_start, 0, 0);
      return Pass::Done;
    }
    if (!lineFirst && IsSamePoint(circ.m_end, seg.m_start, tol)) {
      AddCandidate(circ.m_end, 0, 0);
      return Pass::Done;
    }
  }
  TPoint2d pts[2];
  const int n = exact ? ExactLineCircle(seg.m_start, seg.m_end, circ.GetCentre(), circ.GetRadius(), pts)
                      : DoubleLineCircle(seg.m_start, seg.m_end, circ.GetCentre(), circ.GetRadius(), pts);
  for (int i = 0; i < n; ++i) {
    const int cs = ClassOnSegment(seg, pts[i]);
    const int cc = ClassOnCircular(circ, pts[i], arcTol);
    // The first class always belongs to the first edge, whichever of the two is the line.
    AddCandidate(pts[i], lineFirst ? cs : cc, lineFirst ? cc : cs);
    TInterPoint& rec = myPoints[myNbPoints - 1];
    if (cs < 0) {
      return lineFirst ? Unclassified(exact, rec, false, true, 1, "[CInterCurve::CalcNbPoints_LC1]Calculate error,unknown [posRel]!")
                       : Unclassified(exact, rec, true, false, 2, "[CInterCurve::CalcNbPoints_CL1]Calculate error,unknown [posRel]!");
    }
    if (cc < 0) {
      return lineFirst ? Unclassified(exact, rec, false, true, 2, "[CInterCurve::CalcNbPoints_LC2]Calculate error,unknown[posRel]!")
                       : Unclassified(exact, rec, true, false, 1, "[CInterCurve::CalcNbPoints_CL2]Calculate error,unknown[posRel]!");
    }
  }
  return Pass::Done;
}

CInterCurve::Pass CInterCurve::CircleCircle(int skipEndContact, double tol, bool exact, double arcTol) {
  const CCircArc& a = *m_e1->Circular();
  const CCircArc& b = *m_e2->Circular();
  if (!skipEndContact && IsSamePoint(a.m_end, b.m_start, tol)) {
    AddCandidate(a.m_end, 0, 0);
    return Pass::Done;
  }
  TPoint2d pts[2];
  bool same = false;
  const int n = exact ? ExactCircleCircle(a.GetCentre(), a.GetRadius(), b.GetCentre(), b.GetRadius(), pts, same)
                      : DoubleCircleCircle(a.GetCentre(), a.GetRadius(), b.GetCentre(), b.GetRadius(), pts, same);
  // One shared circle has no separate crossings, so only common end points can serve.
  if (same) {
    SameCircleEnds(a, b, tol);
    return Pass::Done;
  }
  for (int i = 0; i < n; ++i) {
    const int c1 = ClassOnCircular(a, pts[i], arcTol);
    const int c2 = ClassOnCircular(b, pts[i], arcTol);
    AddCandidate(pts[i], c1, c2);
    TInterPoint& rec = myPoints[myNbPoints - 1];
    if (c1 < 0) return Unclassified(exact, rec, true, true, 1, "[CInterCurve::CalcNbPoints_CC1]Calculate error,unknown[posRel]!");
    if (c2 < 0) return Unclassified(exact, rec, true, true, 2, "[CInterCurve::CalcNbPoints_CC2]Calculate error,unknown[posRel]!");
  }
  return Pass::Done;
}

void CInterCurve::SameCircleEnds(const CCircArc& a, const CCircArc& b, double tol) {
  const bool endStart = IsSamePoint(a.m_end, b.m_start, tol);
  const bool startEnd = IsSamePoint(a.m_start, b.m_end, tol);
  const bool startStart = IsSamePoint(a.m_start, b.m_start, tol);
  const bool endEnd = IsSamePoint(a.m_end, b.m_end, tol);
  // Arcs that follow one another take precedence over arcs that share a start or an end. Two arcs
  // that together make a full circle give both joints, which needs skipEndContact, since
  // CircleCircle otherwise stops at the first.
  if (endStart || startEnd) {
    if (endStart) AddCandidate(a.m_end, 0, 0);
    if (startEnd) AddCandidate(b.m_end, 0, 0);
  } else if (startStart || endEnd) {
    if (startStart) AddCandidate(a.m_start, 0, 0);
    if (endEnd) AddCandidate(a.m_end, 0, 0);
  } else {
    CLogger::GetInstance()->WriteLine(
        CLogger::TEST, "The two arc(circle) is in the same circle and not ENDPOINT-INTER,No Point After 2010/06/24 10:16.");
  }
}

const TInterPoint& CInterCurve::ChooseJoint(bool useDistance) const {
  // With no points this is the cleared record, so check myNbPoints before using the result.
  if (myNbPoints <= 1) return myPoints[0];
  const TInterPoint& p1 = myPoints[0];
  const TInterPoint& p2 = myPoints[1];
  auto byClasses = [&]() -> const TInterPoint& {
    // Judges the first point alone: classes 0 and 1 put it on just one piece and pick the second
    // point, while 0 and 0, or 1 and 2, keep the first.
    const bool onlyOne = (p1.posRel1 == 0) != (p1.posRel2 == 0);
    return onlyOne ? p2 : p1;
  };
  if (!useDistance) return byClasses();
  const bool both1 = IsOnBothPieces(p1) != 0;
  const bool both2 = IsOnBothPieces(p2) != 0;
  // A point on both pieces beats one that is not; distance matters only when the two are equal in
  // this.
  if (both1 != both2) return both1 ? p1 : p2;
  const TPoint2d end1 = m_e1->EndPoint();
  const TPoint2d start2 = m_e2->StartPoint();
  // A tie counts as the first point being nearer. If the two distances disagree, the classes
  // decide.
  const bool endNearer2 = Distance(end1, p2.Point()) < Distance(end1, p1.Point());
  const bool startNearer2 = Distance(start2, p2.Point()) < Distance(start2, p1.Point());
  if (endNearer2 && startNearer2) return p2;
  if (!endNearer2 && !startNearer2) return p1;
  return byClasses();
}

// The result lies strictly between minus and plus one full turn and is not reduced to the shorter
// way round: three quarters of a turn stays so and does not become minus a quarter.
double CInterCurve::TurnAngle() const {
  if (!m_e1 || !m_e2) return 0.0;
  double d = m_e2->DirectionAt(true) - m_e1->DirectionAt(false);
  while (d >= kTwoPi) d -= kTwoPi;
  while (d <= -kTwoPi) d += kTwoPi;
  return d;
}
