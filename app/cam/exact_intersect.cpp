#include "app/cam/exact_intersect.h"

#include <gmpxx.h>

#include <utility>

namespace {

constexpr mp_bitcnt_t kLineBits = 75;
constexpr mp_bitcnt_t kCircleBits = 80;

mpf_class Num(double v, mp_bitcnt_t bits) { return mpf_class(v, bits); }

TPoint2d ToPoint(const mpf_class& x, const mpf_class& y) { return {x.get_d(), y.get_d()}; }

// Roots of a x² + b x + c = 0 by the discriminant thresholds of the exact pass:
// |d| <= 1e-6 one root, d > 1e-6 two (the +√d root first), else none.
int QuadraticRoots(const mpf_class& a, const mpf_class& b, const mpf_class& c, mp_bitcnt_t bits, mpf_class roots[2]) {
  mpf_class d(b * b - 4 * a * c, bits);
  const mpf_class eps(1e-6, bits);
  if (abs(d) <= eps) {
    roots[0] = mpf_class(-b / (2 * a), bits);
    return 1;
  }
  if (d > eps) {
    const mpf_class s(sqrt(d), bits);
    roots[0] = mpf_class((-b + s) / (2 * a), bits);
    roots[1] = mpf_class((-b - s) / (2 * a), bits);
    return 2;
  }
  return 0;
}

// An axis-parallel line at distance dist from the centre: d = r² - dist², |d| <= 1e-6
// one point, d > 1e-6 two (offset +√d first), else none. Writes the offsets along the line.
int AxisLineRoots(const mpf_class& dist, const mpf_class& r, mp_bitcnt_t bits, mpf_class offsets[2]) {
  const mpf_class d(r * r - dist * dist, bits);
  const mpf_class eps(1e-6, bits);
  if (abs(d) <= eps) {
    offsets[0] = mpf_class(0, bits);
    return 1;
  }
  if (d > eps) {
    offsets[0] = mpf_class(sqrt(d), bits);
    offsets[1] = mpf_class(-offsets[0], bits);
    return 2;
  }
  return 0;
}

// The line y = k x + m (or x = xv when vertical) with the circle (ox, oy, r).
int LineCircleMp(bool vertical, const mpf_class& k, const mpf_class& m, const mpf_class& xv, const mpf_class& ox,
                 const mpf_class& oy, const mpf_class& r, mp_bitcnt_t bits, TPoint2d out[2]) {
  mpf_class roots[2] = {mpf_class(0, bits), mpf_class(0, bits)};
  if (vertical) {
    const int n = AxisLineRoots(mpf_class(xv - ox, bits), r, bits, roots);
    for (int i = 0; i < n; ++i) out[i] = ToPoint(xv, mpf_class(oy + roots[i], bits));
    return n;
  }
  if (sgn(k) == 0) {
    const int n = AxisLineRoots(mpf_class(m - oy, bits), r, bits, roots);
    for (int i = 0; i < n; ++i) out[i] = ToPoint(mpf_class(ox + roots[i], bits), m);
    return n;
  }
  const mpf_class mo(m - oy, bits);
  const mpf_class a(1 + k * k, bits);
  const mpf_class b(2 * (k * mo - ox), bits);
  const mpf_class c(ox * ox + mo * mo - r * r, bits);
  const int n = QuadraticRoots(a, b, c, bits, roots);
  for (int i = 0; i < n; ++i) out[i] = ToPoint(roots[i], mpf_class(k * roots[i] + m, bits));
  return n;
}

}  // namespace

int ExactLineLine(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& p3, const TPoint2d& p4, TPoint2d out[1]) {
  const mp_bitcnt_t bits = kLineBits;
  const mpf_class eps(1e-10, bits);
  const mpf_class x1 = Num(p1.x, bits), y1 = Num(p1.y, bits), x2 = Num(p2.x, bits), y2 = Num(p2.y, bits);
  const mpf_class x3 = Num(p3.x, bits), y3 = Num(p3.y, bits), x4 = Num(p4.x, bits), y4 = Num(p4.y, bits);
  const mpf_class dx1(x2 - x1, bits), dy1(y2 - y1, bits), dx2(x4 - x3, bits), dy2(y4 - y3, bits);
  const bool vert1 = abs(dx1) <= eps;
  const bool vert2 = abs(dx2) <= eps;
  if (vert1 && vert2) return 0;
  mpf_class k1(0, bits), m1(0, bits), k2(0, bits), m2(0, bits);
  if (!vert1) {
    k1 = dy1 / dx1;
    m1 = y1 - k1 * x1;
  }
  if (!vert2) {
    k2 = dy2 / dx2;
    m2 = y3 - k2 * x3;
  }
  mpf_class x(0, bits), y(0, bits);
  if (vert1) {
    x = x1;
    y = k2 * x + m2;
  } else if (vert2) {
    x = x3;
    y = k1 * x + m1;
  } else {
    if (abs(k1 - k2) <= eps) return 0;
    if (abs(k1) > eps && abs(k2) > eps) {
      y = (k1 * m2 - k2 * m1) / (k1 - k2);
      x = (y - m1) / k1;
    } else if (abs(k1) <= eps) {
      y = m1;
      x = (y - m2) / k2;
    } else {
      y = m2;
      x = (y - m1) / k1;
    }
  }
  out[0] = ToPoint(x, y);
  return 1;
}

int ExactLineCircle(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& centre, double r, TPoint2d out[2]) {
  const mp_bitcnt_t bits = kLineBits;
  const mpf_class eps(1e-10, bits);
  const mpf_class x1 = Num(p1.x, bits), y1 = Num(p1.y, bits), x2 = Num(p2.x, bits), y2 = Num(p2.y, bits);
  const mpf_class ox = Num(centre.x, bits), oy = Num(centre.y, bits), rr = Num(r, bits);
  const mpf_class dx(x2 - x1, bits), dy(y2 - y1, bits);
  const bool horizontal = abs(dy) <= eps;
  const bool vertical = abs(dx) <= eps;
  if (horizontal && vertical) return -1;
  int n = 0;
  if (vertical) {
    n = LineCircleMp(true, mpf_class(0, bits), mpf_class(0, bits), x1, ox, oy, rr, bits, out);
  } else if (horizontal) {
    n = LineCircleMp(false, mpf_class(0, bits), y1, mpf_class(0, bits), ox, oy, rr, bits, out);
  } else {
    const mpf_class k(dy / dx, bits);
    n = LineCircleMp(false, k, mpf_class(y1 - k * x1, bits), mpf_class(0, bits), ox, oy, rr, bits, out);
  }
  if (n == 2) {
    const double ddx = p2.x - p1.x, ddy = p2.y - p1.y;
    const double a0 = out[0].x * ddx + out[0].y * ddy;
    const double a1 = out[1].x * ddx + out[1].y * ddy;
    if (a1 > a0) std::swap(out[0], out[1]);
  }
  return n;
}

int ExactCircleCircle(const TPoint2d& c1, double r1, const TPoint2d& c2, double r2, TPoint2d out[2], bool& sameCircle) {
  const mp_bitcnt_t bits = kCircleBits;
  const mpf_class eps(1e-6, bits);
  sameCircle = false;
  const mpf_class x1 = Num(c1.x, bits), y1 = Num(c1.y, bits), x2 = Num(c2.x, bits), y2 = Num(c2.y, bits);
  const mpf_class ra = Num(r1, bits), rb = Num(r2, bits);
  if (abs(x1 - x2) <= eps && abs(y1 - y2) <= eps) {
    sameCircle = abs(ra - rb) <= eps;
    return 0;
  }
  // Radical line: 2(x2 - x1) x + 2(y2 - y1) y = r1² - r2² - x1² + x2² - y1² + y2²
  const mpf_class a(2 * (x2 - x1), bits);
  const mpf_class b(2 * (y2 - y1), bits);
  const mpf_class c(ra * ra - rb * rb - x1 * x1 + x2 * x2 - y1 * y1 + y2 * y2, bits);
  int n = 0;
  if (abs(y2 - y1) <= eps) {
    n = LineCircleMp(true, mpf_class(0, bits), mpf_class(0, bits), mpf_class(c / a, bits), x1, y1, ra, bits, out);
  } else {
    n = LineCircleMp(false, mpf_class(-a / b, bits), mpf_class(c / b, bits), mpf_class(0, bits), x1, y1, ra, bits, out);
  }
  if (n == 2) {
    const double dx = c2.x - c1.x, dy = c2.y - c1.y;
    auto rightness = [&](const TPoint2d& p) { return (p.x - c1.x) * dy - (p.y - c1.y) * dx; };
    if (rightness(out[1]) > rightness(out[0])) std::swap(out[0], out[1]);
  }
  return n;
}
