/*
 * Exercises circular arcs through their setters, measures, point generation, hit tests and
 * transforms, and checks circle intersections and the sweep limits of ellipses. Hand-computed
 * cases on small circles come first; two later tests compare independent routes to one result, the
 * bulge setter against the three-point setter, and the grown box against the written points.
 * Intersection results, the sine and cosine cache and the tolerance live in a shared context, so
 * the fixtures reset it before each of their tests. Many tests reuse one arc from call to call,
 * which makes the order of statements matter.
 */
#include "shared/geometry/ge_arc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_ellipse.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/unit_circle.h"

using namespace ge;

namespace {

// Starts each test from a fresh context, so a cached angle or a changed tolerance from an earlier
// test cannot decide the outcome.
class ArcTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

void ExpectPoint(const CGePoint& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

TEST_F(ArcTest, DefaultArcAndSweepReduction) {
  CGeArc a;
  EXPECT_EQ(a.radius, 1);
  EXPECT_EQ(a.sweep, 1);
  ASSERT_TRUE(a.SetSweep(7));
  // 7 is more than a whole turn (about 6.283), so one turn comes off and about 0.717 remains; -7
  // mirrors this.
  EXPECT_DOUBLE_EQ(a.sweep, 7 - k2Pi);
  ASSERT_TRUE(a.SetSweep(-7));
  EXPECT_DOUBLE_EQ(a.sweep, -(7 - k2Pi));
  // A sweep of 5e-5 is too small to be taken, and the next check shows that the refused call kept
  // the earlier value.
  EXPECT_FALSE(a.SetSweep(5e-5));
  EXPECT_DOUBLE_EQ(a.sweep, -(7 - k2Pi));
}

// Huge sweeps lose their whole turns at once and sweeps that are not finite are
// refused; neither may keep the caller waiting.
TEST_F(ArcTest, HugeAndNonFiniteSweeps) {
  struct Case {
    double sweep;
    bool taken;
  } cases[] = {
      {1e17, true}, {-1e17, true}, {1e10, true}, {4 * kPi, true}, {HUGE_VAL, false}, {-HUGE_VAL, false}, {NAN, false},
  };
  for (const Case& c : cases) {
    CGeArc a;
    // 0.5 serves as a marker: a refused sweep must leave it in place.
    a.sweep = 0.5;
    EXPECT_EQ(a.SetSweep(c.sweep), c.taken) << c.sweep;
    if (!c.taken) {
      EXPECT_EQ(a.sweep, 0.5) << c.sweep;
      EXPECT_FALSE(a.Set({0, 0}, 1, 0, c.sweep)) << c.sweep;
      continue;
    }
    // The reduced sweep must lie above zero and at most one turn in size. Plain remainder
    // arithmetic would turn 4π into 0 and fail here.
    EXPECT_GT(std::fabs(a.sweep), 0.0) << c.sweep;
    EXPECT_LE(std::fabs(a.sweep), k2Pi) << c.sweep;
    EXPECT_EQ(std::signbit(a.sweep), std::signbit(c.sweep)) << c.sweep;
    EXPECT_TRUE(std::isfinite(a.GetChordLength())) << c.sweep;
  }
  CGeArc whole;
  ASSERT_TRUE(whole.SetSweep(4 * kPi));
  EXPECT_EQ(whole.sweep, k2Pi);  // an exact multiple stays a whole turn
  EXPECT_EQ(whole.GetChordLength(), 0.0);
  whole.sweep = 1e17;  // set behind the setter's back, as a loaded record may
  EXPECT_TRUE(std::isfinite(whole.GetChordLength()));

  // Ellipses follow the same sweep rules: values that are not finite are refused and the old sweep
  // of 1.0 survives, while -1e17 is reduced.
  CGeEllipse e;
  ASSERT_TRUE(e.SetSweep(1.0));
  EXPECT_FALSE(e.SetSweep(HUGE_VAL));
  EXPECT_FALSE(e.SetSweep(NAN));
  EXPECT_EQ(e.sweep, 1.0);
  EXPECT_FALSE(e.Set({0, 0}, 2, 1, 0, 0, NAN));
  ASSERT_TRUE(e.SetSweep(-1e17));
  EXPECT_LE(std::fabs(e.sweep), k2Pi);
}

TEST_F(ArcTest, ThreePointsAndBulges) {
  CGeArc a;
  // The points climb over the top of the unit circle round (1, 0), from direction π to direction
  // 0, so the arc runs clockwise and its sweep is negative.
  ASSERT_TRUE(a.SetBy3Points({0, 0}, {1, 1}, {2, 0}));
  ExpectPoint(a.Centre(), 1, 0);
  EXPECT_NEAR(a.radius, 1, 1e-12);
  EXPECT_NEAR(a.start, kPi, 1e-12);
  EXPECT_NEAR(a.sweep, -kPi, 1e-12);
  CGeArc before = a;
  // These points lie on the line y = x, so no circle exists and the previous arc must remain.
  EXPECT_FALSE(a.SetBy3Points({0, 0}, {1, 1}, {2, 2}));
  EXPECT_EQ(a.radius, before.radius);

  // A bulge of 1 is a half turn, as the sweep is four times its arctangent: 4 · π/4 = π. Positive
  // means counter-clockwise, so from (0, 0) to (2, 0) the arc passes below the chord.
  ASSERT_TRUE(a.SetByBulge({0, 0}, 1, {2, 0}));
  ExpectPoint(a.Centre(), 1, 0);
  EXPECT_NEAR(a.start, kPi, 1e-12);
  EXPECT_NEAR(a.sweep, kPi, 1e-12);
  EXPECT_TRUE(a.ContainsDirection({1, -1}));
  ASSERT_TRUE(a.SetByBulge({0, 0}, -1, {2, 0}));
  EXPECT_NEAR(a.sweep, -kPi, 1e-12);
  EXPECT_TRUE(a.ContainsDirection({1, 1}));
  EXPECT_FALSE(a.SetByBulge({0, 0}, 5e-5, {2, 0}));
  EXPECT_FALSE(a.SetByBulge({1, 1}, 1, {1, 1}));
  // Reads the bulge back from the arc built with -1, which also proves that the two refused calls
  // above changed nothing.
  EXPECT_NEAR(a.GetBulge(), -1, 1e-12);
}

TEST_F(ArcTest, EndsAndRadius) {
  CGeArc a;
  // No circle of radius 0.5 spans a chord of length 2, so the radius is raised to half the chord,
  // 1, and the arc becomes exactly a half turn.
  ASSERT_TRUE(a.SetByEndsAndRadius({0, 0}, {2, 0}, 0.5, false, false));
  EXPECT_EQ(a.radius, 1);
  EXPECT_EQ(a.sweep, kPi);
  // With radius 2 and half chord 1, the centre stands √(4 - 1) = √3 off the chord, and the sweep
  // is 2·asin(1/2) = π/3.
  ASSERT_TRUE(a.SetByEndsAndRadius({0, 0}, {2, 0}, 2, false, false));
  ExpectPoint(a.Centre(), 1, std::sqrt(3.0));
  EXPECT_NEAR(a.sweep, kPi / 3, 1e-12);
  EXPECT_FALSE(a.SetByEndsAndRadius({1, 1}, {1, 1}, 2, false, false));
}

TEST_F(ArcTest, EndsAndLengthSearchIsBounded) {
  CGeArc a;
  // A length equal to the chord would be a straight line, so it is refused.
  EXPECT_FALSE(a.SetByEndsAndLength({0, 0}, {2, 0}, 2, false));
  ASSERT_TRUE(a.SetByEndsAndLength({0, 0}, {2, 0}, kPi * 2 / 2, false));
  // The bound is looser than elsewhere because the arc is found by a search that stops at an
  // approximation, not by a closed formula.
  EXPECT_NEAR(a.GetLength(), kPi, 1e-5);
  EXPECT_NEAR(std::fabs(a.sweep), kPi, 1e-5);
  // Longer than any arc the search meets on this chord: refused, not endless.
  CGeArc before = a;
  EXPECT_FALSE(a.SetByEndsAndLength({0, 0}, {2, 0}, 1000, false));
  EXPECT_EQ(a.radius, before.radius);
}

TEST_F(ArcTest, OtherConstructors) {
  CGeArc a;
  // The end point gives just a direction here: it lies 5 from the centre and the start lies 1
  // away, yet the sweep is a plain quarter turn.
  ASSERT_TRUE(a.SetByCenter({0, 0}, {1, 0}, {0, 5}, false));
  EXPECT_NEAR(a.sweep, kHalfPi, 1e-12);
  ASSERT_TRUE(a.SetByCenter({0, 0}, {1, 0}, {0, 5}, true));
  EXPECT_NEAR(a.sweep, -3 * kHalfPi, 1e-12);
  EXPECT_FALSE(a.SetByCenter({0, 0}, {0, 0}, {0, 5}, true));

  // Leaving (0, 0) straight up and landing on (2, 0) takes a clockwise half circle. A start
  // direction along the chord, as in the refused call, would never curve.
  ASSERT_TRUE(a.SetByStartDirection({0, 0}, kHalfPi, {2, 0}));
  ExpectPoint(a.Centre(), 1, 0);
  EXPECT_NEAR(a.sweep, -kPi, 1e-12);
  EXPECT_FALSE(a.SetByStartDirection({0, 0}, 0, {2, 0}));

  CGePoint centre;
  ASSERT_TRUE(a.SetByEndsAndAngle({0, 0}, {2, 0}, kPi, centre));
  ExpectPoint(centre, 1, 0);
  ASSERT_TRUE(a.SetByEndsAndAngle({0, 0}, {2, 0}, kHalfPi, centre));
  ExpectPoint(centre, 1, 1);  // counter-clockwise quarter below the chord
  ExpectPoint(a.EndPoint(), 2, 0);
  // A whole turn ends where it began, so it cannot join two different points.
  EXPECT_FALSE(a.SetByEndsAndAngle({0, 0}, {2, 0}, k2Pi, centre));

  // On radius 1 a chord of √2 spans 2·asin(√2/2) = π/2. The next chord, 5, exceeds the diameter of
  // 2 and is treated as a half turn, negative when the large arc is asked for.
  ASSERT_TRUE(a.SetByCenterStartChord({0, 0}, {1, 0}, std::sqrt(2.0), false));
  EXPECT_NEAR(a.sweep, kHalfPi, 1e-12);
  ASSERT_TRUE(a.SetByCenterStartChord({0, 0}, {1, 0}, 5, true));
  EXPECT_EQ(a.sweep, -kPi);

  // Set beforehand so that the last check of this group can show SetByCenterAngles clearing the
  // flag.
  a.sector = 1;
  EXPECT_FALSE(a.SetByCenterAngles({0, 0}, 1, 1, 1, false));
  ASSERT_TRUE(a.SetByCenterAngles({0, 0}, 1, 0.5, 0.25, true));
  EXPECT_NEAR(a.sweep, -0.25, 1e-12);
  EXPECT_EQ(a.sector, 0);

  ASSERT_TRUE(a.SetByChordOffset({0, 0}, {2, 0}, {1, -1}, false));
  ExpectPoint(a.Centre(), 1, -1);

  // Heading along +x with a positive sweep, the arc turns left, so the centre lies one radius, 2,
  // above the start.
  ASSERT_TRUE(a.SetByStartTangent({0, 0}, 0, 1, 2));
  ExpectPoint(a.Centre(), 0, 2);
  EXPECT_FALSE(a.SetByStartTangent({0, 0}, 0, 1, 0));
}

TEST_F(ArcTest, DirectionsAndMeasures) {
  CGeArc a;
  a.Set({0, 0}, 1, 0, kHalfPi);
  EXPECT_TRUE(a.ContainsDirection({1, 0}));
  EXPECT_FALSE(a.ContainsDirection({0, 1}));
  CGeArc cw;
  cw.Set({0, 0}, 1, 0, -kHalfPi);
  EXPECT_TRUE(cw.ContainsDirection({1, 0}));
  EXPECT_FALSE(cw.ContainsDirection({0, -1}));
  EXPECT_TRUE(cw.ContainsDirection({1, -1}));
  EXPECT_NEAR(a.GetChordLength(), std::sqrt(2.0), 1e-12);
  // Segment area is r²/2 · (sweep - sin sweep), here (π/2 - 1)/2.
  EXPECT_NEAR(a.GetSegmentArea(), (kHalfPi - 1) / 2, 1e-12);
  EXPECT_NEAR(a.GetEndTangent(), kPi, 1e-12);
  // The start tangent points away from the arc: travel at (1, 0) goes up, yet the value is 3π/2,
  // down. PointAtLength below reports the direction of travel instead.
  EXPECT_NEAR(a.GetStartTangent(), k3HalfPi, 1e-12);
  // The point lies in direction 3π/4, past the end of the quarter, so the length is measured on
  // along the circle and not cut off at the arc's end.
  EXPECT_NEAR(a.LengthToPoint({-1, 1}), 3 * kPi / 4, 1e-12);
  CGePoint p;
  double ang, tan;
  a.PointAtLength(kPi / 4, &p, &ang, &tan);
  ExpectPoint(p, std::sqrt(0.5), std::sqrt(0.5));
  EXPECT_NEAR(tan, 3 * kPi / 4, 1e-12);
  bool in = false;
  EXPECT_NEAR(a.DistanceTo({2, 0.5}, &in), std::hypot(2, 0.5) - 1, 1e-12);
  EXPECT_TRUE(in);
}

TEST_F(ArcTest, DistanceToPointOutsideTheSweepTakesAnEnd) {
  CGeArc a;
  a.Set({0, 0}, 1, 0, kHalfPi);
  CGePoint n;
  double along = -1;
  // Direction -45° is outside the sweep, so the nearest point is an end: the start is 1 away, the
  // end √5.
  a.DistanceToPoint({1, -1}, &n, &along);
  ExpectPoint(n, 1, 0);
  EXPECT_EQ(along, 0);
  a.DistanceToPoint({-1, -1}, &n, &along);  // equally far from both ends: the end
  ExpectPoint(n, 0, 1);
  EXPECT_NEAR(along, kHalfPi, 1e-12);
  CGePoint t[2];
  EXPECT_EQ(a.GetTangentPoints({0.5, 0}, t), 0);
  EXPECT_EQ(a.GetTangentPoints({1, 0}, t), 0);
  EXPECT_EQ(a.GetTangentPoints({2, 2}, t), 0);  // both touch points lie outside the quarter
  CGeArc upper;
  upper.Set({0, 0}, 1, 0, kPi);
  // From (0, 3) the touch points sit at height r²/d = 1/3 on both sides, within the upper half.
  EXPECT_EQ(upper.GetTangentPoints({0, 3}, t), 2);
  EXPECT_NEAR(t[0].y, 1.0 / 3, 1e-3);
}

TEST_F(ArcTest, PointCountsFollowTheTable) {
  CGeArc a;
  a.Set({0, 0}, 1, 0, kHalfPi);
  CGePoint pts[kMaxCurvePoints];
  // A quarter of 64 steps is 16 steps, and the closing point makes 17.
  EXPECT_EQ(a.GetPoints(pts, 64, false), 17);
  EXPECT_EQ(a.GetPoints(pts, 100, false), 17);  // unknown step counts act as 64
  a.SetSweep(0.4);
  EXPECT_EQ(a.GetPoints(pts, 64, true), 5);
  a.SetSweep(k2Pi);
  EXPECT_EQ(a.GetPoints(pts, 16, false), 17);
  a.sector = 1;
  // A sector appends its centre after the arc's points, which gives the eighteenth entry checked
  // next.
  EXPECT_EQ(a.GetPoints(pts, 16, false), 18);
  EXPECT_EQ(pts[17], CGePoint(0, 0));
  a.sector = 0;
  a.SetSweep(-kHalfPi);
  a.start = kHalfPi;
  int n = a.GetPoints(pts, 64, false);
  ExpectPoint(pts[0], 0, 1, 1e-12);
  ExpectPoint(pts[n - 1], 1, 0, 1e-12);
  // Asking for one step still yields three points, the last of them the arc's end.
  EXPECT_EQ(a.GetPointsN(pts, 1), 3);
  ExpectPoint(pts[2], 1, 0, 1e-12);
  EXPECT_EQ(a.Divide(1, pts), 0);
  ASSERT_EQ(a.Divide(2, pts), 3);
  ExpectPoint(pts[1], std::sqrt(0.5), std::sqrt(0.5), 1e-12);
}

TEST_F(ArcTest, ExtentsOfAHalfCircle) {
  CGeArc a;
  a.Set({0, 0}, 1, 0, kPi);
  GxExtents box;
  a.GetExtents(box);
  EXPECT_NEAR(box.xMin, -1, 1e-12);
  EXPECT_NEAR(box.yMin, 0, 1e-12);
  EXPECT_NEAR(box.xMax, 1, 1e-12);
  EXPECT_NEAR(box.yMax, 1, 1e-12);
  // GetExtents must leave the end angle as the last one cached. The comparison is exact, so the
  // key has to come from the same sum of start and sweep.
  EXPECT_EQ(GeCtx().sinCos.key, a.start + a.sweep);
}

TEST_F(ArcTest, HitRectQuickAndFull) {
  CGeArc a;
  a.Set({0, 0}, 10, 0, kHalfPi);
  GxExtents onArc;
  // √50 in both coordinates is the arc's midpoint at 45° on radius 10. The second box lies near
  // the same circle but in the opposite quadrant, so it tests the sweep.
  onArc.SetAroundPoint({std::sqrt(50.0), std::sqrt(50.0)}, 0.5);
  EXPECT_TRUE(a.HitRect(onArc, true));
  EXPECT_TRUE(a.HitRect(onArc, false));
  GxExtents offSweep;
  offSweep.SetAroundPoint({-7, -7}, 0.5);
  EXPECT_FALSE(a.HitRect(offSweep, true));
  EXPECT_FALSE(a.HitRect(offSweep, false));
  GxExtents onRadius;
  // (5, 0) lies on the straight edge from the centre to the start point, which belongs to the
  // outline just when the arc is a sector.
  onRadius.SetAroundPoint({5, 0}, 0.5);
  EXPECT_FALSE(a.HitRect(onRadius, true));
  a.sector = 1;
  EXPECT_TRUE(a.HitRect(onRadius, true));
  EXPECT_TRUE(onRadius.HitArc(a));
}

TEST_F(ArcTest, TransformsKeepTheArcWhole) {
  CGeArc a;
  a.Set({1, 0}, 2, 0.5, 1.0);
  CGePoint s = a.StartPoint(), e = a.EndPoint();
  a.Reverse();
  ExpectPoint(a.StartPoint(), e.x, e.y);
  ExpectPoint(a.EndPoint(), s.x, s.y);
  // The second reversal restores the original direction, so the saved end points apply again for
  // the mirror check.
  a.Reverse();
  a.Mirror({0, 0}, {0, 1});
  ExpectPoint(a.StartPoint(), -s.x, s.y);
  ExpectPoint(a.EndPoint(), -e.x, e.y);
  CGeArc b;
  b.Set({0, 0}, 1, 0, kHalfPi);
  b.ToComplement();
  // The complement begins at the old end, π/2, and carries on in the same direction for the
  // remaining 3π/2.
  EXPECT_NEAR(b.start, kHalfPi, 1e-12);
  EXPECT_NEAR(b.sweep, 3 * kHalfPi, 1e-12);
  b.Scale({0, 0}, -2, 2);
  ExpectPoint(b.StartPoint(), 0, 2);
  ExpectPoint(b.EndPoint(), -2, 0);
  CGeArc c;
  c.Set({0, 0}, 1, 0, 1);
  c.ExtendBothEnds(0.5);
  EXPECT_NEAR(c.sweep, 2, 1e-12);
  // Extending by 0.5 on radius 1 moves the start back to -0.5, which is stored as 2π - 0.5.
  EXPECT_NEAR(c.start, k2Pi - 0.5, 1e-12);
}

TEST_F(ArcTest, ToPolylineClosesOnlySectors) {
  CGeArc a;
  a.Set({0, 0}, 1, 0, kPi);
  CGePolyline list;
  // A request for 10 is raised to the minimum of 16, so a half turn has 8 steps and 9 points; the
  // sector below adds its centre.
  EXPECT_EQ(a.ToPolyline(list, 10), 9);  // 16 steps per turn
  EXPECT_FALSE(list.IsClosed());
  a.sector = 1;
  EXPECT_EQ(a.ToPolyline(list, 10), 10);
  EXPECT_TRUE(list.IsClosed());
}

// Clears the intersection buffer and restores the tolerance, both of which the tests below read or
// depend on.
class CircleIntersectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(CircleIntersectionTest, CircleCircle) {
  EXPECT_EQ(IntersectCircleCircle({1, 0, 0}, {1, 2, 0}), 1);
  ExpectPoint(GeInterBuffer().points[0], 1, 0);
  EXPECT_EQ(GeInterBuffer().count, 1u);
  EXPECT_EQ(IntersectCircleCircle({1, 0, 0}, {1, 1, 0}), 2);
  ExpectPoint(GeInterBuffer().points[0], 0.5, std::sqrt(0.75));
  ExpectPoint(GeInterBuffer().points[1], 0.5, -std::sqrt(0.75));
  EXPECT_EQ(IntersectCircleCircle({1, 0, 0}, {1, 5, 0}), 0);
  EXPECT_EQ(GeInterBuffer().count, 0u);
  EXPECT_EQ(IntersectCircleCircle({1, 3, 3}, {1, 3, 3}), 1);  // concentric, equal radii
  ExpectPoint(GeInterBuffer().points[0], 4, 3);
  EXPECT_EQ(IntersectCircleCircle({1, 0, 0}, {2, 0, 0}), 0);
}

TEST_F(CircleIntersectionTest, SegmentCircle) {
  CGeCircle unit{1, 0, 0};
  EXPECT_EQ(IntersectSegCircle(CGeLine(-2, 0, 2, 0), unit, false), 2);
  ExpectPoint(GeInterBuffer().points[0], -1, 0);
  ExpectPoint(GeInterBuffer().points[1], 1, 0);
  CGePoint out[2];
  EXPECT_EQ(IntersectSegCircle(CGeLine(-2, 0, 0, 0), unit, false, out), 1);
  ExpectPoint(out[0], -1, 0);
  EXPECT_EQ(GeInterBuffer().count, 2u);  // an output array leaves the buffer alone
  // Unbounded treats the segment as a whole line, so the crossing at (1, 0) beyond its end counts
  // too.
  EXPECT_EQ(IntersectSegCircle(CGeLine(-2, 0, 0, 0), unit, true, out), 2);
  EXPECT_EQ(IntersectSegCircle(CGeLine(-2, 1, 2, 1), unit, false), 1);
  ExpectPoint(GeInterBuffer().points[0], 0, 1);
  EXPECT_EQ(IntersectSegCircle(CGeLine(-2, 3, 2, 3), unit, false), 0);
  EXPECT_EQ(GeInterBuffer().count, 0u);
}

TEST_F(CircleIntersectionTest, ToleranceDecidesTangency) {
  CGeCircle unit{1, 0, 0};
  SetIntersectionTolerance(1e-4);
  // The line passes 5e-5 inside the top of the circle. Under a tolerance of 1e-4 that is a touch
  // with one point; after the reset it is a cut with two points about 0.02 apart.
  EXPECT_EQ(IntersectSegCircle(CGeLine(-2, 1 - 5e-5, 2, 1 - 5e-5), unit, false), 1);
  ResetGeContext();
  EXPECT_EQ(IntersectSegCircle(CGeLine(-2, 1 - 5e-5, 2, 1 - 5e-5), unit, false), 2);
}

}  // namespace

namespace {

// The arc of a bulge is the arc through the chord's ends and its apex, which lies
// bulge x half the chord to the right of the direction of travel.
TEST(GeArcBulge, MatchesTheArcThroughTheApexForEveryShape) {
  // Values on both sides of 1 matter because there the arc passes a half turn and the centre
  // changes sides of the chord.
  const double bulges[] = {1.5e-4, 0.01, 0.4, -0.4, 0.999, 1.0, -1.0, 1.001, 3.0, -7.5, 250.0};
  const CGePoint chords[][2] = {{{0, 0}, {2, 0}}, {{1, 1}, {1, -4}}, {{-3.5, 2}, {7.25, 9.5}}, {{1e4, 1e4}, {1e4 + 0.3, 1e4 - 0.1}}};
  for (const auto& chord : chords) {
    for (double b : bulges) {
      const CGePoint& p1 = chord[0];
      const CGePoint& p2 = chord[1];
      const double dx = p2.x - p1.x, dy = p2.y - p1.y;
      // For the chord (0, 0) to (2, 0) and bulge 1 this gives (1, -1), right of travel.
      const CGePoint apex{(p1.x + p2.x) / 2 + b / 2 * dy, (p1.y + p2.y) / 2 - b / 2 * dx};
      CGeArc want, got;
      ASSERT_TRUE(want.SetBy3Points(p1, apex, p2));
      ASSERT_TRUE(got.SetByBulge(p1, b, p2)) << b;
      // The three-point construction loses digits as the points near a line (a flat
      // arc far from the origin); the closed form does not, so the bound widens with 1/b.
      const double scale = (want.radius + std::hypot(p1.x, p1.y)) / std::min(std::fabs(b), 1.0);
      EXPECT_NEAR(got.cx, want.cx, 1e-12 * scale) << b;
      EXPECT_NEAR(got.cy, want.cy, 1e-12 * scale) << b;
      EXPECT_NEAR(got.radius, want.radius, 1e-12 * scale) << b;
      EXPECT_NEAR(got.sweep, want.sweep, 1e-9) << b;
      // Start angles may differ by a whole turn only.
      EXPECT_NEAR(std::remainder(got.start - want.start, 2 * M_PI), 0.0, 1e-9) << b;
      // The ends are compared with the given points, not with the three-point arc, so this bound
      // needs no widening for flat arcs.
      const double size = got.radius + std::hypot(p1.x, p1.y);
      EXPECT_NEAR(got.StartPoint().DistanceTo(p1), 0.0, 1e-12 * size) << b;
      EXPECT_NEAR(got.EndPoint().DistanceTo(p2), 0.0, 1e-12 * size) << b;
    }
  }
}

// Arcs' extents take the inner points of GetPoints without writing them all: the
// same box to the bit and the same count, for every step count, both paths
// (quarter points and table) and sectors.
TEST(GeArcInnerPoints, BoxAndCountEqualThoseOfTheWrittenPoints) {
  // A fixed seed makes every run draw the same arcs, so a failing round can be repeated.
  std::mt19937_64 rng(1027);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int steps[] = {2, 5, 16, 32, 63, 64, 100, 128, 256, 511, 512};
  CGePoint pts[kMaxCurvePoints + 1];
  for (int round = 0; round < 300; ++round) {
    CGeArc arc;
    arc.cx = (unit(rng) - 0.5) * 1e3;
    arc.cy = (unit(rng) - 0.5) * 1e3;
    arc.radius = std::pow(10.0, unit(rng) * 6 - 3);
    arc.start = (unit(rng) - 0.5) * 4 * kPi;
    const double magnitude = round % 4 == 0 ? unit(rng) * 0.3 : unit(rng) * 6.3;
    // Fields are written directly, so a magnitude of up to 6.3, slightly over a whole turn,
    // reaches the code without SetSweep reducing it.
    arc.sweep = round % 2 ? magnitude : -magnitude;
    arc.sector = round % 9 == 8;
    for (int n : steps) {
      for (bool coarse : {false, true}) {
        const int count = arc.GetPoints(pts, n, coarse);
        // GrowByInnerPoints needs a box that already holds a point. Both boxes start from the
        // centre, so a difference can come from the growth alone.
        const CGePoint seed = arc.Centre();
        GxExtents want{seed.x, seed.y, seed.x, seed.y};
        // Skips the first and last written points. For a sector the last one is the centre, so the
        // arc's own end point counts as an inner point.
        for (int i = 1; i + 1 < count; ++i) want.Grow(pts[i]);
        GxExtents got = {seed.x, seed.y, seed.x, seed.y};
        EXPECT_EQ(arc.GrowByInnerPoints(n, coarse, got), count - 2) << round << " " << n;
        EXPECT_EQ(got, want) << round << " " << n << " " << coarse;
      }
    }
  }
}

}  // namespace
