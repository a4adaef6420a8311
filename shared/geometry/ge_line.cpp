/*
 * Builds, moves, measures and intersects directed segments from (x1, y1) to (x2, y2), and places
 * points relative to them. Edits by angle or length go through Direction and GeCosSin, while the
 * intersection code works on raw cross products. IntersectParam is the core: IntersectEx,
 * CrossesProperly and CGePoint::ProjectOnLine read its result code before they use the parameter,
 * which runs from 0 at the start to 1 at the end. Intersect repeats the same arithmetic so that it
 * has both parameters at once. Result codes differ from method to method, so check each one's own
 * numbering.
 */
#include "shared/geometry/ge_line.h"

#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"

using namespace ge;

double CGeLine::Length() const { return std::hypot(x2 - x1, y2 - y1); }

double CGeLine::Direction() const { return DirectionAngle(x2 - x1, y2 - y1); }

// The segment passes through p, reaching a behind it and b ahead of it along angle.
CGeLine& CGeLine::SetAlongDirection(CGeLine& out, const CGePoint& p, double angle, double a, double b) {
  double c, s;
  GeCosSin(angle, c, s);
  out.x1 = p.x - a * c;
  out.y1 = p.y - a * s;
  out.x2 = p.x + b * c;
  out.y2 = p.y + b * s;
  return out;
}

void CGeLine::SetByPolar(double angle, double length) {
  double c, s;
  GeCosSin(angle, c, s);
  x2 = x1 + length * c;
  y2 = y1 + length * s;
}

// Length() is evaluated before SetByPolar overwrites the end; the start stays fixed.
void CGeLine::SetAngle(double angle) { SetByPolar(angle, Length()); }

void CGeLine::SetLength(double length) {
  if (length == 0.0) return;
  double dir = Direction();
  double c, s;
  GeCosSin(dir, c, s);
  // The sign picks the end that moves: positive keeps the start, negative keeps the end and puts
  // the start |length| behind it. (0,0)-(4,0) with -6 becomes (-2,0)-(4,0). Zero was ignored
  // above, which keeps the direction from being lost.
  if (length > 0.0) {
    x2 = x1 + length * c;
    y2 = y1 + length * s;
  } else {
    x1 = x2 + length * c;
    y1 = y2 + length * s;
  }
}

void CGeLine::ExtendEnds(double a, double b) {
  // The direction is taken once, before either end moves. Positive amounts lengthen and negative
  // ones shorten.
  double dir = Direction();
  double c, s;
  GeCosSin(dir, c, s);
  if (a != 0.0) {
    x1 -= a * c;
    y1 -= a * s;
  }
  if (b != 0.0) {
    x2 += b * c;
    y2 += b * s;
  }
}

void CGeLine::ExtendByFactors(double a, double b) {
  // The length is read first, so both factors refer to the original segment: length 10 with
  // factors 0.1 and 0.5 grows by 1 and 5.
  double len = Length();
  ExtendEnds(a * len, b * len);
}

bool CGeLine::ShortenAlongX(double a, double b, double minimum) {
  // Refuses, with nothing changed, unless the x span left over is more than minimum.
  if (std::fabs(x2 - x1) - (a + b) <= minimum) return false;
  // a is always cut from the end with the smaller x and b from the other, whichever way the
  // segment runs. The y values stay as they are.
  if (x1 <= x2) {
    x1 += a;
    x2 -= b;
  } else {
    x2 += a;
    x1 -= b;
  }
  return true;
}

void CGeLine::Move(double dx, double dy) {
  x1 += dx;
  y1 += dy;
  x2 += dx;
  y2 += dy;
}

void CGeLine::Rotate(const CGePoint& centre, double angle) {
  CGePoint a = Start(), b = End();
  RotatePoint(a, centre, angle);
  RotatePoint(b, centre, angle);
  *this = CGeLine(a, b);
}

void CGeLine::RotateAbout(int which, double angle) {
  switch (which) {
    case 0: Rotate(Start(), angle); break;
    case 1: Rotate({(x1 + x2) / 2, (y1 + y2) / 2}, angle); break;
    case 2: Rotate(End(), angle); break;
    default: break;
  }
}

void CGeLine::Rotate90CCW() {
  double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  // The half vector (hx, hy) becomes (-hy, hx) about the midpoint: (0,0)-(4,0) turns into
  // (2,-2)-(2,2). Centre and half vector are saved first because the ends are overwritten one by
  // one.
  double hx = x2 - cx, hy = y2 - cy;
  x2 = cx - hy;
  y2 = cy + hx;
  x1 = cx + hy;
  y1 = cy - hx;
}

void CGeLine::Rotate90CW() {
  double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  double hx = x2 - cx, hy = y2 - cy;
  x2 = cx + hy;
  y2 = cy - hx;
  x1 = cx - hy;
  y1 = cy + hx;
}

void CGeLine::Mirror(const CGePoint& p1, const CGePoint& p2) {
  CGePoint a = Start(), b = End();
  MirrorPointAboutLine(a, p1, p2);
  MirrorPointAboutLine(b, p1, p2);
  *this = CGeLine(a, b);
}

void CGeLine::Scale(const CGePoint& base, double sx, double sy) {
  x1 = (x1 - base.x) * sx + base.x;
  x2 = (x2 - base.x) * sx + base.x;
  y1 = (y1 - base.y) * sy + base.y;
  y2 = (y2 - base.y) * sy + base.y;
}

void CGeLine::OffsetRight(double d) {
  double c, s;
  // A quarter turn clockwise from the direction, so a segment running along +x moves towards -y; a
  // negative d moves it to the left.
  GeCosSin(Direction() - kHalfPi, c, s);
  Move(d * c, d * s);
}

void CGeLine::Reverse() { *this = CGeLine(x2, y2, x1, y1); }

// Moves the end to the point closest to the start. On a tie the earlier point wins, and with no
// points neither the segment nor index is touched.
void CGeLine::SetEndToNearest(const CGePoint* pts, std::size_t count, std::size_t* index) {
  if (count == 0) return;
  // Also the search limit: if no point is nearer than this, index 0 is used.
  double best = 1e12;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < count; ++i) {
    double d = std::hypot(pts[i].x - x1, pts[i].y - y1);
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  x2 = pts[bestIndex].x;
  y2 = pts[bestIndex].y;
  if (index != nullptr) *index = bestIndex;
}

CGePoint& CGeLine::PointAtParam(double t, CGePoint& out) const {
  out.x = x1 + t * (x2 - x1);
  out.y = y1 + t * (y2 - y1);
  return out;
}

double CGeLine::PointAtLength(double s, CGePoint& out) const {
  // s is not clamped, so a value beyond the length gives t above 1 and a point past the end.
  double t = s / Length();
  PointAtParam(t, out);
  return t;
}

std::size_t CGeLine::Divide(int n, CGePoint* out) const {
  // out must have room for n + 1 points: n = 4 writes five, at t = 0, 0.25, 0.5, 0.75 and 1. Both
  // ends are copied rather than computed, so they match exactly.
  if (n < 2 || n > 1000) return 0;
  out[0] = Start();
  for (int k = 1; k < n; ++k) PointAtParam(static_cast<double>(k) / n, out[k]);
  out[n] = End();
  return static_cast<std::size_t>(n) + 1;
}

void CGeLine::GetExtents(GxExtents& out) const {
  out.xMin = std::fmin(x1, x2);
  out.xMax = std::fmax(x1, x2);
  out.yMin = std::fmin(y1, y2);
  out.yMax = std::fmax(y1, y2);
}

// Distance from the infinite line, positive to the right of the direction and negative to the
// left: for (0,0)-(4,0) and p = (1,3) the result is -12 / 4 = -3. A zero-length segment gives the
// plain, unsigned distance to its start.
double CGeLine::SignedDistance(const CGePoint& p) const {
  double len = Length();
  if (len == 0.0) return std::hypot(p.x - x1, p.y - y1);
  return ((y1 - p.y) * (x2 - x1) - (x1 - p.x) * (y2 - y1)) / len;
}

double CGeLine::DistanceToPoint(const CGePoint& p, CGePoint* nearest, double* along) const {
  double dir = Direction();
  double c = std::cos(dir), s = std::sin(dir);
  double len = Length();
  // Dot product with the unit direction, giving the distance along the segment to the foot. Below
  // 0 or beyond len the nearest point is the end itself, which is what sets this apart from
  // ProjectPoint.
  double proj = (p.x - x1) * c + (p.y - y1) * s;
  if (proj < 0.0) {
    if (nearest) *nearest = Start();
    if (along) *along = 0.0;
    return std::hypot(p.x - x1, p.y - y1);
  }
  if (proj > len) {
    if (nearest) *nearest = End();
    if (along) *along = len;
    return std::hypot(x2 - p.x, y2 - p.y);
  }
  CGePoint n(x1 + proj * c, y1 + proj * s);
  if (nearest) *nearest = n;
  if (along) *along = std::hypot(n.x - x1, n.y - y1);
  return std::fabs((p.y - y1) * c - (p.x - x1) * s);
}

void CGeLine::ProjectPoint(const CGePoint& p, CGePoint* foot, double* along, double* perpendicular) const {
  double dir = Direction();
  double c = std::cos(dir), s = std::sin(dir);
  double proj = (p.x - x1) * c + (p.y - y1) * s;
  if (foot) *foot = CGePoint(x1 + proj * c, y1 + proj * s);
  // Signed and not clamped: negative means the foot lies before the start.
  if (along) *along = proj;
  if (perpendicular) *perpendicular = std::fabs((p.y - y1) * c - (p.x - x1) * s);
}

namespace {
// Positive tolerance: the point box test; otherwise exact equality.
bool EndsMeet(double ax, double ay, double bx, double by, bool useTolerance) {
  if (useTolerance) return CGePoint(ax, ay).IsEqualTo(CGePoint(bx, by));
  return ax == bx && ay == by;
}
}  // namespace

bool CGeLine::IsSameAs(const CGeLine& o) const {
  bool tol = GePointTolerance() > 0.0;
  return EndsMeet(x1, y1, o.x1, o.y1, tol) && EndsMeet(x2, y2, o.x2, o.y2, tol);
}

bool CGeLine::IsReverseOf(const CGeLine& o) const {
  bool tol = GePointTolerance() > 0.0;
  return EndsMeet(x1, y1, o.x2, o.y2, tol) && EndsMeet(x2, y2, o.x1, o.y1, tol);
}

// The first match wins, numbered by this segment's end and then o's: 1 start-start, 2 start-end, 3
// end-start, 4 end-end, 0 none. Only the sign of toleranceSwitch matters; its size is not passed
// on.
int CGeLine::FindSharedEnd(const CGeLine& o, double toleranceSwitch) const {
  bool tol = toleranceSwitch > 0.0;
  if (EndsMeet(x1, y1, o.x1, o.y1, tol)) return 1;
  if (EndsMeet(x1, y1, o.x2, o.y2, tol)) return 2;
  if (EndsMeet(x2, y2, o.x1, o.y1, tol)) return 3;
  if (EndsMeet(x2, y2, o.x2, o.y2, tol)) return 4;
  return 0;
}

// Returns 5 at the start, 6 at the end, 0 to the left, 1 to the right, 2 behind the start, 3 past
// the end and 4 between the ends.
int CGeLine::ClassifyPoint(const CGePoint& p, double e) const {
  if (p.IsEqualTo(Start())) return 5;
  if (p.IsEqualTo(End())) return 6;
  double dx = x2 - x1, dy = y2 - y1;
  double vx = p.x - x1, vy = p.y - y1;
  // The cross product is distance times segment length, so e is not a plain distance: on a segment
  // 10 long, e = 1 lets through points up to 0.1 off the line.
  double h = vy * dx - vx * dy;
  if (h > e) return 0;
  if (h < -e) return 1;
  if (vx * dx < 0.0 || vy * dy < 0.0) return 2;
  if (std::hypot(dx, dy) < std::hypot(vx, vy)) return 3;
  return 4;
}

int CGePoint::ClassifyAgainstEdge(const CGePoint& base, const CGePoint& end) const {
  double ax = end.x - base.x, ay = end.y - base.y;
  double bx = x - base.x, by = y - base.y;
  double cross = ax * by - ay * bx;
  if (cross > 0.0) return 0;
  if (cross < 0.0) return 1;
  // Codes 2 and 3 are the other way round from CGeLine::ClassifyPoint: here 3 is behind the base
  // and 2 beyond the end. The comparisons are exact, with no tolerance.
  if (ax * bx < 0.0 || ay * by < 0.0) return 3;
  if (std::hypot(bx, by) > std::hypot(ax, ay)) return 2;
  if (base == end) return 5;
  if (*this == end) return 6;
  return 4;
}

// Returns 2 when the lines cross, 1 when they are parallel and apart, and 0 when they lie on one
// line; t is written only for 2. It is not limited to 0..1, so callers check the range themselves.
int CGeLine::IntersectParam(const CGeLine& o, double* t) const {
  double d1x = x2 - x1, d1y = y2 - y1;
  double d2x = o.x2 - o.x1, d2y = o.y2 - o.y1;
  double c = d1x * d2y - d1y * d2x;
  if (c >= -kParallelTolerance && c <= kParallelTolerance) {
    int k = o.ClassifyPoint(Start(), 0.0);
    return (k == 0 || k == 1) ? 1 : 0;
  }
  // For (0,0)-(4,0) and o = (1,-1)-(1,1), c = 8 and t = 2 / 8 = 0.25, the point (1,0).
  if (t) *t = -((x1 - o.x1) * d2y - (y1 - o.y1) * d2x) / c;
  return 2;
}

namespace {
inline bool InParamRange(double t) { return t >= kParamMin && t <= kParamMax; }
}  // namespace

bool CGeLine::Intersect(const CGeLine& o, CGePoint& out, int mode) const {
  double d1x = x2 - x1, d1y = y2 - y1;
  double d2x = o.x2 - o.x1, d2y = o.y2 - o.y1;
  double c = d1x * d2y - d1y * d2x;
  if (std::fabs(c) <= kParallelTolerance) {
    // Parallel segments have a single meeting point only where they share an exact end; identical
    // or reversed ones are turned down first, since they share both.
    if (IsSameAs(o) || IsReverseOf(o)) return false;
    if ((x1 == o.x1 && y1 == o.y1) || (x1 == o.x2 && y1 == o.y2)) {
      out = Start();
      return true;
    }
    if ((x2 == o.x1 && y2 == o.y1) || (x2 == o.x2 && y2 == o.y2)) {
      out = End();
      return true;
    }
    return false;
  }
  double t = -((x1 - o.x1) * d2y - (y1 - o.y1) * d2x) / c;
  double u = -((x1 - o.x1) * d1y - (y1 - o.y1) * d1x) / c;
  // The mode says which segment bounds the crossing: 0 both, 1 only o, 2 only this one, 3 neither.
  switch (mode) {
    case 3:
      out = CGePoint(x1 + t * d1x, y1 + t * d1y);
      return true;
    case 0:
      if (!InParamRange(t) || !InParamRange(u)) return false;
      out = CGePoint(o.x1 + u * d2x, o.y1 + u * d2y);
      return true;
    case 1:
      if (!InParamRange(u)) return false;
      out = CGePoint(o.x1 + u * d2x, o.y1 + u * d2y);
      return true;
    case 2:
      if (!InParamRange(t)) return false;
      out = CGePoint(x1 + t * d1x, y1 + t * d1y);
      return true;
    default:
      return false;
  }
}

// Returns 3 for a hit within the ranges or at a shared end, 4 for a crossing outside the ranges, 1
// for parallel lines and 0 for lines that coincide without a straight join.
int CGeLine::IntersectEx(const CGeLine& o, CGePoint& out, double tMin, double tMax, double uMin,
                         double uMax) const {
  double t = 0.0;
  int r = IntersectParam(o, &t);
  if (r == 1) {
    out = CGePoint(0, 0);
    return 1;
  }
  CGePoint end = End();
  CGePoint far;
  // Looks for an end of o at this segment's end; far becomes o's other end. Such a join skips the
  // range tests.
  bool shared = true;
  if (o.Start().IsEqualTo(end)) {
    far = o.End();
  } else if (o.End().IsEqualTo(end)) {
    far = o.Start();
  } else {
    shared = false;
  }
  if (shared) {
    out = end;
    if (r == 2) return 3;
    double a = AngleAtVertex(Start(), end, far);
    // Reached only when both lie on one line: an angle within 0.01 of π means o carries straight
    // on, while one that folds back gives 0.
    return (a > 3.1315926535897933 && a < 3.151592653589793) ? 3 : 0;
  }
  if (r == 0) return 0;
  out = CGePoint(x1 + t * (x2 - x1), y1 + t * (y2 - y1));
  if (t < tMin || t > tMax) return 4;
  double u = 0.0;
  // Swapping the roles gives the parameter along o, needed for the second range.
  o.IntersectParam(*this, &u);
  return (u < uMin || u > uMax) ? 4 : 3;
}

bool CGeLine::CrossesProperly(const CGeLine& o) const {
  double t = 0.0, u = 0.0;
  // Strict bounds on both parameters: segments that merely touch at an end do not cross properly.
  if (IntersectParam(o, &t) != 2 || !(t > 0.0 && t < 1.0)) return false;
  return o.IntersectParam(*this, &u) == 2 && u > 0.0 && u < 1.0;
}

bool CGeLine::HitsBox(const GxExtents& box) const { return box.HitSegment(*this); }

int CGePoint::ProjectOnLine(const CGeLine& seg, CGePoint* foot) const {
  double theta = seg.Direction() + kHalfPi;
  double c, s;
  GeCosSin(theta, c, s);
  // A helper line at right angles to seg through this point; its crossing with seg is the foot.
  // The great length keeps the cross product well away from zero even for a short seg.
  CGeLine aux(x, y, x + 1e9 * c, y + 1e9 * s);
  double t = 0.0;
  if (seg.IntersectParam(aux, &t) == 2) {
    if (foot) *foot = CGePoint(seg.x1 + t * (seg.x2 - seg.x1), seg.y1 + t * (seg.y2 - seg.y1));
    // 4 is between the ends, 2 before the start, 3 past the end, 5 and 6 exactly on the start and
    // end. The foot is not clamped to the segment.
    if (t > 0.0 && t < 1.0) return 4;
    if (t < 0.0) return 2;
    if (t > 1.0) return 3;
    return t == 0.0 ? 5 : 6;
  }
  if (foot) *foot = CGePoint(0, 0);
  return 4;
}

// Measures to the infinite line, since the foot may lie past either end; CGeLine::DistanceToPoint
// stops at the ends.
double CGePoint::DistanceToLine(const CGeLine& seg) const {
  CGePoint foot;
  ProjectOnLine(seg, &foot);
  return DistanceTo(foot);
}
