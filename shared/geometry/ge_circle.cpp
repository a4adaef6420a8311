/*
 * Generates points on full circles, builds circles from points or measures, tests them against
 * points and boxes, finds tangents and applies transforms; one further method cuts a drawable
 * segment from a construction line or ray. A circle is just a centre and a radius, and the methods
 * work on these directly. Builders and setters that return false leave the circle unchanged.
 */
#include "shared/geometry/ge_circle.h"

#include <algorithm>
#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/unit_circle.h"

using namespace ge;

// Counts below 8 are raised to 8. If the count has a table level, the generator writes the points
// and its return value is the number written, so callers should use the result and not n.
int CGeCircle::GetPoints(CGePoint* out, int n, double alpha, bool clockwise) const {
  if (n < 8) n = 8;
  int level = UnitCircleLevel(n);
  if (level >= 0) {
    CGeArcPoints gen;
    gen.cx = cx;
    gen.cy = cy;
    gen.radius = radius;
    gen.ratio = 0;
    gen.start = 0;
    gen.sweep = 0;
    gen.clockwise = clockwise ? 1 : 0;
    gen.rotation = alpha;
    gen.level = level;
    return gen.Generate(out);
  }
  // Odd counts keep the old direct form, y negated, so they run the other way round.
  double step = k2Pi / n;
  double theta = alpha;
  for (int k = 0; k < n; ++k) {
    out[k] = {cx + radius * std::cos(theta), cy - radius * std::sin(theta)};
    theta += clockwise ? -step : step;
  }
  return n;
}

// Writes n points without repeating the first, or nothing when n is outside 2 to 1000. From start
// 0 with n = 4, counter-clockwise, they lie right, above, left and below.
int CGeCircle::GetPointsStep(double start, bool clockwise, int n, CGePoint* out) const {
  if (n < 2 || n > 1000) return 0;
  double step = k2Pi / n;
  double theta = start;
  for (int i = 0; i < n; ++i) {
    out[i] = {cx + radius * std::cos(theta), cy + radius * std::sin(theta)};
    theta += clockwise ? -step : step;
  }
  return n;
}

bool CGeCircle::SetBy2Points(const CGePoint& p, const CGePoint& q) {
  if (p.IsEqualTo(q)) return false;
  cx = (p.x + q.x) / 2;
  cy = (p.y + q.y) / 2;
  radius = p.DistanceTo(q) / 2;
  return true;
}

namespace {
// Perpendicular through the midpoint, as long as the given segment: (0, 0) and (2, 0) give the
// line from (1, -1) to (1, 1).
CGeLine Bisector(const CGePoint& a, const CGePoint& b) {
  CGePoint m((a.x + b.x) / 2, (a.y + b.y) / 2);
  double hx = b.x - m.x, hy = b.y - m.y;
  return CGeLine(m.x + hy, m.y - hx, m.x - hy, m.y + hx);
}
}  // namespace

bool CGeCircle::SetBy3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3) {
  if (p1.IsEqualTo(p2) || p2.IsEqualTo(p3) || p1.IsEqualTo(p3)) return false;
  CGePoint c;
  // The centre is where two bisectors meet, equally far from the three points. It goes into a
  // local first, so a failed intersection leaves the circle intact.
  if (!Bisector(p1, p2).Intersect(Bisector(p2, p3), c, 3)) return false;
  cx = c.x;
  cy = c.y;
  radius = c.DistanceTo(p1);
  return true;
}

bool CGeCircle::SetRadius(double r) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(r > 0.0)) return false;
  radius = r;
  return true;
}

bool CGeCircle::SetRadiusFromArea(double area) {
  if (!(area > 0.0)) return false;
  radius = std::sqrt(area / kPi);
  return true;
}

bool CGeCircle::SetRadiusFromPerimeter(double perimeter) {
  if (!(perimeter > 0.0)) return false;
  radius = perimeter / k2Pi;
  return true;
}

void CGeCircle::SetGeom(const Geom& g) {
  cx = g.cx;
  cy = g.cy;
  radius = g.radius;
}

void CGeCircle::GetGeom(Geom& g) const { g = {cx, cy, radius}; }

void CGeCircle::GetExtents(GxExtents& out) const {
  out = {cx - radius, cy - radius, cx + radius, cy + radius};
  out.Normalize();
}

bool CGeCircle::ContainsPoint(const CGePoint& p) const { return Centre().DistanceTo(p) < radius; }

bool CGeCircle::CrossesRect(const GxExtents& box, bool quick) const {
  if (quick) {
    // Quick mode replaces the box by a circle of 0.6 times its height. With height 1, radius 10
    // and centres 10.5 apart, 9.9 < 10 < 11.1 is a hit.
    double e = Centre().DistanceTo(box.Centre());
    double d = 0.6 * box.Height();
    return e - d < radius && radius < e + d;
  }
  CGePoint corners[4];
  box.GetCorners(corners);
  int inside = 0;
  for (const CGePoint& c : corners)
    if (Centre().DistanceTo(c) < radius) ++inside;
  // Corners on both sides prove a crossing. With none inside, the circle may still cut through one
  // edge, so the segments are tested next.
  if (inside > 0 && inside < 4) return true;
  CGeArcPoints gen;
  gen.cx = cx;
  gen.cy = cy;
  gen.radius = radius;
  gen.level = 1;
  gen.clockwise = 1;
  CGePoint pts[kMaxCurvePoints];
  int n = gen.Generate(pts);
  for (int i = 0; i + 1 < n; ++i)
    if (box.HitSegment(CGeLine(pts[i], pts[i + 1]))) return true;
  return false;
}

void CGeCircle::GetPointFromAngle(double a, double theta, bool backwards, CGePoint& out, double& direction) const {
  double phi = backwards ? theta - a : theta + a;
  direction = backwards ? phi - kHalfPi : phi + kHalfPi;
  out = {cx + radius * std::cos(phi), cy + radius * std::sin(phi)};
}

// The centre, p and a touch point form a right triangle: radius 1 at distance 2 gives tangent
// length √3 and half angle 30°. Points inside or on the circle return false with t1 and t2
// untouched.
bool CGeCircle::GetTangentPoints(const CGePoint& p, CGePoint& t1, CGePoint& t2) const {
  double d = p.DistanceTo(Centre());
  if (d <= radius) return false;
  double toCentre = p.AngleTo(Centre());
  double t = std::sqrt(d * d - radius * radius);
  double alpha = std::asin(radius / d);
  t1 = {p.x + t * std::cos(toCentre + alpha), p.y + t * std::sin(toCentre + alpha)};
  t2 = {p.x + t * std::cos(toCentre - alpha), p.y + t * std::sin(toCentre - alpha)};
  return true;
}

// Works with this circle at the origin and the other at (c, 0), then turns and shifts the results
// back. Consecutive entries are the two ends of one tangent, outer ones first.
bool CGeCircle::GetCommonTangents(const CGeCircle& other, CGePoint out[8], int& count) const {
  double r1 = radius, r2 = other.radius;
  double dx = other.cx - cx, dy = other.cy - cy;
  double c = std::hypot(dx, dy);
  // Catches one circle holding the other, including coinciding ones, so c is above zero for the
  // divisions below.
  if (std::max(r1, r2) >= std::min(r1, r2) + c) {
    count = 0;
    return false;
  }
  double phi = (r1 == r2) ? kHalfPi : std::acos((r1 - r2) / c);
  out[0] = {r1 * std::cos(phi), r1 * std::sin(phi)};
  out[1] = {c + r2 * std::cos(phi), r2 * std::sin(phi)};
  out[2] = {out[0].x, -out[0].y};
  out[3] = {out[1].x, -out[1].y};
  bool apart = c > r1 + r2;
  if (apart) {
    // Inner tangents: radii 1 and 1 at distance 4 give 60°, touching at about (0.5, 0.87) and
    // (3.5, -0.87).
    double psi = std::acos((r1 + r2) / c);
    out[4] = {r1 * std::cos(psi), r1 * std::sin(psi)};
    out[5] = {c - r2 * std::cos(psi), -r2 * std::sin(psi)};
    out[6] = {r1 * std::cos(psi), -r1 * std::sin(psi)};
    out[7] = {c - r2 * std::cos(psi), r2 * std::sin(psi)};
  }
  double dir;
  if (dx == 0.0) {
    dir = dy >= 0.0 ? kHalfPi : -kHalfPi;
  } else {
    dir = std::atan(dy / dx);
    // The arctangent covers just the right half plane, so centres to the left need half a turn
    // more.
    if (dx < 0.0) dir += kPi;
  }
  count = apart ? 8 : 4;
  double cs = std::cos(dir), sn = std::sin(dir);
  for (int i = 0; i < count; ++i) {
    CGePoint p = out[i];
    out[i] = {cs * p.x - sn * p.y + cx, sn * p.x + cs * p.y + cy};
  }
  return true;
}

void CGeCircle::Move(double dx, double dy) {
  cx += dx;
  cy += dy;
}

void CGeCircle::Rotate(const CGePoint& p, double angle) {
  CGePoint c = Centre();
  RotatePoint(c, p, angle);
  cx = c.x;
  cy = c.y;
}

void CGeCircle::Mirror(const CGePoint& p1, const CGePoint& p2) {
  CGePoint c = Centre();
  MirrorPointAboutLine(c, p1, p2);
  cx = c.x;
  cy = c.y;
}

void CGeCircle::Scale(const CGePoint& p, double sx, double sy) {
  if (sy == 0.0) return;
  cx = (cx - p.x) * sx + p.x;
  cy = (cy - p.y) * sy + p.y;
  // Unequal factors would make an ellipse; the smaller magnitude keeps a circle, so 2 and -3
  // double the radius.
  radius *= (sx == sy) ? std::fabs(sx) : std::min(std::fabs(sx), std::fabs(sy));
}

CGePoint CGeXline::GetSegment(double length, CGePoint out[2]) const {
  double c, s;
  GeCosSin(angle, c, s);
  out[1] = {bx + length * c, by + length * s};
  // A ray starts at its base point, while a full line extends by the length both ways, giving
  // twice the length in total.
  out[0] = (ray & 0xFF) ? CGePoint(bx, by) : CGePoint(bx - length * c, by - length * s);
  return out[1];
}
