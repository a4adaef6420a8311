// Geometry of one bulge segment, shared by every stage of the polyline offset.
#include <algorithm>
#include <cmath>

#include "app/cam/bulge_polyline.h"

namespace {

// The constants of the angle arithmetic; the wrap rules below depend on them exactly.
constexpr double kAnglePi = 3.141592653589793;
constexpr double kAngleTwoPi = 6.283185307179586;

}  // namespace

TArcCircle ArcOfBulge(const TBulgeVertex& a, const TBulgeVertex& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double chord = std::sqrt(dx * dx + dy * dy);
  const TPoint2d mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const double ab = std::fabs(a.bulge);
  // These are exact zero tests that only prevent division by zero. A tiny non-zero bulge still
  // gets a huge radius, so the functions below ask IsStraight first.
  if (chord == 0.0 || ab == 0.0) return {0.0, mid};
  // ab * chord / 2 is the arc's height over its chord, so s is the distance from chord to centre.
  // For (0,0) to (1,1) with bulge 0.41421 the chord is 1.41421, r is 1 and s is 0.70711, which
  // puts the centre at (0,1).
  const double r = (ab * ab + 1) * chord / (4 * ab);
  const double s = r - ab * chord / 2;
  if (a.bulge > 0) return {r, {mid.x - dy * s / chord, mid.y + dx * s / chord}};
  return {r, {mid.x + dy * s / chord, mid.y - dx * s / chord}};
}

double AngleAbout(const TPoint2d& p, const TPoint2d& c) { return std::atan2(p.y - c.y, p.x - c.x); }

double NormalizeAngle(double a) {
  // Values already in 0..2π pass unchanged, so 2π itself stays 2π. For -π/2 the floor is -1, which
  // adds one turn and gives 3π/2.
  if (a < 0 || a > kAngleTwoPi) a -= std::floor(a / kAngleTwoPi) * kAngleTwoPi;
  return a;
}

double AngleDelta(double a1, double a2) {
  double d = NormalizeAngle(a2 - a1);
  // The strict comparison keeps a half turn at +π whichever way it was taken; 3π/2 becomes -π/2.
  if (d > kAnglePi) d -= kAngleTwoPi;
  return d;
}

void ArcAngles(const TPoint2d& p, const TPoint2d& c, double bulge, double& start, double& sweep) {
  start = NormalizeAngle(AngleAbout(p, c));
  sweep = 4 * std::atan(bulge);
}

bool IsAngleInRange(double s, double e, double t, double tol) {
  // Measuring both angles from s lets a range run across 0: from 3π/2 to π/4, t = 0.1 compares
  // 1.671 with 2.356. The tolerance widens only the far end.
  return NormalizeAngle(t - s) < NormalizeAngle(e - s) + tol;
}

bool IsPointInArcSweep(const TPoint2d& c, const TPoint2d& a, const TPoint2d& b, double bulge, const TPoint2d& p) {
  // Each cross product is positive when p lies to the left of the ray from c to that end. Two such
  // half-planes can describe at most a half turn.
  const double sA = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
  const double sB = (b.x - c.x) * (p.y - c.y) - (b.y - c.y) * (p.x - c.x);
  if (bulge > 0) return sA > -kOffsetEps && sB < kOffsetEps;
  return sA < kOffsetEps && sB > -kOffsetEps;
}

void AppendOrMerge(TBulgePolyline& poly, const TBulgeVertex& v, double tol) {
  if (!poly.vertices.empty() && SamePoint(poly.vertices.back(), v, tol)) {
    // A bulge belongs to the segment that leaves the vertex, so the newer one replaces that of the
    // zero-length piece being dropped.
    poly.vertices.back().bulge = v.bulge;
    return;
  }
  poly.vertices.push_back(v);
}

TSplitResult SplitSegment(const TBulgeVertex& a, const TBulgeVertex& b, const TPoint2d& p) {
  if (IsStraight(a)) return {a, {p.x, p.y, 0.0}};
  // A cut at A leaves a zero-length straight piece and hands the whole bulge to the split vertex.
  // Coinciding ends must leave here too, because they have no circle to measure angles on.
  if (SamePoint(a, b, kSameVertex) || SamePoint(a.Pos(), p, kSameVertex)) return {{p.x, p.y, 0.0}, {p.x, p.y, a.bulge}};
  if (SamePoint(b.Pos(), p, kSameVertex)) return {a, {b.x, b.y, 0.0}};
  const TArcCircle arc = ArcOfBulge(a, b);
  const double at = AngleAbout(p, arc.centre);
  TSplitResult r;
  // Each part's bulge is the tangent of a quarter of its own sweep. Cutting the half circle (0,0)
  // to (2,0), bulge 1, at (1,-1) gives two sweeps of π/2 and so two bulges of 0.41421.
  r.updatedStart = {a.x, a.y, std::tan(AngleDelta(AngleAbout(a.Pos(), arc.centre), at) / 4)};
  r.splitVertex = {p.x, p.y, std::tan(AngleDelta(at, AngleAbout(b.Pos(), arc.centre)) / 4)};
  return r;
}

TPoint2d SegmentMiddle(const TBulgeVertex& a, const TBulgeVertex& b) {
  if (IsStraight(a)) return {(a.x + b.x) / 2, (a.y + b.y) / 2};
  const TArcCircle arc = ArcOfBulge(a, b);
  const double a1 = AngleAbout(a.Pos(), arc.centre);
  // For a half circle AngleDelta can give +π in either direction, so only its size is used and the
  // bulge's sign decides which way to go.
  const double h = std::fabs(AngleDelta(a1, AngleAbout(b.Pos(), arc.centre))) / 2;
  const double at = a.bulge > 0 ? a1 + h : a1 - h;
  return {arc.centre.x + arc.radius * std::cos(at), arc.centre.y + arc.radius * std::sin(at)};
}

TBox SegmentBounds(const TBulgeVertex& a, const TBulgeVertex& b) {
  TBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (IsStraight(a)) return box;
  // The chord's right normal scaled by half the bulge reaches the arc's farthest point.
  const double ox = a.bulge / 2 * (b.y - a.y);
  const double oy = a.bulge / 2 * -(b.x - a.x);
  // Shifting both chord ends by the arc's height gives a rectangle around the arc. From (0,0) to
  // (2,0) with bulge 1 the shift is (0,-1), so the box spans y from -1 to 0. An arc beyond a half
  // circle would stick out at the sides.
  for (const TPoint2d& q : {TPoint2d{a.x + ox, a.y + oy}, TPoint2d{b.x + ox, b.y + oy}}) {
    box.minX = std::min(box.minX, q.x);
    box.minY = std::min(box.minY, q.y);
    box.maxX = std::max(box.maxX, q.x);
    box.maxY = std::max(box.maxY, q.y);
  }
  return box;
}

TPoint2d NearestPointOnSegment(const TBulgeVertex& a, const TBulgeVertex& b, const TPoint2d& p) {
  if (IsStraight(a)) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // t is in squared length units until it is divided by len2. A zero-length segment has t = 0
    // and returns A before that division.
    const double t = dx * (p.x - a.x) + dy * (p.y - a.y);
    const double len2 = dx * dx + dy * dy;
    if (t < kOffsetEps) return a.Pos();
    if (t + kOffsetEps > len2) return b.Pos();
    return {a.x + t / len2 * dx, a.y + t / len2 * dy};
  }
  const TArcCircle arc = ArcOfBulge(a, b);
  // Every point of the arc is equally far from the centre, and the projection below would divide
  // by zero.
  if (SamePoint(p, arc.centre, kOffsetEps)) return a.Pos();
  if (IsPointInArcSweep(arc.centre, a.Pos(), b.Pos(), a.bulge, p)) {
    const double len = std::hypot(p.x - arc.centre.x, p.y - arc.centre.y);
    return {arc.centre.x + arc.radius * (p.x - arc.centre.x) / len, arc.centre.y + arc.radius * (p.y - arc.centre.y) / len};
  }
  // Outside the sweep one of the ends is nearest. Squared distances are enough to compare, and a
  // tie gives B.
  const double da = (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
  const double db = (p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y);
  return da < db ? a.Pos() : b.Pos();
}

double SegmentLength(const TBulgeVertex& a, const TBulgeVertex& b) {
  // Coinciding ends count as no length even with a bulge, never as a full circle.
  if (SamePoint(a, b, kOffsetEps)) return 0.0;
  if (IsStraight(a)) return std::hypot(b.x - a.x, b.y - a.y);
  const TArcCircle arc = ArcOfBulge(a, b);
  return arc.radius * std::fabs(AngleDelta(AngleAbout(a.Pos(), arc.centre), AngleAbout(b.Pos(), arc.centre)));
}

double PolylineLength(const TBulgePolyline& poly) {
  const std::size_t n = poly.Size();
  if (n < 2) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) sum += SegmentLength(poly[i], poly[i + 1]);
  if (poly.closed) sum += SegmentLength(poly[n - 1], poly[0]);
  return sum;
}
