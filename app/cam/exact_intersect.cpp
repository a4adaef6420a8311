#include "app/cam/exact_intersect.h"

#include <gmp.h>

#include <cmath>
#include <utility>

// The numbers of the passes are kept per thread and set up once: every call used to
// allocate and free two dozen of them, which cost more than the arithmetic. Every
// number of one pass has the pass's precision and each step writes a number of that
// precision, as when the steps made fresh numbers, so the results are the same to the
// bit.
namespace {

constexpr mp_bitcnt_t kLineBits = 75;
constexpr mp_bitcnt_t kCircleBits = 80;

struct TMpNumbers {
  explicit TMpNumbers(mp_bitcnt_t bits) {
    for (mpf_t* v : {&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, &dx1, &dy1, &dx2, &dy2, &k1, &m1, &k2, &m2, &x, &y, &eps,
                     &k, &m, &xv, &ra, &rb, &a, &b, &c, &d, &s, &dist, &mo, &t1, &t2, &t3, &root0, &root1}) {
      mpf_init2(*v, bits);
    }
  }
  ~TMpNumbers() {
    for (mpf_t* v : {&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, &dx1, &dy1, &dx2, &dy2, &k1, &m1, &k2, &m2, &x, &y, &eps,
                     &k, &m, &xv, &ra, &rb, &a, &b, &c, &d, &s, &dist, &mo, &t1, &t2, &t3, &root0, &root1}) {
      mpf_clear(*v);
    }
  }
  TMpNumbers(const TMpNumbers&) = delete;
  TMpNumbers& operator=(const TMpNumbers&) = delete;

  // Inputs and line data of the callers.
  mpf_t x1, y1, x2, y2, x3, y3, x4, y4, dx1, dy1, dx2, dy2, k1, m1, k2, m2, x, y, eps;
  // The line and circle of LineCircle.
  mpf_t k, m, xv, ra, rb;
  // The roots' own working numbers.
  mpf_t a, b, c, d, s, dist, mo, t1, t2, t3, root0, root1;
};

TMpNumbers& LineNumbers() {
  thread_local TMpNumbers numbers(kLineBits);
  return numbers;
}

TMpNumbers& CircleNumbers() {
  thread_local TMpNumbers numbers(kCircleBits);
  return numbers;
}

// |v| <= limit.
bool AbsAtMost(mpf_srcptr v, mpf_srcptr limit, mpf_ptr scratch) {
  mpf_abs(scratch, v);
  return mpf_cmp(scratch, limit) <= 0;
}

// Roots of a x² + b x + c = 0 (in n.a, n.b, n.c) by the discriminant thresholds of the
// exact pass: |d| <= 1e-6 one root, d > 1e-6 two (the +√d root first), else none.
// Roots into n.root0 and n.root1.
int QuadraticRoots(TMpNumbers& n) {
  mpf_mul(n.d, n.b, n.b);
  mpf_mul_ui(n.t1, n.a, 4);
  mpf_mul(n.t1, n.t1, n.c);
  mpf_sub(n.d, n.d, n.t1);
  mpf_set_d(n.eps, 1e-6);
  mpf_mul_ui(n.t2, n.a, 2);
  if (AbsAtMost(n.d, n.eps, n.t1)) {
    mpf_neg(n.root0, n.b);
    mpf_div(n.root0, n.root0, n.t2);
    return 1;
  }
  if (mpf_cmp(n.d, n.eps) > 0) {
    mpf_sqrt(n.s, n.d);
    mpf_neg(n.root0, n.b);
    mpf_add(n.root0, n.root0, n.s);
    mpf_div(n.root0, n.root0, n.t2);
    mpf_neg(n.root1, n.b);
    mpf_sub(n.root1, n.root1, n.s);
    mpf_div(n.root1, n.root1, n.t2);
    return 2;
  }
  return 0;
}

// An axis-parallel line at distance n.dist from the centre of a circle of radius n.ra:
// d = r² - dist², |d| <= 1e-6 one point, d > 1e-6 two (offset +√d first), else none.
// The offsets along the line into n.root0 and n.root1.
int AxisLineRoots(TMpNumbers& n) {
  mpf_mul(n.d, n.ra, n.ra);
  mpf_mul(n.t1, n.dist, n.dist);
  mpf_sub(n.d, n.d, n.t1);
  mpf_set_d(n.eps, 1e-6);
  if (AbsAtMost(n.d, n.eps, n.t1)) {
    mpf_set_si(n.root0, 0);
    return 1;
  }
  if (mpf_cmp(n.d, n.eps) > 0) {
    mpf_sqrt(n.root0, n.d);
    mpf_neg(n.root1, n.root0);
    return 2;
  }
  return 0;
}

TPoint2d ToPoint(mpf_srcptr x, mpf_srcptr y) { return {mpf_get_d(x), mpf_get_d(y)}; }

mpf_srcptr Root(const TMpNumbers& n, int i) { return i == 0 ? n.root0 : n.root1; }

// The line y = k x + m (or x = xv when vertical; n.k, n.m, n.xv) with the circle
// (centre ox, oy, radius n.ra).
int LineCircleMp(TMpNumbers& n, bool vertical, mpf_srcptr ox, mpf_srcptr oy, TPoint2d out[2]) {
  if (vertical) {
    mpf_sub(n.dist, n.xv, ox);
    const int count = AxisLineRoots(n);
    for (int i = 0; i < count; ++i) {
      mpf_add(n.t3, oy, Root(n, i));
      out[i] = ToPoint(n.xv, n.t3);
    }
    return count;
  }
  if (mpf_sgn(n.k) == 0) {
    mpf_sub(n.dist, n.m, oy);
    const int count = AxisLineRoots(n);
    for (int i = 0; i < count; ++i) {
      mpf_add(n.t3, ox, Root(n, i));
      out[i] = ToPoint(n.t3, n.m);
    }
    return count;
  }
  mpf_sub(n.mo, n.m, oy);
  mpf_mul(n.a, n.k, n.k);
  mpf_add_ui(n.a, n.a, 1);
  mpf_mul(n.b, n.k, n.mo);
  mpf_sub(n.b, n.b, ox);
  mpf_mul_ui(n.b, n.b, 2);
  mpf_mul(n.c, ox, ox);
  mpf_mul(n.t1, n.mo, n.mo);
  mpf_add(n.c, n.c, n.t1);
  mpf_mul(n.t1, n.ra, n.ra);
  mpf_sub(n.c, n.c, n.t1);
  const int count = QuadraticRoots(n);
  for (int i = 0; i < count; ++i) {
    mpf_mul(n.t3, n.k, Root(n, i));
    mpf_add(n.t3, n.t3, n.m);
    out[i] = ToPoint(Root(n, i), n.t3);
  }
  return count;
}

}  // namespace

int ExactLineLine(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& p3, const TPoint2d& p4, TPoint2d out[1]) {
  TMpNumbers& n = LineNumbers();
  mpf_set_d(n.eps, 1e-10);
  mpf_set_d(n.x1, p1.x), mpf_set_d(n.y1, p1.y), mpf_set_d(n.x2, p2.x), mpf_set_d(n.y2, p2.y);
  mpf_set_d(n.x3, p3.x), mpf_set_d(n.y3, p3.y), mpf_set_d(n.x4, p4.x), mpf_set_d(n.y4, p4.y);
  mpf_sub(n.dx1, n.x2, n.x1), mpf_sub(n.dy1, n.y2, n.y1), mpf_sub(n.dx2, n.x4, n.x3), mpf_sub(n.dy2, n.y4, n.y3);
  const bool vert1 = AbsAtMost(n.dx1, n.eps, n.t1);
  const bool vert2 = AbsAtMost(n.dx2, n.eps, n.t1);
  if (vert1 && vert2) return 0;
  mpf_set_si(n.k1, 0), mpf_set_si(n.m1, 0), mpf_set_si(n.k2, 0), mpf_set_si(n.m2, 0);
  if (!vert1) {
    mpf_div(n.k1, n.dy1, n.dx1);
    mpf_mul(n.m1, n.k1, n.x1);
    mpf_sub(n.m1, n.y1, n.m1);
  }
  if (!vert2) {
    mpf_div(n.k2, n.dy2, n.dx2);
    mpf_mul(n.m2, n.k2, n.x3);
    mpf_sub(n.m2, n.y3, n.m2);
  }
  if (vert1) {
    mpf_set(n.x, n.x1);
    mpf_mul(n.y, n.k2, n.x);
    mpf_add(n.y, n.y, n.m2);
  } else if (vert2) {
    mpf_set(n.x, n.x3);
    mpf_mul(n.y, n.k1, n.x);
    mpf_add(n.y, n.y, n.m1);
  } else {
    mpf_sub(n.t2, n.k1, n.k2);
    if (AbsAtMost(n.t2, n.eps, n.t1)) return 0;
    if (!AbsAtMost(n.k1, n.eps, n.t1) && !AbsAtMost(n.k2, n.eps, n.t1)) {
      mpf_mul(n.t2, n.k1, n.m2);
      mpf_mul(n.y, n.k2, n.m1);
      mpf_sub(n.y, n.t2, n.y);
      mpf_sub(n.t2, n.k1, n.k2);
      mpf_div(n.y, n.y, n.t2);
      mpf_sub(n.x, n.y, n.m1);
      mpf_div(n.x, n.x, n.k1);
    } else if (AbsAtMost(n.k1, n.eps, n.t1)) {
      mpf_set(n.y, n.m1);
      mpf_sub(n.x, n.y, n.m2);
      mpf_div(n.x, n.x, n.k2);
    } else {
      mpf_set(n.y, n.m2);
      mpf_sub(n.x, n.y, n.m1);
      mpf_div(n.x, n.x, n.k1);
    }
  }
  out[0] = ToPoint(n.x, n.y);
  return 1;
}

namespace {

// A number as an unevaluated sum hi + lo of two doubles.
struct TTwoDouble {
  double hi, lo;
};

TTwoDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

TTwoDouble TwoProduct(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

// What the pass's mpf_get_d gives for the number hi + lo (known within `error`, or
// exactly when `error` is 0): the double next to it towards zero (the pass truncates).
// False when the number lies within `error` of a double, where the pass's own
// truncations could decide either way.
bool TruncatedTowardZero(double hi, double lo, double error, double& out) {
  if (!(std::fabs(hi) > 1e-200) || !std::isfinite(hi) || !std::isfinite(lo)) return false;
  const double sign = hi < 0 ? -1.0 : 1.0;
  const double h = sign * hi, l = sign * lo;  // the magnitude h + l, h > 0
  const double below = l >= 0 ? h : std::nextafter(h, 0.0);
  const double fromBelow = (h - below) + l;  // h - below is exact: neighbours
  const double fromAbove = (std::nextafter(below, INFINITY) - below) - fromBelow;
  if (error > 0 && (!(fromBelow > error) || !(fromAbove > error))) return false;
  out = sign * below;
  return true;
}

// ExactLineCircle for a line parallel to an axis (its ends' other coordinates clearly
// within the pass's 1e-10 of each other, the coordinates along it far apart): the
// pass decides by d = r² - dist² (dist from the centre to the line) against 1e-6, one
// touching point straight across from the centre for |d| <= 1e-6, none for d below
// -1e-6, else the two points at ±√d from it, each truncated towards zero. Where d in
// doubles clears those limits by far more than its rounding and the pass's, the count
// and the touching point are known without the pass; the two points are worked with
// pairs of doubles (d exactly, √d and the coordinates to about 2^-100) wherever they
// lie clearly between two doubles. -1 where the pass must decide.
int AxisLineCircleByDoubles(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& centre, double r,
                            TPoint2d out[2]) {
  // The pass takes a line as parallel to an axis when its ends differ by at most 1e-10
  // across it (exactly, as differences of doubles are), and the line through the first.
  const double dx = std::fabs(p2.x - p1.x), dy = std::fabs(p2.y - p1.y);
  const bool horizontal = dy < 0.99e-10 && dx > 1e-9;
  const bool vertical = dx < 0.99e-10 && dy > 1e-9;
  if (!horizontal && !vertical) return -1;
  const double line = horizontal ? p1.y : p1.x;
  const double across = horizontal ? centre.y : centre.x;
  const double along = horizontal ? centre.x : centre.y;
  const double dist = line - across;
  const double d = r * r - dist * dist;
  const double margin = 1e-12 * (1 + r * r + dist * dist);
  if (!(margin < 1e-7)) return -1;
  if (std::fabs(d) < 1e-6 - margin) {
    out[0] = horizontal ? TPoint2d{along, line} : TPoint2d{line, along};
    return 1;
  }
  if (d < -1e-6 - margin) return 0;
  if (!(d > 1e-6 + margin)) return -1;
  // d exactly: dist as the pass takes it (line - across, exact) and both squares.
  const TTwoDouble dd = TwoSum(line, -across);
  const TTwoDouble r2 = TwoProduct(r, r);
  const TTwoDouble q2 = TwoProduct(dd.hi, dd.hi);
  const double q2lo = q2.lo + 2 * dd.hi * dd.lo + dd.lo * dd.lo;
  const TTwoDouble top = TwoSum(r2.hi, -q2.hi);
  const TTwoDouble gap = TwoSum(top.hi, top.lo + (r2.lo - q2lo));
  // √d by one Newton step from the double root; through the centre √d is |r| itself,
  // as the pass's root of a square is, and the coordinates are exact sums.
  const bool throughCentre = dd.hi == 0 && dd.lo == 0;
  double s0 = std::fabs(r), e = 0, error = 0;
  if (!throughCentre) {
    s0 = std::sqrt(gap.hi);
    const TTwoDouble s02 = TwoProduct(s0, s0);
    e = (((gap.hi - s02.hi) - s02.lo) + gap.lo) / (2 * s0);
    error = 0x1p-90 * (std::fabs(along) + s0 + (r * r + dist * dist) / s0);
  }
  for (int i = 0; i < 2; ++i) {
    const double sign = i == 0 ? 1.0 : -1.0;
    const TTwoDouble v = TwoSum(along, sign * s0);
    const TTwoDouble w = TwoSum(v.hi, v.lo + sign * e);
    double coordinate = 0;
    if (!TruncatedTowardZero(w.hi, w.lo, error, coordinate)) return -1;
    out[i] = horizontal ? TPoint2d{coordinate, line} : TPoint2d{line, coordinate};
  }
  return 2;
}

// The pass itself, in multi-precision numbers.
int ExactLineCircleMp(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& centre, double r, TPoint2d out[2]) {
  TMpNumbers& n = LineNumbers();
  mpf_set_d(n.eps, 1e-10);
  mpf_set_d(n.x1, p1.x), mpf_set_d(n.y1, p1.y), mpf_set_d(n.x2, p2.x), mpf_set_d(n.y2, p2.y);
  mpf_set_d(n.x3, centre.x), mpf_set_d(n.y3, centre.y), mpf_set_d(n.ra, r);
  mpf_sub(n.dx1, n.x2, n.x1), mpf_sub(n.dy1, n.y2, n.y1);
  const bool horizontal = AbsAtMost(n.dy1, n.eps, n.t1);
  const bool vertical = AbsAtMost(n.dx1, n.eps, n.t1);
  if (horizontal && vertical) return -1;
  int count = 0;
  if (vertical) {
    mpf_set(n.xv, n.x1);
    count = LineCircleMp(n, true, n.x3, n.y3, out);
  } else if (horizontal) {
    mpf_set_si(n.k, 0);
    mpf_set(n.m, n.y1);
    count = LineCircleMp(n, false, n.x3, n.y3, out);
  } else {
    mpf_div(n.k, n.dy1, n.dx1);
    mpf_mul(n.m, n.k, n.x1);
    mpf_sub(n.m, n.y1, n.m);
    count = LineCircleMp(n, false, n.x3, n.y3, out);
  }
  return count;
}

}  // namespace

int ExactLineCircle(const TPoint2d& p1, const TPoint2d& p2, const TPoint2d& centre, double r, TPoint2d out[2]) {
  int count = AxisLineCircleByDoubles(p1, p2, centre, r, out);
  if (count >= 0 && count < 2) return count;
  if (count < 0) count = ExactLineCircleMp(p1, p2, centre, r, out);
  if (count == 2) {
    const double ddx = p2.x - p1.x, ddy = p2.y - p1.y;
    const double a0 = out[0].x * ddx + out[0].y * ddy;
    const double a1 = out[1].x * ddx + out[1].y * ddy;
    if (a1 > a0) std::swap(out[0], out[1]);
  }
  return count;
}

int ExactCircleCircle(const TPoint2d& c1, double r1, const TPoint2d& c2, double r2, TPoint2d out[2], bool& sameCircle) {
  TMpNumbers& n = CircleNumbers();
  mpf_set_d(n.eps, 1e-6);
  sameCircle = false;
  mpf_set_d(n.x1, c1.x), mpf_set_d(n.y1, c1.y), mpf_set_d(n.x2, c2.x), mpf_set_d(n.y2, c2.y);
  mpf_set_d(n.ra, r1), mpf_set_d(n.rb, r2);
  mpf_sub(n.dx1, n.x1, n.x2), mpf_sub(n.dy1, n.y1, n.y2);
  if (AbsAtMost(n.dx1, n.eps, n.t1) && AbsAtMost(n.dy1, n.eps, n.t1)) {
    mpf_sub(n.t2, n.ra, n.rb);
    sameCircle = AbsAtMost(n.t2, n.eps, n.t1);
    return 0;
  }
  // Radical line: 2(x2 - x1) x + 2(y2 - y1) y = r1² - r2² - x1² + x2² - y1² + y2²
  mpf_sub(n.dx2, n.x2, n.x1);
  mpf_mul_ui(n.dx2, n.dx2, 2);
  mpf_sub(n.dy2, n.y2, n.y1);
  mpf_mul_ui(n.dy2, n.dy2, 2);
  mpf_mul(n.m1, n.ra, n.ra);
  mpf_mul(n.t2, n.rb, n.rb);
  mpf_sub(n.m1, n.m1, n.t2);
  mpf_mul(n.t2, n.x1, n.x1);
  mpf_sub(n.m1, n.m1, n.t2);
  mpf_mul(n.t2, n.x2, n.x2);
  mpf_add(n.m1, n.m1, n.t2);
  mpf_mul(n.t2, n.y1, n.y1);
  mpf_sub(n.m1, n.m1, n.t2);
  mpf_mul(n.t2, n.y2, n.y2);
  mpf_add(n.m1, n.m1, n.t2);
  mpf_sub(n.t2, n.y2, n.y1);
  int count = 0;
  if (AbsAtMost(n.t2, n.eps, n.t1)) {
    mpf_set_si(n.k, 0);
    mpf_set_si(n.m, 0);
    mpf_div(n.xv, n.m1, n.dx2);
    count = LineCircleMp(n, true, n.x1, n.y1, out);
  } else {
    mpf_neg(n.k, n.dx2);
    mpf_div(n.k, n.k, n.dy2);
    mpf_div(n.m, n.m1, n.dy2);
    mpf_set_si(n.xv, 0);
    count = LineCircleMp(n, false, n.x1, n.y1, out);
  }
  if (count == 2) {
    const double dx = c2.x - c1.x, dy = c2.y - c1.y;
    auto rightness = [&](const TPoint2d& p) { return (p.x - c1.x) * dy - (p.y - c1.y) * dx; };
    if (rightness(out[1]) > rightness(out[0])) std::swap(out[0], out[1]);
  }
  return count;
}
