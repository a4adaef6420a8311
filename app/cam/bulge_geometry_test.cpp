/*
 * Checks the bulge segment helpers and the crossing functions against shapes simple enough to work
 * out by hand. Many cases reuse the half circle from (0,0) to (2,0) with bulge 1, which has radius
 * 1 and centre (1,0) and runs through (1,-1). The crossing tests go from bare lines and circles up
 * to whole bulge segments. The tests share only the constants and the vertex builder V, so they
 * can run in any order.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "app/cam/bulge_polyline.h"
#include "app/cam/segment_crossing.h"

namespace {

constexpr double kEps = 1e-9;
// A bulge is the tangent of a quarter of the sweep, so a quarter circle of π/2 has tan(π/8), about
// 0.41421.
const double kQuarter = std::tan(kPi / 8);

TBulgeVertex V(double x, double y, double b = 0) { return {x, y, b}; }

TEST(BulgeGeometryTest, ArcOfBulgeCentreAndRadius) {
  struct Case {
    TBulgeVertex a, b;
    double r, cx, cy;
  } cases[] = {
      {V(0, 0, 1), V(2, 0), 1, 1, 0},          // half circle either way: one circle
      {V(0, 0, -1), V(2, 0), 1, 1, 0},
      {V(0, 0, kQuarter), V(1, 1), 1, 0, 1},  // counter-clockwise quarter: centre left of the chord
      {V(0, 0, -kQuarter), V(1, 1), 1, 1, 0},
  };
  for (const Case& c : cases) {
    const TArcCircle arc = ArcOfBulge(c.a, c.b);
    EXPECT_NEAR(arc.radius, c.r, 1e-8);
    EXPECT_NEAR(arc.centre.x, c.cx, 1e-8);
    EXPECT_NEAR(arc.centre.y, c.cy, 1e-8);
  }
  // Ends that coincide have no centre: radius 0 on the point, no division by zero.
  const TArcCircle degenerate = ArcOfBulge(V(3, 4, 0.5), V(3, 4));
  // Exact comparison works here because the early return hands back a literal zero and the
  // midpoint of two equal values.
  EXPECT_EQ(degenerate.radius, 0.0);
  EXPECT_EQ(degenerate.centre.x, 3.0);
}

TEST(BulgeGeometryTest, AngleDeltaStaysInHalfOpenRange) {
  EXPECT_NEAR(AngleDelta(0, 3 * kPi / 2), -kPi / 2, kEps);
  EXPECT_NEAR(AngleDelta(0, kPi), kPi, kEps);
  EXPECT_NEAR(AngleDelta(kPi, 0), kPi, kEps);  // never -π
  // The plain difference 6 is more than π, so one turn comes off and about -0.283 remains.
  EXPECT_NEAR(AngleDelta(-3, 3), 6 - 2 * kPi, kEps);
  EXPECT_TRUE(IsAngleInRange(0, kPi / 2, kPi / 4, 1e-8));
  EXPECT_FALSE(IsAngleInRange(0, kPi / 2, kPi, 1e-8));
  EXPECT_TRUE(IsAngleInRange(3 * kPi / 2, kPi / 4, 0.1, 1e-8));  // range across 0
}

TEST(BulgeGeometryTest, SplitSegmentAtEndsAndInside) {
  const TBulgeVertex a = V(0, 0, 1);
  const TBulgeVertex b = V(2, 0);
  // A cut at either end leaves one part without length and with bulge 0, while the other part
  // keeps the full bulge of 1.
  TSplitResult s = SplitSegment(a, b, {0, 0});
  EXPECT_EQ(s.updatedStart.bulge, 0.0);
  EXPECT_EQ(s.splitVertex.bulge, 1.0);
  s = SplitSegment(a, b, {2, 0});
  EXPECT_EQ(s.updatedStart.bulge, 1.0);
  EXPECT_EQ(s.splitVertex.x, 2.0);
  EXPECT_EQ(s.splitVertex.bulge, 0.0);
  // The bottom of the counter-clockwise half circle: two quarter arcs.
  s = SplitSegment(a, b, {1, -1});
  EXPECT_NEAR(s.updatedStart.bulge, kQuarter, kEps);
  EXPECT_NEAR(s.splitVertex.bulge, kQuarter, kEps);
  s = SplitSegment(V(0, 0), V(10, 0), {4, 0});
  EXPECT_EQ(s.updatedStart.x, 0.0);
  EXPECT_EQ(s.splitVertex.x, 4.0);
}

TEST(BulgeGeometryTest, MiddleBoundsNearestAndLength) {
  const TPoint2d mid = SegmentMiddle(V(0, 0, 1), V(2, 0));
  EXPECT_NEAR(mid.x, 1, kEps);
  EXPECT_NEAR(mid.y, -1, kEps);
  const TBox box = SegmentBounds(V(0, 0, 1), V(2, 0));
  EXPECT_NEAR(box.minY, -1, kEps);
  EXPECT_NEAR(box.maxY, 0, kEps);
  EXPECT_NEAR(box.maxX, 2, kEps);

  // The points fall before the start, over the inside and past the end: their dot products with
  // the segment are -30, 50 and 130, against a squared length of 100.
  struct Case {
    TPoint2d p, nearest;
  } cases[] = {{{-3, 4}, {0, 0}}, {{5, 4}, {5, 0}}, {{13, -1}, {10, 0}}};
  for (const Case& c : cases) {
    const TPoint2d q = NearestPointOnSegment(V(0, 0), V(10, 0), c.p);
    EXPECT_NEAR(q.x, c.nearest.x, kEps);
    EXPECT_NEAR(q.y, c.nearest.y, kEps);
  }
  // The point is straight below the centre and within the sweep, so it is pulled along its ray to
  // (1,-1).
  const TPoint2d onArc = NearestPointOnSegment(V(0, 0, 1), V(2, 0), {1, -3});
  EXPECT_NEAR(onArc.y, -1, kEps);
  // Above the centre the point is outside the sweep, and the ends compete: squared distance 9.25
  // to (0,0) against 11.25 to (2,0).
  const TPoint2d outsideSweep = NearestPointOnSegment(V(0, 0, 1), V(2, 0), {0.5, 3});
  EXPECT_NEAR(outsideSweep.x, 0, kEps);  // nearer end

  EXPECT_NEAR(SegmentLength(V(0, 0, 1), V(2, 0)), kPi, kEps);
  EXPECT_NEAR(SegmentLength(V(0, 0), V(3, 4)), 5, kEps);
  EXPECT_EQ(SegmentLength(V(1, 1, 1), V(1, 1)), 0.0);
  TBulgePolyline square{true, {V(0, 0), V(1, 0), V(1, 1), V(0, 1)}};
  EXPECT_NEAR(PolylineLength(square), 4, kEps);
  // Opening the square drops only the side from (0,1) back to (0,0).
  square.closed = false;
  EXPECT_NEAR(PolylineLength(square), 3, kEps);
}

TEST(BulgeGeometryTest, AppendOrMergeKeepsPositionTakesBulge) {
  TBulgePolyline p;
  AppendOrMerge(p, V(0, 0, 0.3), kSameVertex);
  // 5e-6 is within the 1e-5 tolerance, so no vertex is added and the first x stays 0.
  AppendOrMerge(p, V(5e-6, 0, 0.7), kSameVertex);
  ASSERT_EQ(p.Size(), 1u);
  EXPECT_EQ(p[0].x, 0.0);
  EXPECT_EQ(p[0].bulge, 0.7);
  // The distance counts from the kept x of 0, and 2e-5 is beyond the tolerance.
  AppendOrMerge(p, V(2e-5, 0), kSameVertex);
  EXPECT_EQ(p.Size(), 2u);
}

TEST(SegmentCrossingTest, LineCases) {
  // t0 and t1 are fractions along the first and second segment: meeting at x = 12 is 1.2 of the
  // first, past its end, hence False. In the collinear row both belong to the second segment,
  // where the overlap from x = 5 to 10 runs from 0 to 0.5.
  struct Case {
    TPoint2d a0, a1, b0, b1;
    ELineCrossing kind;
    double t0, t1;
  } cases[] = {
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, ELineCrossing::True, 0.5, 0.5},
      {{0, 0}, {10, 0}, {12, -1}, {12, 1}, ELineCrossing::False, 1.2, 0.5},
      {{0, 0}, {10, 0}, {5, 0}, {15, 0}, ELineCrossing::Collinear, 0, 0.5},
      {{0, 0}, {10, 0}, {10, 0}, {20, 0}, ELineCrossing::True, 0, 0},
      {{0, 0}, {10, 0}, {0, 1}, {10, 1}, ELineCrossing::None, 0, 0},
  };
  for (const Case& c : cases) {
    const TLineCrossing x = CrossLines(c.a0, c.a1, c.b0, c.b1);
    EXPECT_EQ(x.kind, c.kind) << c.b0.x << "," << c.b0.y;
    if (c.kind == ELineCrossing::None) continue;
    // A True row with t0 = 0 is the pair that meets end to end. Its fractions are not compared;
    // its meeting point is checked after the loop instead.
    if (c.kind != ELineCrossing::True || c.t0 != 0) {
      EXPECT_NEAR(x.t0, c.t0, kEps);
      EXPECT_NEAR(x.t1, c.t1, kEps);
    }
  }
  EXPECT_NEAR(CrossLines({0, 0}, {10, 0}, {10, 0}, {20, 0}).point.x, 10, kEps);
  EXPECT_NEAR(CrossLines({0, 0}, {10, 0}, {12, -1}, {12, 1}).point.x, 12, kEps);
  // Degenerate segments: a point on the other's span, or not.
  EXPECT_EQ(CrossLines({3, 0}, {3, 0}, {0, 0}, {10, 0}).kind, ELineCrossing::True);
  EXPECT_EQ(CrossLines({0, 0}, {10, 0}, {11, 0}, {11, 0}).kind, ELineCrossing::None);
}

TEST(SegmentCrossingTest, CircleCases) {
  // The line y = 1 touches the circle about (10,0) at (10,1), the segment's very end, so the
  // fraction is 1.
  const TLineCircle tangent = CrossLineCircle({0, 1}, {10, 1}, 1, {10, 0});
  ASSERT_EQ(tangent.count, 1);
  EXPECT_NEAR(tangent.t0, 1, kEps);
  const TLineCircle through = CrossLineCircle({-2, 0}, {2, 0}, 1, {0, 0});
  ASSERT_EQ(through.count, 2);
  // The circle is met at x = -1 and x = 1, a quarter and three quarters of the way. Taking min and
  // max leaves the order of the two roots open.
  EXPECT_NEAR(std::min(through.t0, through.t1), 0.25, kEps);
  EXPECT_NEAR(std::max(through.t0, through.t1), 0.75, kEps);

  TCircleCrossing x = CrossCircles(1, {0, 0}, 1, {2, 0});
  EXPECT_EQ(x.kind, ECircleCrossing::One);
  EXPECT_NEAR(x.point1.x, 1, kEps);
  EXPECT_EQ(CrossCircles(1, {0, 0}, 1, {3, 0}).kind, ECircleCrossing::None);
  EXPECT_EQ(CrossCircles(1, {0, 0}, 1, {0, 0}).kind, ECircleCrossing::Coincident);
  x = CrossCircles(1, {0, 0}, 1, {1, 0});
  EXPECT_EQ(x.kind, ECircleCrossing::Two);
  // Centres one apart give crossings at x = 0.5 and y = ±0.866; the lower one is expected first.
  EXPECT_NEAR(x.point1.y, -std::sqrt(0.75), kEps);
}

TEST(SegmentCrossingTest, BulgeSegments) {
  // A line through the lower half circle meets it once; the upper half is not the arc.
  TSegmentCrossing c = CrossSegments(V(1, -2), V(1, 2), V(0, 0, 1), V(2, 0));
  ASSERT_EQ(c.kind, ESegmentCrossing::OnePoint);
  EXPECT_NEAR(c.point1.y, -1, kEps);
  // At y = -0.5 the circle is crossed at x = 0.134 and 1.866, both on the lower half and inside
  // the line's span.
  c = CrossSegments(V(-1, -0.5), V(3, -0.5), V(0, 0, 1), V(2, 0));
  EXPECT_EQ(c.kind, ESegmentCrossing::TwoPoints);
  // Arcs of one circle: sharing a stretch, meeting end to start, apart.
  c = CrossSegments(V(0, 0, 1), V(2, 0), V(1, -1, 1), V(1, 1));
  EXPECT_EQ(c.kind, ESegmentCrossing::ArcOverlap);
  EXPECT_NEAR(c.point1.x, 1, kEps);
  EXPECT_NEAR(c.point1.y, -1, kEps);
  EXPECT_NEAR(c.point2.x, 2, kEps);
  // The lower and upper halves touch at both ends, yet one point is expected: the first arc's
  // start.
  c = CrossSegments(V(0, 0, 1), V(2, 0), V(2, 0, 1), V(0, 0));
  ASSERT_EQ(c.kind, ESegmentCrossing::OnePoint);
  EXPECT_NEAR(c.point1.x, 0, kEps);
  c = CrossSegments(V(0, 0), V(10, 0), V(5, 0), V(15, 0));
  ASSERT_EQ(c.kind, ESegmentCrossing::StraightOverlap);
  EXPECT_NEAR(c.point1.x, 5, kEps);
  EXPECT_NEAR(c.point2.x, 10, kEps);
}

}  // namespace
