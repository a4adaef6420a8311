/*
 * Implements an ellipse or elliptical arc given by centre, radii, rotation, start and sweep, where
 * sweep 0 stands for the whole ellipse. Start and sweep are polar angles measured from the rotated
 * a axis; GetPoints and GetExtents first turn them into curve parameters with EllipseParamAngle,
 * because the two can differ when a and b do. CrossesRect tests the points of GetPoints, while
 * GetExtents works from the exact curve. Set and ExtendEnds pass the sweep through SetSweep, which
 * turns near-empty and near-full arcs into the whole ellipse; SetGeom copies it unchanged.
 */
#include "shared/geometry/ge_ellipse.h"

#include <algorithm>
#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/unit_circle.h"

using namespace ge;

// The point (a cos t, b sin t) seen at polar angle theta has tan t = tan theta / q. With a = 2, b
// = 1 and theta 45°, t is about 63.4°, the point (0.89, 0.89).
double EllipseParamAngle(double theta, double q) { return VectorAngle({std::cos(theta), std::sin(theta) / q}); }

double CGeEllipse::PolarRadius(double theta) const {
  double c = std::cos(theta);
  return std::sqrt(b * b / (1.0 - (1.0 - b * b / (a * a)) * c * c));
}

bool CGeEllipse::Set(const CGePoint& centre, double ra, double rb, double rot, double st, double sw) {
  cx = centre.x;
  cy = centre.y;
  rotation = rot;
  // Start is stored first because SetSweep may clear it.
  start = st;
  if (!SetSweep(sw)) return false;
  sector = 0;
  if (ra <= 0.0) return false;
  a = (radiusOrder && ra < b) ? b : ra;
  if (rb <= 0.0) return false;
  b = (radiusOrder && rb > a) ? a : rb;
  return true;
}

bool CGeEllipse::SetSweep(double s) {
  double m = std::fabs(s);
  if (!std::isfinite(m)) return false;
  if (m >= 1e-4) {
    if (m <= k2Pi) {
      sweep = s;
    } else {
      m = DropWholeTurns(m);
      sweep = s < 0.0 ? -m : m;
    }
  }
  double r = std::fabs(sweep);
  // m is tested as well as r, since for an input below 1e-4 sweep still holds its old value. Both
  // ends of the range mean the whole ellipse, which has no start and no sector.
  if (m < 1e-4 || r < 1e-4 || r > 6.2830853071795865) {
    sweep = 0.0;
    start = 0.0;
    sector = 0;
  }
  return true;
}

void CGeEllipse::SetStartAngle(double angle) { start = NormalizeAngle(angle); }

void CGeEllipse::SetRotation(double angle) { rotation = NormalizeAngle(angle); }

bool CGeEllipse::SetRadii(double ra, double rb) {
  if (!(ra > 0.0 && rb > 0.0)) return false;
  if (radiusOrder && ra < rb) std::swap(ra, rb);
  a = ra;
  b = rb;
  return true;
}

bool CGeEllipse::SetMajorRadius(double r) {
  if (!(r > 0.0)) return false;
  a = (radiusOrder && r < b) ? b : r;
  return true;
}

bool CGeEllipse::SetMinorRadius(double r) {
  if (!(r > 0.0)) return false;
  b = (radiusOrder && r > a) ? a : r;
  return true;
}

bool CGeEllipse::SetRatio(double q) {
  if (q < 0.0) return false;
  if (q == 0.0 || q == 1.0) {
    b = a;
    return true;
  }
  if (radiusOrder && q >= 1.0) return false;
  b = q * a;
  return true;
}

void CGeEllipse::SetGeom(const Geom& g) {
  cx = g.cx;
  cy = g.cy;
  a = g.a;
  b = g.b;
  rotation = g.rotation;
  start = g.start;
  sweep = g.sweep;
  sector = g.sector;
}

void CGeEllipse::GetGeom(Geom& g) const { g = {cx, cy, a, b, rotation, start, sweep, sector}; }

CGePoint& CGeEllipse::GetPointAtAngle(double theta, CGePoint& out) const {
  double r = PolarRadius(theta);
  double lx = r * std::cos(theta), ly = r * std::sin(theta);
  double c = std::cos(rotation), s = std::sin(rotation);
  out = {cx + c * lx - s * ly, cy + s * lx + c * ly};
  return out;
}

CGePoint CGeEllipse::GetPointAtAngle(double theta) const {
  CGePoint p;
  return GetPointAtAngle(theta, p);
}

double CGeEllipse::GetEndAngle() const {
  double e = start + sweep;
  if (e < 0.0) e += k2Pi;
  else if (e > k2Pi) e -= k2Pi;
  return e;
}

void CGeEllipse::GetAxisPoints(CGePoint out[4]) const {
  double c = std::cos(rotation), s = std::sin(rotation);
  out[0] = {cx + a * c, cy + a * s};
  out[1] = {cx - a * c, cy - a * s};
  out[2] = {cx - b * s, cy + b * c};
  out[3] = {cx + b * s, cy - b * c};
}

// The start direction comes from a point already rotated, so both angles are in world axes. The
// end of the sweep itself is outside because the comparison is strict.
bool CGeEllipse::IsDirectionInArc(const CGePoint& p) const {
  if (sweep == 0.0) return true;
  CGePoint c = Centre();
  double as = c.AngleTo(GetPointAtAngle(start));
  double ap = c.AngleTo(p);
  if (sweep > 0.0) return WrapAngle(ap - as) < sweep;
  return WrapAngle(as - ap) < -sweep;
}

double CGeEllipse::GetArcLengthTo(const CGePoint& p) const {
  CGePoint c = Centre();
  double as = c.AngleTo(GetPointAtAngle(start));
  double ap = c.AngleTo(p);
  return WrapAngle(sweep > 0.0 ? ap - as : as - ap) * a;
}

void CGeEllipse::ExtendEnds(double length) {
  if (sweep == 0.0) return;
  // The mean radius turns length into an angle: 0.3 on a = 2, b = 1 gives 0.2 rad per end.
  double delta = length / ((a + b) / 2);
  double extent = std::fabs(sweep) + 2 * delta;
  if (extent >= k2Pi) return;
  if (sweep < 0.0) {
    start += delta;
    extent = -extent;
  } else {
    start -= delta;
  }
  start = NormalizeAngle(start);
  SetSweep(extent);
}

double CGeEllipse::GetArea() const { return sweep == 0.0 ? kPi * a * b : 0.0; }

double CGeEllipse::GetLength() const {
  // Ramanujan's approximation of the perimeter; it is exact for a circle, where it gives 2πa.
  if (sweep == 0.0) return kPi * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
  // Chords every half degree from the start counter-clockwise over |sweep|.
  double extent = std::fabs(sweep);
  const double step = kPi / 360;
  auto at = [this](double theta) {
    double r = PolarRadius(theta);
    return CGePoint(r * std::cos(theta), r * std::sin(theta));
  };
  CGePoint prev = at(start);
  double total = 0.0;
  for (int i = 1;; ++i) {
    double u = i * step;
    // The last chord ends exactly on the extent, so an arc that isn't a multiple of the step isn't
    // cut short.
    bool last = !(u < extent);
    CGePoint p = at(start + (last ? extent : u));
    total += prev.DistanceTo(p);
    prev = p;
    if (last) break;
  }
  return total;
}

int CGeEllipse::GetPoints(CGePoint* out, int n) const {
  int level;
  // 512 shifted right by level gives n; any other n is drawn like 64.
  switch (n) {
    case 16: level = 5; break;
    case 32: level = 4; break;
    case 64: level = 3; break;
    case 128: level = 2; break;
    case 256: level = 1; break;
    case 512: level = 0; break;
    default: level = 3; break;
  }
  double q = b / a;
  double t0 = EllipseParamAngle(start, q);
  double e = start + sweep;
  if (e < 0.0) e += k2Pi;
  else if (e > k2Pi) e -= k2Pi;
  double t1 = EllipseParamAngle(e, q);
  CGeArcPoints gen;
  double g;
  if (sweep >= 0.0) {
    gen.clockwise = 0;
    // Equal parameters, as for sweep 0, give a full turn here, which is why the comparison is
    // strict.
    g = t1 > t0 ? t1 - t0 : t1 + k2Pi - t0;
  } else {
    gen.clockwise = 1;
    g = t1 <= t0 ? t0 - t1 : t0 - t1 + k2Pi;
  }
  gen.cx = cx;
  gen.cy = cy;
  gen.radius = a;
  gen.ratio = q;
  gen.start = t0;
  gen.sweep = g;
  gen.rotation = rotation;
  gen.level = level;
  int count = gen.Generate(out);
  if (sector) out[count++] = Centre();
  return count;
}

void CGeEllipse::GetExtents(GxExtents& out) const {
  // The box of the curve itself: its ends and the points where x or y turns that lie
  // within the arc, taken over the same parameter span as GetPoints draws. The
  // points of a table only reach a turning point where one happens to fall on it.
  const double q = b / a;
  const double t0 = EllipseParamAngle(start, q);
  double span = k2Pi;
  const bool ccw = sweep >= 0.0;
  if (sweep != 0.0) {
    const double t1 = EllipseParamAngle(GetEndAngle(), q);
    span = ccw ? (t1 > t0 ? t1 - t0 : t1 + k2Pi - t0) : (t1 <= t0 ? t0 - t1 : t0 - t1 + k2Pi);
  }
  const double c = std::cos(rotation), s = std::sin(rotation);
  auto at = [&](double t) {
    const double lx = a * std::cos(t), ly = b * std::sin(t);
    return CGePoint(cx + c * lx - s * ly, cy + s * lx + c * ly);
  };
  const CGePoint p0 = at(t0), p1 = at(ccw ? t0 + span : t0 - span);
  out = {p0.x, p0.y, p0.x, p0.y};
  out.Grow(p1);
  // x turns where -a sin t cos(r) - b cos t sin(r) = 0, y where -a sin t sin(r) + b cos t cos(r) = 0.
  const double tx = std::atan2(-b * s, a * c), ty = std::atan2(b * c, a * s);
  // Each condition holds at two parameters half a turn apart, which makes four candidates; from is
  // the distance to each along the drawing direction, and those beyond span lie off the arc.
  for (double t : {tx, tx + kPi, ty, ty + kPi}) {
    double from = ccw ? t - t0 : t0 - t;
    from = std::fmod(from, k2Pi);
    if (from < 0.0) from += k2Pi;
    if (from <= span) out.Grow(at(t));
  }
  if (sector) out.Grow(Centre());
}

bool CGeEllipse::CrossesRect(const GxExtents& box) const {
  CGePoint pts[kMaxCurvePoints];
  int n = GetPoints(pts, 64);
  for (int i = 0; i + 1 < n; ++i)
    if (box.HitSegment(CGeLine(pts[i], pts[i + 1]))) return true;
  // The last point of a sector is the centre, so the loop has covered the end radius and this adds
  // the one back to the start.
  return sector && n > 1 && box.HitSegment(CGeLine(pts[n - 1], pts[0]));
}

void CGeEllipse::Move(double dx, double dy) {
  cx += dx;
  cy += dy;
}

void CGeEllipse::Rotate(const CGePoint& p, double angle) {
  CGePoint c = Centre();
  RotatePoint(c, p, angle);
  cx = c.x;
  cy = c.y;
  // Start needs no change, as it is measured from the rotated axis.
  rotation = NormalizeAngle(rotation + angle);
}

void CGeEllipse::Scale(const CGePoint& p, double sx, double sy) {
  if (sy == 0.0) return;
  cx = (cx - p.x) * sx + p.x;
  cy = (cy - p.y) * sy + p.y;
  // One factor for both radii keeps their ratio: factors -3 and 0.5 scale both by 0.5.
  double f = (sx == sy) ? std::fabs(sx) : std::min(std::fabs(sx), std::fabs(sy));
  a *= f;
  b *= f;
}

double CGeEllipse::Mirror(const CGePoint& p1, const CGePoint& p2) {
  // m marks the end of the a axis. Both it and the start point are taken before any field changes.
  CGePoint m(cx + a * std::cos(rotation), cy + a * std::sin(rotation));
  CGePoint s = GetPointAtAngle(start);
  CGePoint c = Centre();
  MirrorPointAboutLine(c, p1, p2);
  MirrorPointAboutLine(m, p1, p2);
  if (sweep != 0.0) {
    MirrorPointAboutLine(s, p1, p2);
    // Mirroring reverses the direction of travel. With rotation 0, start 0.5 and sweep 1 mirrored
    // in the y axis, the start point moves to π - 0.5 and the axis to π, so the new start is 2π -
    // 0.5 and the sweep -1.
    double st = c.AngleTo(s) - c.AngleTo(m);
    if (st < 0.0) st += k2Pi;
    start = st;
    sweep = -sweep;
  }
  cx = c.x;
  cy = c.y;
  rotation = c.AngleTo(m);
  return rotation;
}
