// Crossings of two bulge segments.
#include "app/cam/segment_crossing.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Intersects two bulge segments by solving for the lines and full circles they lie on, then
// keeping the solutions that fall within both segments. CrossSegments picks the solver from the
// two starting bulges; arcs on one circle go on to an angle comparison. Each solver returns a
// plain result by value and keeps no state. CrossLines solves a0 + t0·v = b0 + t1·u with cross
// products: (0,0)→(10,0) against (5,-5)→(5,5) gives den 100, t0 = t1 = 0.5 and the point (5,0). A
// den near zero leads to the parallel and zero-length cases.
TLineCrossing CrossLines(const TPoint2d& a0, const TPoint2d& a1, const TPoint2d& b0, const TPoint2d& b1) {
  TLineCrossing r;
  const TPoint2d v{a1.x - a0.x, a1.y - a0.y};
  const TPoint2d u{b1.x - b0.x, b1.y - b0.y};
  const TPoint2d w{a0.x - b0.x, a0.y - b0.y};
  const double den = v.x * u.y - u.x * v.y;
  if (std::fabs(den) > kOffsetEps) {
    r.t0 = (w.y * u.x - w.x * u.y) / den;
    r.t1 = (w.y * v.x - w.x * v.y) / den;
    r.point = {b0.x + r.t1 * u.x, b0.y + r.t1 * u.y};
    r.kind = IsParamOutside(r.t0) || IsParamOutside(r.t1) ? ELineCrossing::False : ELineCrossing::True;
    return r;
  }
  // Parallel or zero-length input meets only if w is in line with both directions. A zero-length
  // segment makes its own product 0, so the other segment's direction decides.
  if (std::fabs(w.y * v.x - w.x * v.y) > kOffsetEps || std::fabs(w.y * u.x - w.x * u.y) > kOffsetEps) return r;

  const bool degA = SamePoint(a0, a1, kOffsetEps);
  const bool degB = SamePoint(b0, b1, kOffsetEps);
  if (!degA && !degB) {
    double s0 = 0.0;
    double s1 = 0.0;
    // Express a's ends as parameters on b. A vertical b has almost no x extent to divide by, so y
    // is used instead.
    if (std::fabs(u.x) < kOffsetEps) {
      s0 = (a0.y - b0.y) / u.y;
      s1 = (a1.y - b0.y) / u.y;
    } else {
      s0 = (a0.x - b0.x) / u.x;
      s1 = (a1.x - b0.x) / u.x;
    }
    // a may run against b, and the clipping below needs the lower parameter first.
    if (s0 > s1) std::swap(s0, s1);
    if (s0 > 1.00000001 || s1 + kOffsetEps < 0) return r;
    // The negated comparisons also turn a NaN parameter into the nearest limit.
    if (!(s0 >= 0)) s0 = 0;
    if (!(s1 <= 1)) s1 = 1;
    // A shared stretch this short is a touch at one point. With b from x = 0 to 10 and a from 10
    // to 15, s0 = 1 and s1 is cut from 1.5 to 1, giving the point at x = 10. Here t0 and t1 keep
    // their zeros, so callers read the point.
    if (std::fabs(s1 - s0) < kOffsetEps) {
      r.kind = ELineCrossing::True;
      r.point = {b0.x + s0 * u.x, b0.y + s0 * u.y};
      return r;
    }
    // Both parameters now refer to b, whereas a True or False crossing of non-parallel lines has
    // t0 on a.
    r.kind = ELineCrossing::Collinear;
    r.t0 = s0;
    r.t1 = s1;
    return r;
  }
  // The test for parallels has already put the points on the other segment's line, so a comparison
  // of positions or a span check is enough.
  if (degA && degB) {
    if (SamePoint(a0, b0, kOffsetEps)) r.kind = ELineCrossing::True, r.point = a0;
  } else if (degB) {
    if (PointInSpan(b0, a0, a1)) r.kind = ELineCrossing::True, r.point = b0;
  } else if (PointInSpan(a0, b0, b1)) {
    r.kind = ELineCrossing::True, r.point = a0;
  }
  return r;
}

// Compares one coordinate only, so the caller must already know that p is on the line. That
// coordinate is x unless the span's x extent is below kOffsetEps.
bool PointInSpan(const TPoint2d& p, const TPoint2d& s0, const TPoint2d& s1) {
  if (std::fabs(s0.x - s1.x) < kOffsetEps) {
    return std::min(s0.y, s1.y) < p.y + kOffsetEps && p.y < std::max(s0.y, s1.y) + kOffsetEps;
  }
  return std::min(s0.x, s1.x) < p.x + kOffsetEps && p.x < std::max(s0.x, s1.x) + kOffsetEps;
}

// Puts the line's equation into the circle's and solves a·t² + b·t + k = 0. The roots are not
// limited to 0..1; callers check that themselves.
TLineCircle CrossLineCircle(const TPoint2d& p0, const TPoint2d& p1, double r, const TPoint2d& c) {
  TLineCircle s;
  const double dx = p1.x - p0.x;
  const double dy = p1.y - p0.y;
  const double a = dx * dx + dy * dy;
  // With no direction to follow, p0 itself is tested against the circle, and a hit is reported as
  // t = 0.
  if (std::fabs(a) < kOffsetEps) {
    const double e = (p0.y - c.y) * (p0.y - c.y) + (p0.x - c.x) * (p0.x - c.x) - r * r;
    if (std::fabs(e) < kOffsetEps) s.count = 1, s.t0 = 0;
    return s;
  }
  const double b = 2 * ((p0.y - c.y) * dy + (p0.x - c.x) * dx);
  const double k =
      p0.y * p0.y - 2 * c.y * p0.y + c.y * c.y + (p0.x * p0.x - 2 * c.x * p0.x + c.x * c.x) - r * r;
  const double disc = b * b - 4 * a * k;
  // A discriminant near zero on either side counts as a tangent, so rounding does not turn a touch
  // into a miss or a close pair.
  if (std::fabs(disc) < kOffsetEps) {
    s.count = 1;
    s.t0 = -b / (2 * a);
    return s;
  }
  if (disc < 0) return s;
  // The root without cancellation first, the other from the product of the roots.
  const double q = std::sqrt(disc);
  s.count = 2;
  // Adding q with the sign of -b keeps t0 away from zero, which the division below needs. For
  // (0,0)→(10,0) and radius 3 about (5,0), b = -100 and q = 60 give t0 = 0.8, then t1 = 0.16 / 0.8
  // = 0.2. The roots are therefore not in ascending order.
  s.t0 = b < 0 ? (-b + q) / (2 * a) : (-b - q) / (2 * a);
  s.t1 = (k / a) / s.t0;
  return s;
}

TCircleCrossing CrossCircles(double r1, const TPoint2d& c1, double r2, const TPoint2d& c2) {
  TCircleCrossing x;
  const double d = std::hypot(c2.x - c1.x, c2.y - c1.y);
  const double e = std::fabs(r1 - r2);
  // Circles with one centre either coincide or never meet. Returning here also keeps d out of the
  // divisions below.
  if (d < kOffsetEps) {
    if (e < kOffsetEps) x.kind = ECircleCrossing::Coincident;
    return x;
  }
  // The circles are too far apart, or one lies inside the other without touching.
  if (d > r1 + r2 + kOffsetEps || e > d + kOffsetEps) return x;
  // a is the signed distance from c1 towards c2 at which the common chord crosses the line of
  // centres. Radii 5 and 5 with centres 8 apart give a = 4 and a half chord of 3.
  const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const TPoint2d m{c1.x + a / d * (c2.x - c1.x), c1.y + a / d * (c2.y - c1.y)};
  const double h2 = r1 * r1 - a * a;
  // The tolerances above let through circles that just fail to touch; m then stands for the
  // tangent point.
  if (h2 < 0) {
    x.kind = ECircleCrossing::One;
    x.point1 = m;
    return x;
  }
  // Dividing by d here lets the unnormalised centre vector be used for the offsets. point1 lies to
  // the right of c1→c2 and point2 to the left.
  const double h = std::sqrt(h2) / d;
  x.point1 = {m.x + (c2.y - c1.y) * h, m.y - (c2.x - c1.x) * h};
  x.point2 = {m.x - (c2.y - c1.y) * h, m.y + (c2.x - c1.x) * h};
  x.kind = SamePoint(x.point1, x.point2, kOffsetEps) ? ECircleCrossing::One : ECircleCrossing::Two;
  return x;
}

namespace {

TSegmentCrossing OnePoint(const TPoint2d& p) { return {ESegmentCrossing::OnePoint, p, {}}; }
TSegmentCrossing TwoPoints(const TPoint2d& p, const TPoint2d& q) { return {ESegmentCrossing::TwoPoints, p, q}; }
TSegmentCrossing ArcOverlap(const TPoint2d& p, const TPoint2d& q) { return {ESegmentCrossing::ArcOverlap, p, q}; }

bool InSweep(const TArcCircle& arc, const TBulgeVertex& s, const TBulgeVertex& e, const TPoint2d& p) {
  return IsPointInArcSweep(arc.centre, s.Pos(), e.Pos(), s.bulge, p);
}

// Two arcs on one circle: they meet end to start, or share a stretch.
TSegmentCrossing CrossSameCircle(const TBulgeVertex& a0, const TBulgeVertex& a1, const TBulgeVertex& b0,
                                 const TBulgeVertex& b1, const TPoint2d& c1, const TPoint2d& c2) {
  double s1 = 0, w1 = 0, s2 = 0, w2 = 0;
  ArcAngles(a0.Pos(), c1, a0.bulge, s1, w1);
  // Arcs with opposite bulge signs run in opposite directions. Swapping b's ends and negating its
  // bulge makes both sweeps run the same way before their angles are compared.
  const bool opposite = (a0.bulge < 0) != (b0.bulge < 0);
  ArcAngles(opposite ? b1.Pos() : b0.Pos(), c2, opposite ? -b0.bulge : b0.bulge, s2, w2);
  const double e1 = s1 + w1;
  const double e2 = s2 + w2;
  if (std::fabs(AngleDelta(s1, e2)) < kOffsetEps) return OnePoint(a0.Pos());
  if (std::fabs(AngleDelta(s2, e1)) < kOffsetEps) return OnePoint(b0.Pos());
  // A negative sweep ends at the smaller angle, so the ends are exchanged to give the range in
  // ascending order.
  const double r0 = w1 < 0 ? e1 : s1;
  const double r1 = w1 < 0 ? s1 : e1;
  const bool startIn = IsAngleInRange(r0, r1, s2, kOffsetEps);
  const bool endIn = IsAngleInRange(r0, r1, e2, kOffsetEps);
  if (startIn) return ArcOverlap(b0.Pos(), endIn ? b1.Pos() : a1.Pos());
  if (endIn) return ArcOverlap(a0.Pos(), b1.Pos());
  const double q0 = w2 < 0 ? e2 : s2;
  const double q1 = w2 < 0 ? s2 : e2;
  // Neither end of b lies in a, so a's start lying in b means that b covers the whole of a.
  if (IsAngleInRange(q0, q1, s1, kOffsetEps)) return ArcOverlap(a0.Pos(), a1.Pos());
  return {};
}

}  // namespace

// Solves against the full circle and keeps a root only if it lies on the segment and its point
// lies in the arc's sweep. Two points come in root order, which may run from l1 back towards l0.
TSegmentCrossing CrossLineArc(const TPoint2d& l0, const TPoint2d& l1, const TBulgeVertex& c0, const TBulgeVertex& c1) {
  const TArcCircle arc = ArcOfBulge(c0, c1);
  const TLineCircle s = CrossLineCircle(l0, l1, arc.radius, arc.centre);
  auto pointAt = [&](double t) { return TPoint2d{l0.x + t * (l1.x - l0.x), l0.y + t * (l1.y - l0.y)}; };
  auto counts = [&](double t) { return !IsParamOutside(t) && InSweep(arc, c0, c1, pointAt(t)); };
  if (s.count == 1) return counts(s.t0) ? OnePoint(pointAt(s.t0)) : TSegmentCrossing{};
  if (s.count == 2) {
    const bool in0 = counts(s.t0);
    const bool in1 = counts(s.t1);
    if (in0 && in1) return TwoPoints(pointAt(s.t0), pointAt(s.t1));
    if (in0) return OnePoint(pointAt(s.t0));
    if (in1) return OnePoint(pointAt(s.t1));
  }
  return {};
}

// Each shape comes from the bulge of the segment's first vertex; the second supplies its position
// only.
TSegmentCrossing CrossSegments(const TBulgeVertex& a0, const TBulgeVertex& a1, const TBulgeVertex& b0,
                               const TBulgeVertex& b1) {
  const bool straightA = IsStraight(a0);
  const bool straightB = IsStraight(b0);
  if (straightA && straightB) {
    const TLineCrossing c = CrossLines(a0.Pos(), a1.Pos(), b0.Pos(), b1.Pos());
    if (c.kind == ELineCrossing::True) return OnePoint(c.point);
    if (c.kind == ELineCrossing::Collinear) {
      // The overlap's parameters are on b, so its ends are computed from b and run in b's
      // direction even when a runs the other way.
      const TPoint2d u{b1.x - b0.x, b1.y - b0.y};
      return {ESegmentCrossing::StraightOverlap,
              {b0.x + c.t0 * u.x, b0.y + c.t0 * u.y},
              {b0.x + c.t1 * u.x, b0.y + c.t1 * u.y}};
    }
    return {};
  }
  // The line goes first in either case. Swapping the operands is harmless because the result holds
  // points and no parameters.
  if (straightA) return CrossLineArc(a0.Pos(), a1.Pos(), b0, b1);
  if (straightB) return CrossLineArc(b0.Pos(), b1.Pos(), a0, a1);

  const TArcCircle arcA = ArcOfBulge(a0, a1);
  const TArcCircle arcB = ArcOfBulge(b0, b1);
  const TCircleCrossing x = CrossCircles(arcA.radius, arcA.centre, arcB.radius, arcB.centre);
  // The circles may cross where one of the arcs does not reach, so a point must pass both sweeps.
  auto inBoth = [&](const TPoint2d& p) { return InSweep(arcA, a0, a1, p) && InSweep(arcB, b0, b1, p); };
  switch (x.kind) {
    case ECircleCrossing::None:
      return {};
    case ECircleCrossing::One:
      return inBoth(x.point1) ? OnePoint(x.point1) : TSegmentCrossing{};
    case ECircleCrossing::Two: {
      const bool in1 = inBoth(x.point1);
      const bool in2 = inBoth(x.point2);
      if (in1 && in2) return TwoPoints(x.point1, x.point2);
      if (in1) return OnePoint(x.point1);
      if (in2) return OnePoint(x.point2);
      return {};
    }
    case ECircleCrossing::Coincident:
      return CrossSameCircle(a0, a1, b0, b1, arcA.centre, arcB.centre);
  }
  return {};
}
