/*
 * Maps unit coordinates to points of a convex quadrilateral and back. SetCorners checks the
 * corners, stores them counter-clockwise and derives the side vectors and the two parallel flags
 * that the mappings read. UVtoXY crosses the line of constant u with the line of constant v.
 * XYtoUV uses the flags to choose between distance ratios, a probe line and a quadratic equation.
 * The constructor loads a square, so the mappings have corners to work with before any other call.
 */
#include "engine/geometry/quad.h"

#include <cmath>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_line.h"

namespace {

double Cross(const CGePoint& a, const CGePoint& b) { return a.x * b.y - a.y * b.x; }
CGePoint Sub(const CGePoint& a, const CGePoint& b) { return {a.x - b.x, a.y - b.y}; }

// Signed distance of X from the line through P and Q (|P − X| for P = Q).
double LineDistance(const CGePoint& p, const CGePoint& q, const CGePoint& x) {
  double len = p.DistanceTo(q);
  if (len == 0.0) return p.DistanceTo(x);
  // Negative to the left of the direction P to Q, positive to its right.
  return ((p.y - x.y) * (q.x - p.x) - (p.x - x.x) * (q.y - p.y)) / len;
}

// Nudges that break an exact degeneracy of the inverse mapping; a configuration that
// stays degenerate after this many is refused.
constexpr int kMaxNudges = 64;

}  // namespace

GxQuad::GxQuad() { SetCorners({0, 0}, {100, 0}, {100, 100}, {0, 100}); }

bool GxQuad::SetCorners(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3) {
  CGePoint c[4] = {p0, p1, p2, p3};
  // Each product is twice the signed area of the triangle of three corners. Four equal signs mean
  // convex, mixed signs a concave or crossed outline, and a zero three corners in one line.
  double m = Cross(Sub(c[3], c[1]), Sub(c[0], c[1]));
  double o = Cross(Sub(c[0], c[2]), Sub(c[1], c[2]));
  double n = Cross(Sub(c[1], c[3]), Sub(c[2], c[3]));
  double k = Cross(Sub(c[2], c[0]), Sub(c[3], c[0]));
  if (m < 0 && o < 0 && n < 0 && k < 0) {
    // Reverses the turning sense and keeps P0. The caller's second and fourth corners trade
    // places, so u then runs towards the caller's fourth corner.
    std::swap(c[1], c[3]);
  } else if (!(m > 0 && o > 0 && n > 0 && k > 0)) {
    // The negated test also refuses corners that are not numbers.
    return false;
  }
  const double tol = GePointTolerance();
  Side s03{c[0].DistanceTo(c[3]), c[0].AngleTo(c[3])};
  Side s12{c[1].DistanceTo(c[2]), c[1].AngleTo(c[2])};
  Side s01{c[0].DistanceTo(c[1]), c[0].AngleTo(c[1])};
  Side s32{c[3].DistanceTo(c[2]), c[3].AngleTo(c[2])};
  if (!(s03.length > tol && s12.length > tol && s01.length > tol && s32.length > tol)) return false;

  auto parallel = [](const Side& a, const Side& b, const CGeLine& la, const CGeLine& lb) {
    // This is the sine of the angle between the sides, so the limit allows about 1e-7 radian.
    double cross = std::cos(a.direction) * std::sin(b.direction) - std::sin(a.direction) * std::cos(b.direction);
    return cross >= -1e-7 && cross <= 1e-7 && la.IntersectParam(lb) < 2;
  };
  // Members are written only from here on, after every test has passed, which keeps the old
  // quadrilateral on refusal.
  for (int i = 0; i < 4; ++i) m_p[i] = c[i];
  m_s03 = s03;
  m_s12 = s12;
  m_s01 = s01;
  m_s32 = s32;
  m_parallel01 = parallel(s01, s32, CGeLine(c[0], c[1]), CGeLine(c[3], c[2]));
  m_parallel03 = parallel(s03, s12, CGeLine(c[0], c[3]), CGeLine(c[1], c[2]));
  return true;
}

CGePoint GxQuad::SideVector(const Side& s) const {
  double c, sn;
  GeCosSin(s.direction, c, sn);
  return {s.length * c, s.length * sn};
}

void GxQuad::UVtoXY(double u, double v, double& x, double& y) const {
  CGePoint d01 = SideVector(m_s01), d32 = SideVector(m_s32), d03 = SideVector(m_s03), d12 = SideVector(m_s12);
  CGePoint a(m_p[0].x + u * d01.x, m_p[0].y + u * d01.y);
  CGePoint b(m_p[3].x + u * d32.x, m_p[3].y + u * d32.y);
  CGePoint g(m_p[0].x + v * d03.x, m_p[0].y + v * d03.y);
  CGePoint h(m_p[1].x + v * d12.x, m_p[1].y + v * d12.y);
  CGePoint ba = Sub(b, a), hg = Sub(h, g);
  // r is the position of the crossing along g to h. In the default square, u = 0.25 and v = 0.75
  // give a = (25, 0) and g = (0, 75), so r = 2500 / 10000 = 0.25 and the result is (25, 75).
  double r = -Cross(Sub(g, a), ba) / Cross(hg, ba);
  x = g.x + r * hg.x;
  y = g.y + r * hg.y;
}

bool GxQuad::XYtoUV(double x, double y, double& uOut, double& vOut) const {
  const CGePoint X(x, y);
  const CGePoint *P = m_p;
  auto byDistance = [&X](const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d) {
    double d1 = LineDistance(a, b, X), d2 = LineDistance(c, d, X);
    // Between the lines the two distances have opposite signs, so their difference is the full
    // width: 25 and -75 give 25 / 100 = 0.25.
    return d1 / (d1 - d2);
  };
  // Position of X between two lines along a direction, by the crossings with them.
  auto alongDirection = [&X](double dir, const CGeLine& l0, const CGeLine& l1, double& t) {
    CGeLine probe(X.x, X.y, X.x + 100 * std::cos(dir), X.y + 100 * std::sin(dir));
    CGePoint s0, s1;
    if (!probe.Intersect(l0, s0, 3) || !probe.Intersect(l1, s1, 3)) return false;
    double span = s0.DistanceTo(s1);
    if (span == 0.0) return false;
    t = X.DistanceTo(s0) / span;
    return true;
  };
  if (m_parallel01 && m_parallel03) {
    uOut = byDistance(P[0], P[3], P[1], P[2]);
    vOut = byDistance(P[0], P[1], P[3], P[2]);
    return true;
  }
  if (m_parallel01) {
    double u;
    // Lines of constant v run parallel to P0P1 here, so u is the share of the way along such a
    // line through X, while v is a plain distance ratio.
    if (!alongDirection(m_s01.direction, CGeLine(P[0], P[3]), CGeLine(P[1], P[2]), u)) return false;
    uOut = u;
    vOut = byDistance(P[0], P[1], P[3], P[2]);
    return true;
  }
  if (m_parallel03) {
    double v;
    if (!alongDirection(m_s03.direction, CGeLine(P[0], P[1]), CGeLine(P[3], P[2]), v)) return false;
    uOut = byDistance(P[0], P[3], P[1], P[2]);
    vOut = v;
    return true;
  }
  // Copies, so the nudges below never reach the stored corners.
  CGePoint p0 = P[0], p1 = P[1], p2 = P[2], p3 = P[3];
  for (int attempt = 0; attempt < kMaxNudges; ++attempt) {
    // X must lie on the line joining the points at u on P0P1 and P3P2. That condition is a·u² +
    // b·u + c = 0, and a is 0 when those two sides are parallel.
    double a = (p1.y - p0.y) * (p2.x - p3.x) - (p1.x - p0.x) * (p2.y - p3.y);
    int moves = 0;
    while (a == 0.0 && moves++ < kMaxNudges) {
      p2.x += 1e-5;
      p2.y += 1e-5;
      a = (p1.y - p0.y) * (p2.x - p3.x) - (p1.x - p0.x) * (p2.y - p3.y);
    }
    if (a == 0.0) return false;
    double b = (p3.x - x) * (p1.y - p0.y) + (p0.y - y) * (p2.x - p3.x) - (p0.x - x) * (p2.y - p3.y) -
               (p3.y - y) * (p1.x - p0.x);
    double c = (p3.x - x) * (p0.y - y) - (p3.y - y) * (p0.x - x);
    double disc = b * b - 4 * a * c;
    // No line of constant u passes through X.
    if (disc < 0.0) return false;
    // For X inside, the polynomial is positive at u = 0 and negative at u = 1, so one root lies
    // between. It is the smaller root for a > 0 and the larger for a < 0, and the minus sign picks
    // it in both cases.
    double u = (-b - std::sqrt(disc)) / (2 * a);
    double xa = p0.x + u * (p1.x - p0.x);
    double xb = p3.x + u * (p2.x - p3.x);
    // The line of constant u is vertical, so v cannot be read from x. The corners are moved
    // slightly and the equation is solved again.
    if (xa == xb) {
      if (p1.x - p0.x == p2.x - p3.x) {
        p0.x -= 1e-5;
        p1.x += 1e-5;
      } else {
        p3.x -= 1e-5;
      }
      continue;
    }
    uOut = u;
    vOut = (x - xa) / (xb - xa);
    return true;
  }
  return false;
}

// Relies on the counter-clockwise order SetCorners stores: an inside point has every side on its
// left.
bool GxQuad::Contains(double x, double y) const {
  const CGePoint X(x, y);
  // Written as "not at least 0" so that a point that is not a number is outside.
  for (int i = 0; i < 4; ++i)
    if (!(Cross(Sub(m_p[i], X), Sub(m_p[(i + 1) % 4], X)) >= 0.0)) return false;
  return true;
}
