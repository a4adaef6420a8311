/*
 * Works out the geometry of a polyline corner from the directions of its two sides. CornerTurn
 * gives the signed turn, and the tangent of half that turn links radius, tangent length and apex
 * distance for the rounding routines and their inverses. Offsetting follows the corner's bisector
 * instead, with a limit on the miter. Small helpers for orientation, angles and snapping complete
 * it.
 */
#include "shared/geometry/ge_corner.h"

#include <cmath>

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"

using namespace ge;

namespace {

// Turn of the corner in [−π, π]; positive for a left turn.
double CornerTurn(const CGePoint& p, const CGePoint& v, const CGePoint& n, double* a1, double* a2) {
  double in = p.AngleTo(v), out = v.AngleTo(n);
  if (a1) *a1 = in;
  if (a2) *a2 = out;
  double c = out - in;
  // Wraps across zero: in 350° and out 10° differ by -340°, which becomes a left turn of 20°.
  if (c < -kPi) c += k2Pi;
  else if (c > kPi) c -= k2Pi;
  return c;
}

double HalfTurnTangent(const CGePoint& p, const CGePoint& v, const CGePoint& n) {
  return std::tan(std::fabs(CornerTurn(p, v, n, nullptr, nullptr)) / 2);
}

}  // namespace

// Rounds V with an arc that touches both sides at distance tan(turn / 2) · r from it. Outputs are
// written after the last check, so a false return leaves them as they were.
bool CGePoint::GetRoundCorner(const CGePoint& p, const CGePoint& v, const CGePoint& n, double r, CGePoint& t1, CGePoint& t2,
                    double* bulge, CGePoint* arcMid) {
  if (r <= 0.0) return false;
  double a1, a2;
  double s = std::fmin(p.DistanceTo(v), v.DistanceTo(n));
  if (s < 1e-4) return false;
  if (v.AngleTo(n) - p.AngleTo(v) == 0.0) return false;
  double c = CornerTurn(p, v, n, &a1, &a2);
  double half = std::fabs(c) / 2;
  double t = std::tan(half);
  double e = t * r;
  // An overshoot below 1e-4 is absorbed by shrinking the radius; more is refused. A right angle
  // with side 10 and r = 10.00005 takes one step to 9.99995.
  while (e > s) {
    if (e - 1e-4 >= s) return false;
    r -= 1e-4;
    e = t * r;
  }
  CGePoint q1(v.x + e * std::cos(a1 - kPi), v.y + e * std::sin(a1 - kPi));
  CGePoint q2(v.x + e * std::cos(a2), v.y + e * std::sin(a2));
  // h is the arc's height over its chord; divided by half the chord it gives the bulge, tan(turn /
  // 4).
  double h = (1 - std::cos(half)) * r;
  double chordHalf = q1.DistanceTo(q2) / 2;
  if (bulge) *bulge = (c < 0.0 ? -h : h) / chordHalf;
  if (arcMid) {
    // In a left turn the arc bulges to the right of q1→q2; a negative off flips it for a right
    // turn.
    double dir = q1.AngleTo(q2) - kHalfPi;
    double off = c < 0.0 ? -h : h;
    *arcMid = {(q1.x + q2.x) / 2 + off * std::cos(dir), (q1.y + q2.y) / 2 + off * std::sin(dir)};
  }
  t1 = q1;
  t2 = q2;
  return true;
}

bool CGePoint::GetRoundArc(const CGePoint& p, const CGePoint& v, const CGePoint& n, double r, CGeArc& arc) {
  double a1, a2;
  double s = std::fmin(p.DistanceTo(v), v.DistanceTo(n));
  if (s < 1e-4) return false;
  if (v.AngleTo(n) - p.AngleTo(v) == 0.0) return false;
  double c = CornerTurn(p, v, n, &a1, &a2);
  // At most 95% of the shorter side is used; without a radius, sides 10 and 20 at a right angle
  // give r = 9.5.
  s *= 0.95;
  double t = std::tan(std::fabs(c) / 2);
  double e;
  if (r <= 0.0) {
    r = s / t;
    e = s;
  } else {
    e = t * r;
    while (e > s) {
      if (!(e - 1e-4 < s)) return false;
      r -= 1e-4;
      e = t * r;
    }
  }
  CGePoint q1(v.x + e * std::cos(a1 - kPi), v.y + e * std::sin(a1 - kPi));
  // The centre lies on the inner side: left of travel in a left turn, right otherwise.
  double side = c > 0.0 ? a1 + kHalfPi : a1 - kHalfPi;
  CGePoint centre(q1.x + r * std::cos(side), q1.y + r * std::sin(side));
  if (r > 0.0 && std::fabs(c) > 1e-4) {
    arc.radius = r;
    arc.cx = centre.x;
    arc.cy = centre.y;
    arc.start = centre.AngleTo(q1);
    arc.SetSweep(c);
    arc.sector = 0;
  }
  return true;
}

bool CGePoint::GetRoundTangent(const CGePoint& p, const CGePoint& v, const CGePoint& n, double r, double* tangent,
                     double* apex) {
  double t = HalfTurnTangent(p, v, n);
  if (tangent) *tangent = t * r;
  if (apex) *apex = std::sqrt((t * r) * (t * r) + r * r) - r;
  return true;
}

double CGePoint::RoundRadiusFromTangent(const CGePoint& p, const CGePoint& v, const CGePoint& n, double tangent) {
  if (tangent <= 0.0) return 0.0;
  return tangent / HalfTurnTangent(p, v, n);
}

double CGePoint::RoundRadiusFromApex(const CGePoint& p, const CGePoint& v, const CGePoint& n, double apex) {
  if (apex <= 0.0) return 0.0;
  double t = HalfTurnTangent(p, v, n);
  return apex / (std::sqrt(t * t + 1) - 1);
}

void OffsetCornerPoint(const CGePoint* p, const CGePoint& v, const CGePoint* n, double d, CGePoint& out) {
  if (p != nullptr && n != nullptr) {
    double a = v.AngleTo(*n);
    double b = v.AngleTo(*p) - a;
    if (b < 0.0) b += k2Pi;
    // k equals sin(b / 2), so 1 / k stretches d along the bisector: √2 for a right angle, and huge
    // for a spike that folds back on itself.
    double k = std::cos(std::fabs(b / 2 - kHalfPi));
    if (k != 0.0) {
      double m = 1.0 / k;
      if (m <= 100.0) {
        if (m > 10.0) m = 10.0;
        out = {v.x - m * d * std::cos(b / 2 + a), v.y - m * d * std::sin(b / 2 + a)};
        return;
      }
    }
  }
  double dir = p != nullptr ? p->AngleTo(v) : (n != nullptr ? v.AngleTo(*n) : 0.0);
  out = {v.x + d * std::cos(dir - kHalfPi), v.y + d * std::sin(dir - kHalfPi)};
}

double PointOrientation(const CGePoint& q1, const CGePoint& q2, const CGePoint& q3) {
  return (q2.y - q3.y) * (q1.x - q3.x) - (q1.y - q3.y) * (q2.x - q3.x);
}

// Takes both angles to be within one turn of each other; the first test lets equal angles pass
// with tolerance 0.
bool AnglesClose(double a, double b, double tolerance) {
  if (a == b) return true;
  double d = std::fabs(a - b);
  double shorter = std::fmin(d, k2Pi - d);
  return tolerance > shorter;
}

void TranslatePointArray(CGePoint* pts, std::size_t count, double dx, double dy) {
  for (std::size_t i = 0; i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
}

bool CGePoint::GetOrthoStepPoint(const CGePoint& base, const CGePoint& cursor, double step, CGePoint& out) {
  if (cursor == base) return false;
  double dx = cursor.x - base.x, dy = cursor.y - base.y;
  bool vertical = std::fabs(dy) > std::fabs(dx);
  double disp = vertical ? dy : dx;
  double along = disp;
  if (step > 0.0) {
    double q = disp / step;
    // Rounds halves away from zero on both sides: -2.5 gives -3, as 2.5 gives 3.
    double whole = disp > 0.0 ? std::floor(q + 0.5) : -std::floor(0.5 - q);
    along = whole * step;
  }
  out = vertical ? CGePoint(base.x, base.y + along) : CGePoint(base.x + along, base.y);
  return true;
}
