// Raw offset polyline: moved segments and the joins between neighbours.
#include "app/cam/raw_offset.h"

#include <cmath>

#include "app/cam/segment_crossing.h"

namespace {

// Merging means that a join may leave target no longer than it was; MakeRawOffset relies on this
// when it tests for a size of 1.
void Append(TBulgePolyline& target, const TBulgeVertex& v) { AppendOrMerge(target, v, kSameVertex); }
void Append(TBulgePolyline& target, const TPoint2d& p, double bulge) { Append(target, TBulgeVertex{p.x, p.y, bulge}); }

// A collapsed arc joins like a straight segment.
bool JoinsAsLine(const TOffsetSegment& s) { return s.collapsed || IsStraight(s.start); }

// A t below 0 or above 1 gives a point on the segment's extension.
TPoint2d PointOn(const TPoint2d& a, const TPoint2d& b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

double Dist2(const TPoint2d& a, const TPoint2d& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Bulge of the arc from p to the end of s about c, keeping s's sense: a shorter arc
// when the angle runs the same way as the bulge, else the bulge as it was.
double RemainingBulge(const TPoint2d& p, const TOffsetSegment& s, const TPoint2d& c) {
  // A bulge is the tangent of a quarter of the sweep: a remaining quarter turn gives tan(pi / 8),
  // about 0.414, and a half circle gives 1.
  const double theta = AngleDelta(AngleAbout(p, c), AngleAbout(s.end.Pos(), c));
  return (theta > 0) == (s.start.bulge > 0) ? std::tan(theta / 4) : s.start.bulge;
}

// The arc that ends at s1's moved end now ends at p: shorten the last vertex's bulge.
void TrimLastVertexAt(TBulgePolyline& target, const TOffsetSegment& s1, const TPoint2d& c, const TPoint2d& p) {
  // The target must not be empty, and its last vertex must still be the start of s1, so call this
  // before appending the crossing point.
  TBulgeVertex& last = target.vertices.back();
  if (IsStraight(last) || SamePoint(last, s1.end, kOffsetEps)) return;
  // The join before may already have moved the start of s1, so the arc is rebuilt from where the
  // last vertex stands now.
  const TArcCircle arc = ArcOfBulge(last, s1.end);
  const double theta = AngleDelta(AngleAbout(last.Pos(), arc.centre), AngleAbout(p, c));
  if ((theta > 0) == (last.bulge > 0)) last.bulge = std::tan(theta / 4);
}

// Of a line's one or two circle solutions, the one to take: the only one, else the one
// strictly nearer to the reference point (the second on a tie).
double ChooseSolution(const TLineCircle& s, const TPoint2d& l0, const TPoint2d& l1, const TPoint2d& ref) {
  if (s.count == 1) return s.t0;
  return Dist2(PointOn(l0, l1, s.t0), ref) < Dist2(PointOn(l0, l1, s.t1), ref) ? s.t0 : s.t1;
}

// Whichever join runs, target ends with the vertex where s2 starts, carrying s2's bulge. The end
// of s2 is left to the next join or to the closing step.
void Join(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target) {
  const bool line1 = JoinsAsLine(s1);
  const bool line2 = JoinsAsLine(s2);
  if (line1 && line2) JoinLineLine(s1, s2, ccw, target);
  else if (line1) JoinLineArc(s1, s2, ccw, target);
  else if (line2) JoinArcLine(s1, s2, ccw, target);
  else JoinArcArc(s1, s2, ccw, target);
}

}  // namespace

// The normal points left of the direction a to b, so a positive d moves left: (0, 0)-(10, 0) with
// d = 2 becomes (0, 2)-(10, 2).
TOffsetSegment OffsetLineSegment(const TBulgeVertex& a, const TBulgeVertex& b, double d) {
  double nx = -(b.y - a.y);
  double ny = b.x - a.x;
  const double len = std::hypot(nx, ny);
  // A segment of zero length has no normal; it keeps (0, 0) and stays where it is.
  if (len > 0) nx /= len, ny /= len;
  TOffsetSegment s;
  s.start = {a.x + d * nx, a.y + d * ny, a.bulge};
  s.end = {b.x + d * nx, b.y + d * ny, b.bulge};
  s.sourcePoint = b.Pos();
  return s;
}

TOffsetSegment OffsetArcSegment(const TBulgeVertex& a, const TBulgeVertex& b, double d) {
  const TArcCircle arc = ArcOfBulge(a, b);
  // A positive distance shrinks a counter-clockwise arc and grows a clockwise one.
  const double delta = a.bulge < 0 ? d : -d;
  auto unit = [&arc](const TBulgeVertex& v) {
    const double dx = v.x - arc.centre.x;
    const double dy = v.y - arc.centre.y;
    const double len = std::hypot(dx, dy);
    return len > 0 ? TPoint2d{dx / len, dy / len} : TPoint2d{0, 0};
  };
  const TPoint2d uA = unit(a);
  const TPoint2d uB = unit(b);
  TOffsetSegment s;
  s.start = {a.x + delta * uA.x, a.y + delta * uA.y, a.bulge};
  s.end = {b.x + delta * uB.x, b.y + delta * uB.y, b.bulge};
  s.sourcePoint = b.Pos();
  // Radius 5 counter-clockwise with d = 6 leaves -1: the ends have passed through the centre, so
  // no arc remains and the segment is marked and made straight.
  if (arc.radius + delta < kOffsetEps) {
    s.collapsed = true;
    s.start.bulge = 0;
  }
  return s;
}

std::vector<TOffsetSegment> MakeOffsetSegments(const TBulgePolyline& poly, double d) {
  std::vector<TOffsetSegment> segs;
  const std::size_t n = poly.Size();
  // The test for n > 0 keeps the unsigned n - 1 from wrapping round on an empty polyline.
  segs.reserve(poly.closed ? n : (n > 0 ? n - 1 : 0));
  auto add = [&segs, d](const TBulgeVertex& a, const TBulgeVertex& b) {
    // The bulge of a vertex belongs to the segment that leaves it, so a alone decides between line
    // and arc.
    segs.push_back(IsStraight(a) ? OffsetLineSegment(a, b, d) : OffsetArcSegment(a, b, d));
  };
  for (std::size_t i = 1; i < n; ++i) add(poly[i - 1], poly[i]);
  if (poly.closed && n >= 2) add(poly[n - 1], poly[0]);
  return segs;
}

double BridgeBulge(const TPoint2d& c, const TPoint2d& p, const TPoint2d& q, bool ccw) {
  // Only the size of the angle is taken here and ccw sets the sign: a quarter turn gives 0.414 or
  // -0.414.
  const double b = std::tan(std::fabs(AngleDelta(AngleAbout(p, c), AngleAbout(q, c))) / 4);
  return ccw ? b : -b;
}

void BridgeWithArc(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target) {
  // The source vertex is the centre because the moved ends of both neighbours normally lie at the
  // offset distance from it.
  Append(target, s1.end.Pos(), BridgeBulge(s1.sourcePoint, s1.end.Pos(), s2.start.Pos(), ccw));
  Append(target, s2.start);
}

void JoinLineLine(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target) {
  auto bridge = [&] {
    Append(target, s1.end.Pos(), BridgeBulge(s1.sourcePoint, s1.end.Pos(), s2.start.Pos(), ccw));
    Append(target, s2.start.Pos(), 0.0);
  };
  if (s1.collapsed || s2.collapsed) {
    bridge();
    return;
  }
  const TLineCrossing c = CrossLines(s1.start.Pos(), s1.end.Pos(), s2.start.Pos(), s2.end.Pos());
  switch (c.kind) {
    case ELineCrossing::True:
      // The crossing ends s1 and starts s2. For the corner (0, 0), (10, 0), (10, 10) with d = 2,
      // the lines y = 2 and x = 8 meet at (8, 2).
      Append(target, c.point, 0.0);
      return;
    case ELineCrossing::Collinear:
      Append(target, s1.end.Pos(), 0.0);
      return;
    case ELineCrossing::False:
      // The moved segments part (a convex corner seen from the offset side).
      if (c.t0 > 1 && (c.t1 < 0 || c.t1 > 1)) {
        // The same corner with d = -2 has its lines meet at (12, -2), where t0 = 1.2 and t1 =
        // -0.2, so an arc about (10, 0) runs from (10, -2) to (12, 0).
        bridge();
        return;
      }
      break;
    case ELineCrossing::None:
      break;
  }
  // In the remaining cases a straight piece links the two moved ends, even if it crosses other
  // parts of the result.
  Append(target, s1.end.Pos(), 0.0);
  Append(target, s2.start);
}

void JoinLineArc(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target) {
  const TArcCircle arc = ArcOfBulge(s2.start, s2.end);
  const TLineCircle s = CrossLineCircle(s1.start.Pos(), s1.end.Pos(), arc.radius, arc.centre);
  if (s.count == 0) {
    BridgeWithArc(s1, s2, ccw, target);
    return;
  }
  const double t = ChooseSolution(s, s1.start.Pos(), s1.end.Pos(), s1.sourcePoint);
  // The circle is crossed with the whole line, so p may lie off the segment or off the arc; both
  // are tested before it is used.
  const TPoint2d p = PointOn(s1.start.Pos(), s1.end.Pos(), t);
  const bool onLine = t >= 0 && t <= 1;
  const bool onArc = IsPointInArcSweep(arc.centre, s2.start.Pos(), s2.end.Pos(), s2.start.bulge, p);
  if (onLine && onArc) {
    Append(target, p, RemainingBulge(p, s2, arc.centre));
  } else if ((t > 1 && !onArc) || s1.collapsed) {
    // The line would have to run on past its end and still miss the arc's sweep, or s1 is only a
    // collapsed chord: either way the gap is rounded off.
    BridgeWithArc(s1, s2, ccw, target);
  } else {
    Append(target, s1.end.Pos(), 0.0);
    Append(target, s2.start);
  }
}

void JoinArcLine(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target) {
  const TArcCircle arc = ArcOfBulge(s1.start, s1.end);
  const TLineCircle s = CrossLineCircle(s2.start.Pos(), s2.end.Pos(), arc.radius, arc.centre);
  if (s.count == 0) {
    BridgeWithArc(s1, s2, ccw, target);
    return;
  }
  const TPoint2d ref = s2.collapsed ? s2.start.Pos() : s1.sourcePoint;
  const double t = ChooseSolution(s, s2.start.Pos(), s2.end.Pos(), ref);
  const TPoint2d p = PointOn(s2.start.Pos(), s2.end.Pos(), t);
  if (t >= 0 && t <= 1 && IsPointInArcSweep(arc.centre, s1.start.Pos(), s1.end.Pos(), s1.start.bulge, p)) {
    // Trim first: once p is appended, the last vertex is no longer the start of the arc s1.
    TrimLastVertexAt(target, s1, arc.centre, p);
    Append(target, p, 0.0);
  } else {
    BridgeWithArc(s1, s2, ccw, target);
  }
}

void JoinArcArc(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target) {
  const TArcCircle arc1 = ArcOfBulge(s1.start, s1.end);
  const TArcCircle arc2 = ArcOfBulge(s2.start, s2.end);
  const TCircleCrossing x = CrossCircles(arc1.radius, arc1.centre, arc2.radius, arc2.centre);
  TPoint2d p;
  switch (x.kind) {
    case ECircleCrossing::None:
      BridgeWithArc(s1, s2, ccw, target);
      return;
    case ECircleCrossing::Coincident:
      // Both arcs lie on one circle, so there is no single crossing to trim to and s2 just takes
      // over at its start.
      Append(target, s2.start);
      return;
    case ECircleCrossing::One:
      p = x.point1;
      break;
    case ECircleCrossing::Two:
      // The crossing nearer to the source vertex belongs to this corner; on a tie point2 is taken.
      p = Dist2(x.point2, s1.sourcePoint) <= Dist2(x.point1, s1.sourcePoint) ? x.point2 : x.point1;
      break;
  }
  const bool in1 = IsPointInArcSweep(arc1.centre, s1.start.Pos(), s1.end.Pos(), s1.start.bulge, p);
  const bool in2 = IsPointInArcSweep(arc2.centre, s2.start.Pos(), s2.end.Pos(), s2.start.bulge, p);
  if (in1 && in2) {
    TrimLastVertexAt(target, s1, arc1.centre, p);
    Append(target, p, RemainingBulge(p, s2, arc2.centre));
  } else {
    BridgeWithArc(s1, s2, ccw, target);
  }
}

TBulgePolyline MakeRawOffset(const TBulgePolyline& poly, double d) {
  TBulgePolyline result;
  if (poly.Size() < 2) return result;
  const std::vector<TOffsetSegment> segs = MakeOffsetSegments(poly, d);
  if (segs.empty() || (segs.size() == 1 && segs[0].collapsed)) return result;

  result.closed = poly.closed;
  result.vertices.reserve(poly.Size());
  result.vertices.push_back(segs[0].start);
  // A positive d moves to the left, where gaps open at right turns, so their bridging arcs run
  // clockwise; a negative d is the mirror image.
  const bool ccw = d < 0;
  bool firstReplaced = false;
  for (std::size_t k = 1; k < segs.size(); ++k) {
    Join(segs[k - 1], segs[k], ccw, result);
    // Vertex 0 then no longer stands for the start of the first segment, and the closing step must
    // not move it.
    if (k == 1) firstReplaced = result.Size() == 1;  // the first join merged the start away
  }

  if (poly.closed && result.Size() > 1) {
    // The closing join works on a copy of the last vertex, so it can trim that vertex's arc as any
    // other join does; the trimmed vertex is then written back.
    TBulgePolyline closing;
    closing.vertices.push_back(result.vertices.back());
    Join(segs.back(), segs[0], ccw, closing);
    result.vertices.back() = closing[0];
    for (std::size_t i = 1; i < closing.Size(); ++i) result.vertices.push_back(closing[i]);
    // The last vertex stands for the start of the first segment, which result[0] already holds.
    result.vertices.pop_back();
    if (!firstReplaced) {
      // The closing join decides where the first vertex really starts.
      const TPoint2d p = closing.vertices.back().Pos();
      // For a counter-clockwise square of side 10 and d = 2 the first vertex moves from (0, 2) to
      // the closing crossing (2, 2).
      TBulgeVertex& first = result[0];
      if (IsStraight(first)) {
        first.x = p.x, first.y = p.y;
      } else if (result.Size() > 1) {
        // The centre has to be found before first is moved, as the arc is defined by the old start
        // and its bulge.
        const TArcCircle arc = ArcOfBulge(first, result[1]);
        const double theta = AngleDelta(AngleAbout(p, arc.centre), AngleAbout(result[1].Pos(), arc.centre));
        const bool against = (theta < 0 && first.bulge > 0) || (theta > 0 && first.bulge < 0);
        first.x = p.x, first.y = p.y;
        if (!against) first.bulge = std::tan(theta / 4);
      }
    }
    // Trimming at both ends can bring the first vertex onto the second; the first is dropped and
    // the second keeps its own bulge.
    if (result.Size() > 1 && SamePoint(result[0], result[1], kSameVertex)) result.vertices.erase(result.vertices.begin());
  } else {
    // No join follows the last segment of an open polyline, so its end is added here.
    Append(result, segs.back().end);
  }
  if (result.Size() == 1) result.vertices.clear();
  return result;
}
