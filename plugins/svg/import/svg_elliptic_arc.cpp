#include "plugins/svg/import/svg_elliptic_arc.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kArcPi = 3.141592653589793;
constexpr double kArcTurn = 2 * kArcPi;

double ArcWrap(double a) {
  a = std::fmod(a, kArcTurn);
  return a < 0 ? a + kArcTurn : a;
}

}  // namespace

SvgArcKind SvgArcToCentre(double x1, double y1, double rx, double ry, double rotationDegrees, bool largeArc,
                          bool sweep, double x2, double y2, SvgEllipseArc& out) {
  if (x1 == x2 && y1 == y2) return SvgArcKind::kNone;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) return SvgArcKind::kLine;
  const double phi = std::fmod(rotationDegrees, 360.0) * kArcPi / 180;
  const double cs = std::cos(phi), sn = std::sin(phi);
  // The start point in the ellipse's own axes, measured from the chord's midpoint.
  const double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
  const double px = cs * hx + sn * hy, py = -sn * hx + cs * hy;
  // Radii that cannot span the chord grow together until they just do.
  const double reach = (px * px) / (rx * rx) + (py * py) / (ry * ry);
  if (reach > 1) {
    rx *= std::sqrt(reach);
    ry *= std::sqrt(reach);
  }
  const double rx2 = rx * rx, ry2 = ry * ry;
  const double num = rx2 * ry2 - rx2 * py * py - ry2 * px * px;
  const double den = rx2 * py * py + ry2 * px * px;
  double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  if (largeArc == sweep) k = -k;
  const double qx = k * rx * py / ry, qy = -k * ry * px / rx;
  out.cx = cs * qx - sn * qy + (x1 + x2) / 2;
  out.cy = sn * qx + cs * qy + (y1 + y2) / 2;
  out.rx = rx;
  out.ry = ry;
  out.rotation = phi;
  const double ux = (px - qx) / rx, uy = (py - qy) / ry;
  const double vx = (-px - qx) / rx, vy = (-py - qy) / ry;
  out.t1 = std::atan2(uy, ux);
  double dt = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (!sweep && dt > 0) dt -= kArcTurn;
  if (sweep && dt < 0) dt += kArcTurn;
  out.dt = dt;
  return SvgArcKind::kArc;
}

SvgEllipseArc SvgMapEllipseArc(const SvgEllipseArc& arc, const double m[6]) {
  // B = M · R(rotation) · diag(rx, ry), split as R(alpha) · diag(sx, sy) · R(beta):
  // the mapped curve is centre' + R(alpha) · diag(sx, sy) · (cos(t + beta), sin(t + beta)).
  const double cs = std::cos(arc.rotation), sn = std::sin(arc.rotation);
  const double p = (m[0] * cs + m[2] * sn) * arc.rx, q = (-m[0] * sn + m[2] * cs) * arc.ry;
  const double r = (m[1] * cs + m[3] * sn) * arc.rx, s = (-m[1] * sn + m[3] * cs) * arc.ry;
  const double e = (p + s) / 2, f = (p - s) / 2, g = (r + q) / 2, h = (r - q) / 2;
  const double big = std::hypot(e, h), small = std::hypot(f, g);
  const double a1 = std::atan2(g, f), a2 = std::atan2(h, e);
  const double alpha = (a2 + a1) / 2, beta = (a2 - a1) / 2;
  SvgEllipseArc out;
  out.cx = m[0] * arc.cx + m[2] * arc.cy + m[4];
  out.cy = m[1] * arc.cx + m[3] * arc.cy + m[5];
  out.rx = big + small;
  out.rotation = alpha;
  const double sy = big - small;
  if (sy >= 0) {
    out.ry = sy;
    out.t1 = arc.t1 + beta;
    out.dt = arc.dt;
  } else {
    // A mirroring map: the second axis turns over, and the arc runs the other way.
    out.ry = -sy;
    out.t1 = -(arc.t1 + beta);
    out.dt = -arc.dt;
  }
  return out;
}

bool SvgIsSimilarity(const double m[6]) {
  const double n = std::max({std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[2]), std::fabs(m[3])});
  const double tol = 1e-9 * n;
  const bool turning = std::fabs(m[0] - m[3]) <= tol && std::fabs(m[1] + m[2]) <= tol;
  const bool mirroring = std::fabs(m[0] + m[3]) <= tol && std::fabs(m[1] - m[2]) <= tol;
  return n > 0 && (turning || mirroring);
}

SvgEngineEllipse SvgToEngineEllipse(const SvgEllipseArc& arc, bool whole) {
  double a = arc.rx, b = arc.ry, rotation = arc.rotation, t1 = arc.t1;
  if (a < b) {
    // The engine's first axis is the longer one: a quarter turn on, a quarter back in t.
    std::swap(a, b);
    rotation += kArcPi / 2;
    t1 -= kArcPi / 2;
  }
  SvgEngineEllipse out{arc.cx, arc.cy, a, b, ArcWrap(rotation), 0, 0};
  if (whole || std::fabs(arc.dt) >= kArcTurn) return out;
  auto polar = [&](double t) { return ArcWrap(std::atan2(b * std::sin(t), a * std::cos(t))); };
  const double start = polar(t1), end = polar(t1 + arc.dt);
  out.start = start;
  if (arc.dt > 0) {
    const double d = ArcWrap(end - start);
    out.sweep = d > 0 ? d : kArcTurn;
  } else {
    const double d = ArcWrap(start - end);
    out.sweep = -(d > 0 ? d : kArcTurn);
  }
  return out;
}
