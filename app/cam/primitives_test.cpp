/*
 * Pins down the CAM geometry primitives with small shapes whose answers can be worked out by hand,
 * mostly of unit size and near the origin. The tests climb in layers: points and segments, then
 * arcs and circles, then the edge that holds one of these shapes, and last the intersection of two
 * edges. Each test builds its own objects, so they share no state and can run in any order.
 * Relations and positions come back as integer codes, and the tables here show which situation
 * gives which code. Where a result list is indexed, its length is asserted first, so that a wrong
 * count stops the test before an entry is read.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "app/cam/edge.h"
#include "app/cam/inter_curve.h"

namespace {

// Slack for rounding only. It is far below the geometric tolerances passed to the code, such as
// 1e-6 and 5e-4, so a result that was merely snapped to a nearby point would still fail.
constexpr double kPrimitiveEps = 1e-9;

// Seen along the segment's direction: 0 is on it, 1 left, 2 right, 3 past the end and 4 before the
// start. The point 5e-7 from the start checks that a point close to an end still counts as on the
// segment.
TEST(SegmentTest, PointPositionCodes) {
  const CSegment s({0, 0}, {1, 0});
  struct Case {
    TPoint2d p;
    int code;
  } cases[] = {{{5e-7, 0}, 0}, {{0.5, 0}, 0}, {{0.5, 1}, 1}, {{0.5, -1}, 2}, {{2, 0}, 3}, {{-1, 0}, 4}};
  for (const Case& c : cases) EXPECT_EQ(s.PointPosition(c.p), c.code) << c.p.x << "," << c.p.y;
}

// The early answer from a single leg must agree with the distance itself, at the
// tolerance's border too.
TEST(SamePointTest, AgreesWithTheDistance) {
  const double tol = 1e-3;
  struct Case {
    TPoint2d b;
    bool same;
  } cases[] = {
      {{1e-3, 0}, true},          // one leg exactly the tolerance
      {{0, -1e-3}, true},         // the same on y, other sign
      {{1.0000001e-3, 0}, false},  // one leg just over
      {{7e-4, 7e-4}, true},       // both legs under, distance 0.99e-3
      {{8e-4, 8e-4}, false},      // both legs under, distance 1.13e-3
      {{NAN, 0}, false},
      {{0, INFINITY}, false},
  };
  for (const Case& c : cases) {
    // Both orders are tried because the coordinate differences change sign when the points are
    // swapped, and the answer must not.
    EXPECT_EQ(IsSamePoint({0, 0}, c.b, tol), c.same) << c.b.x << "," << c.b.y;
    EXPECT_EQ(IsSamePoint(c.b, {0, 0}, tol), c.same) << c.b.x << "," << c.b.y;
  }
  // Any comparison with NaN is false, so even identical points are not the same under a NaN
  // tolerance. A test written as "not farther than" would wrongly accept them.
  EXPECT_FALSE(IsSamePoint({0, 0}, {0, 0}, NAN));
}

// Angles run from 0 up to a full turn, not from -pi to pi as atan2 gives them: straight down is
// 3*pi/2, and (1,-1) gives 7*pi/4 instead of -pi/4.
TEST(SegmentTest, GetAngleQuadrants) {
  EXPECT_NEAR(CSegment({0, 0}, {0, -1}).GetAngle(), 3 * kPi / 2, kPrimitiveEps);
  EXPECT_NEAR(CSegment({0, 0}, {-1, 0}).GetAngle(), kPi, kPrimitiveEps);
  EXPECT_NEAR(CSegment({0, 0}, {1, 1}).GetAngle(), kPi / 4, kPrimitiveEps);
  EXPECT_NEAR(CSegment({0, 0}, {1, -1}).GetAngle(), 7 * kPi / 4, kPrimitiveEps);
}

// The codes depend on which segment is asked: 2 means it lies inside the argument, 3 that the
// argument lies inside it. 4 is the same piece, here reversed, 1 a partial overlap (0.5 to 1 is
// shared) and 0 a mere touch at an end.
TEST(SegmentTest, Relation) {
  const CSegment s({0, 0}, {1, 0});
  EXPECT_EQ(s.Relation(CSegment({1, 0}, {0, 0}), 1e-6), 4);
  EXPECT_EQ(s.Relation(CSegment({0.5, 0}, {2, 0}), 1e-6), 1);
  EXPECT_EQ(s.Relation(CSegment({1, 0}, {2, 0}), 1e-6), 0);
  EXPECT_EQ(CSegment({0.2, 0}, {0.8, 0}).Relation(s, 1e-6), 2);
  EXPECT_EQ(s.Relation(CSegment({0.2, 0}, {0.8, 0}), 1e-6), 3);
}

TEST(CircleCentreTest, TwoCentresThroughTwoPoints) {
  double cx[2], cy[2];
  // The chord is as long as the diameter, so both centres fall together on its midpoint (1,0).
  EXPECT_EQ(GetCenterPointOfCircle(0, 0, 2, 0, 1, cx, cy), 1);
  EXPECT_NEAR(cx[0], 1, kPrimitiveEps);
  EXPECT_NEAR(cy[0], 0, kPrimitiveEps);
  EXPECT_NEAR(cx[1], 1, kPrimitiveEps);
  EXPECT_NEAR(cy[1], 0, kPrimitiveEps);
  GetCenterPointOfCircle(0, 0, 2, 0, 0.5, cx, cy);  // radius too small: the midpoint
  EXPECT_NEAR(cx[0], 1, kPrimitiveEps);
  EXPECT_NEAR(cy[1], 0, kPrimitiveEps);
  // Half the chord is 1 and the radius 2, so the centres lie sqrt(4-1) to either side of the
  // midpoint (0,1). The first is the one to the right of the direction from the first point to the
  // second.
  GetCenterPointOfCircle(0, 0, 0, 2, 2, cx, cy);
  EXPECT_NEAR(cx[0], std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(cy[0], 1, 1e-9);
  EXPECT_NEAR(cx[1], -std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(cy[1], 1, 1e-9);
}

// The sweep stays positive for a clockwise arc; the direction shows in the sign of the bulge,
// which is the tangent of a quarter of the sweep.
TEST(ArcTest, ClockwiseQuarterArc) {
  const CArc arc({1, 0}, {0, -1}, {SENSE_CW, 0, 0});
  ASSERT_EQ(arc.m_bValid, 1);
  EXPECT_NEAR(arc.GetSweep(), kPi / 2, kPrimitiveEps);
  EXPECT_NEAR(arc.GetBulge(), -std::tan(kPi / 8), kPrimitiveEps);
  const TPoint2d mid = arc.GetMidPoint();
  EXPECT_NEAR(mid.x, std::sqrt(0.5), kPrimitiveEps);
  EXPECT_NEAR(mid.y, -std::sqrt(0.5), kPrimitiveEps);
  // Argument 1 asks for the start: leaving (1,0) clockwise means heading straight down. At the end
  // the heading would be pi.
  EXPECT_NEAR(arc.GetTangentAngle(1), 3 * kPi / 2, kPrimitiveEps);
  EXPECT_EQ(arc.GetCenterAndSense().nSense, SENSE_CW);
}

TEST(ArcTest, CentreRepair) {
  // Radii differ by 3e-4: kept as given.
  CArc a({1, 0}, {0, 1.0003}, {SENSE_CCW, 0, 0});
  EXPECT_NEAR(a.m_centre.x, 0, kPrimitiveEps);
  EXPECT_NEAR(a.m_fRadius, 1, kPrimitiveEps);
  // Radii differ by 0.01: moved to a centre at the mean radius from both ends.
  CArc b({1, 0}, {0, 1.01}, {SENSE_CCW, 0, 0});
  ASSERT_EQ(b.m_bValid, 1);
  // The mean of the radii 1 and 1.01.
  EXPECT_NEAR(Distance(b.m_centre, {1, 0}), 1.005, 1e-9);
  EXPECT_NEAR(Distance(b.m_centre, {0, 1.01}), 1.005, 1e-9);
  // Two circles of that radius pass through both ends, the other centre lying near (1,1). This
  // check makes sure that the one next to the given centre was taken.
  EXPECT_LT(Distance(b.m_centre, {0, 0}), 0.05);
}

TEST(ArcTest, FromBulge) {
  CArc a;
  // A bulge of 1 is a half circle, so the chord of 2 is the diameter and the centre its midpoint.
  // With -1 the arc takes the other half of the same circle.
  EXPECT_EQ(a.SetFromBulge({0, 0}, {2, 0}, 1), 1);
  EXPECT_NEAR(a.GetSweep(), kPi, kPrimitiveEps);
  EXPECT_NEAR(a.m_fRadius, 1, kPrimitiveEps);
  EXPECT_NEAR(a.m_centre.x, 1, kPrimitiveEps);
  CArc b;
  EXPECT_EQ(b.SetFromBulge({0, 0}, {2, 0}, -1), 1);
  EXPECT_NEAR(b.m_centre.x, 1, kPrimitiveEps);
  CArc c;
  // Almost straight: a chord of 2 with this bulge would need a radius of about 5e6. It is refused
  // and the arc is left invalid.
  EXPECT_EQ(c.SetFromBulge({0, 0}, {2, 0}, 1e-7), 0);
  EXPECT_EQ(c.m_bValid, 0);
  // A quarter arc counter-clockwise from (1,0) to (0,1): centre at the origin.
  CArc d;
  d.SetFromBulge({1, 0}, {0, 1}, std::tan(kPi / 8));
  EXPECT_NEAR(d.m_centre.x, 0, 1e-9);
  EXPECT_NEAR(d.m_centre.y, 0, 1e-9);
}

TEST(ArcTest, PointPositionAndRelation) {
  const CArc quarter({1, 0}, {0, 1}, {SENSE_CCW, 0, 0});
  EXPECT_EQ(quarter.PointPosition({std::cos(1e-7), std::sin(1e-7)}, 5e-4), 0);
  // On the circle but outside the sweep has a code of its own, 5.
  EXPECT_EQ(quarter.PointPosition({-std::sqrt(0.5), -std::sqrt(0.5)}, 5e-4), 5);
  EXPECT_EQ(quarter.PointPosition({std::sqrt(0.5), std::sqrt(0.5)}, 5e-4), 0);
  const CArc reversed({0, 1}, {1, 0}, {SENSE_CW, 0, 0});
  // The codes match those for segments: 4 reversed, 0 touching at an end, 3 the argument inside
  // and 2 inside the argument.
  EXPECT_EQ(quarter.Relation(reversed, 5e-4), 4);
  const CArc next({0, 1}, {-1, 0}, {SENSE_CCW, 0, 0});
  EXPECT_EQ(quarter.Relation(next, 5e-4), 0);
  const CArc half({1, 0}, {-1, 0}, {SENSE_CCW, 0, 0});
  const CArc inner({std::sqrt(0.5), std::sqrt(0.5)}, {-std::sqrt(0.5), std::sqrt(0.5)}, {SENSE_CCW, 0, 0});
  EXPECT_EQ(half.Relation(inner, 5e-4), 3);
  EXPECT_EQ(inner.Relation(half, 5e-4), 2);
}

TEST(ArcTest, RotatePointAboutCentre) {
  TPoint2d out;
  // A positive angle turns clockwise here: (1,0) goes to (0,-1). This is opposite to the rotation
  // in CProjection::Transform.
  RotatePointAboutCentre(out, {1, 0}, {0, 0}, kPi / 2);
  EXPECT_NEAR(out.x, 0, kPrimitiveEps);
  EXPECT_NEAR(out.y, -1, kPrimitiveEps);
}

TEST(EdgeTest, BuildersPickTheShape) {
  EXPECT_TRUE(CEdge::FromVertexArc({0, 0}, {1, 0}, {}).IsSegment());
  // Equal ends with a sense mean a full circle, not an arc of no length.
  const CEdge circle = CEdge::FromVertexArc({1, 0}, {1, 0}, {SENSE_CW, 0, 0});
  ASSERT_TRUE(circle.m_pCircle);
  EXPECT_TRUE(circle.IsValid());
  // Ends 1e-4 apart still count as one point and make a circle. Seen from (0.5, 5) their radii
  // differ by only about 1e-5.
  const CEdge bad = CEdge::FromVertexArc({1, 0}, {1.0001, 0}, {SENSE_CW, 0.5, 5});
  ASSERT_TRUE(bad.m_pCircle);
  EXPECT_TRUE(bad.IsValid());  // ends on the same radius within 5e-4
  EXPECT_FALSE(CCircle({1, 0}, {2, 0}, {SENSE_CW, 0, 0}).m_bValid);  // radii 1 and 2
  EXPECT_FALSE(CEdge().IsValid());
  EXPECT_TRUE(CEdge::FromBulge({0, 0}, {1, 0}, 0).IsSegment());
  EXPECT_TRUE(CEdge::FromBulge({0, 0}, {1, 0}, 0.5).m_pArc);
}

// The codes follow the direction of travel as for a segment: going clockwise, the inside is on the
// right (2) and the outside on the left (1).
TEST(CircleTest, PointPosition) {
  const CCircle cw({1, 0}, {1, 0}, {SENSE_CW, 0, 0});
  EXPECT_EQ(cw.PointPosition({0.999, 0}, 1e-4), 2);
  EXPECT_EQ(cw.PointPosition({1.001, 0}, 1e-4), 1);
  EXPECT_EQ(cw.PointPosition({0, 1}, 1e-4), 0);
}

// The sizes act as half extents, so a stroke from 0 to 10 covers -1 to 11. Left and right are
// taken along the stroke.
TEST(SweptRectTest, HorizontalStroke) {
  TSweptCorners c;
  EXPECT_EQ(SweptRectCorners(1, 1, {0, 0}, {10, 0}, c), 1);
  EXPECT_EQ(c.oblique, 0);
  EXPECT_NEAR(c.startLeft.x, -1, kPrimitiveEps);
  EXPECT_NEAR(c.startLeft.y, 1, kPrimitiveEps);
  EXPECT_NEAR(c.startRight.y, -1, kPrimitiveEps);
  EXPECT_NEAR(c.endLeft.x, 11, kPrimitiveEps);
  EXPECT_NEAR(c.endLeft.y, 1, kPrimitiveEps);
  EXPECT_NEAR(c.endRight.x, 11, kPrimitiveEps);
  EXPECT_NEAR(c.endRight.y, -1, kPrimitiveEps);
}

TEST(SweptRectTest, ObliqueStrokeTakesTheWidestDiagonal) {
  TSweptCorners c;
  SweptRectCorners(1, 1, {0, 0}, {10, 10}, c);
  EXPECT_EQ(c.oblique, 1);
  EXPECT_NEAR(c.startLeft.x, -1, kPrimitiveEps);  // UL
  EXPECT_NEAR(c.startLeft.y, 1, kPrimitiveEps);
  EXPECT_NEAR(c.startRight.x, 1, kPrimitiveEps);  // LR
  EXPECT_NEAR(c.startRight.y, -1, kPrimitiveEps);
  EXPECT_NEAR(c.back.x, -1, kPrimitiveEps);  // LL lies farthest back
  EXPECT_NEAR(c.back.y, -1, kPrimitiveEps);
  EXPECT_NEAR(c.front.x, 11, kPrimitiveEps);  // UR at the end lies farthest ahead
  EXPECT_NEAR(c.front.y, 11, kPrimitiveEps);
}

// Moves the edge into a heap object owned by a shared pointer, the form in which CInterCurve takes
// its edges.
shared_ptr_s<CEdge> Edge(CEdge e) { return shared_ptr_s<CEdge>(new CEdge(std::move(e))); }

// Collinear segments have no single crossing, yet the end they share must be reported as a point
// on both.
TEST(InterCurveTest, CollinearJointEvenWhenSkippingEndContact) {
  CInterCurve ic(Edge(CEdge::FromBulge({0, 0}, {1, 0}, 0)), Edge(CEdge::FromBulge({1, 0}, {2, 0}, 0)), 1);
  EXPECT_EQ(ic.myIsDone, 1);
  EXPECT_EQ(ic.myNbInnerPoints, 1);
  EXPECT_NEAR(ic.myInnerPoints[0].x, 1, kPrimitiveEps);
}

// The first segment has to be extended from x=1 to x=2 to reach the second. The point is kept with
// posRel1 = 1 but is not counted among the inner points.
TEST(InterCurveTest, ExtensionIsClassified) {
  CInterCurve ic(Edge(CEdge::FromBulge({0, 0}, {1, 0}, 0)), Edge(CEdge::FromBulge({2, -1}, {2, 1}, 0)), 1);
  ASSERT_EQ(ic.myNbPoints, 1);
  EXPECT_EQ(ic.myPoints[0].posRel1, 1);
  EXPECT_EQ(ic.myPoints[0].posRel2, 0);
  EXPECT_NEAR(ic.myPoints[0].x, 2, kPrimitiveEps);
  EXPECT_EQ(ic.myNbInnerPoints, 0);
}

// Finding no point is still a finished computation, unlike the refusal of an invalid edge.
TEST(InterCurveTest, ParallelSegmentsGiveNothing) {
  CInterCurve ic(Edge(CEdge::FromBulge({0, 0}, {1, 0}, 0)), Edge(CEdge::FromBulge({0, 1}, {1, 1}, 0)), 1);
  EXPECT_EQ(ic.myIsDone, 1);
  EXPECT_EQ(ic.myNbPoints, 0);
}

TEST(InterCurveTest, LineThroughCircleCentreAheadFirst) {
  CInterCurve ic(Edge(CEdge::FromBulge({-5, 0}, {5, 0}, 0)), Edge(CEdge::FromVertexArc({1, 0}, {1, 0}, {SENSE_CCW, 0, 0})), 1);
  ASSERT_EQ(ic.myNbPoints, 2);
  // The crossing farther along the line's direction comes first, although the line reaches x = -1
  // before it.
  EXPECT_NEAR(ic.myPoints[0].x, 1, kPrimitiveEps);
  EXPECT_NEAR(ic.myPoints[1].x, -1, kPrimitiveEps);
  EXPECT_EQ(ic.myNbInnerPoints, 2);
}

TEST(InterCurveTest, NearTangentLineTouchesOnce) {
  // The line misses the unit circle by 5e-7, which counts as a touch and gives one point instead
  // of none.
  const double d = 1 + 5e-7;
  CInterCurve ic(Edge(CEdge::FromBulge({-5, d}, {5, d}, 0)), Edge(CEdge::FromVertexArc({1, 0}, {1, 0}, {SENSE_CCW, 0, 0})), 1);
  EXPECT_EQ(ic.myIsDone, 1);
  EXPECT_EQ(ic.myNbPoints, 1);
}

// Radii 1 and 2 with centres 3 apart: the circles touch from outside at (1,0).
TEST(InterCurveTest, TouchingCirclesMeetOnce) {
  CInterCurve ic(Edge(CEdge::FromVertexArc({-1, 0}, {-1, 0}, {SENSE_CCW, 0, 0})),
                 Edge(CEdge::FromVertexArc({5, 0}, {5, 0}, {SENSE_CCW, 3, 0})), 1);
  EXPECT_EQ(ic.myIsDone, 1);
  ASSERT_EQ(ic.myNbPoints, 1);
  EXPECT_NEAR(ic.myPoints[0].x, 1, 1e-9);
  EXPECT_NEAR(ic.myPoints[0].y, 0, 1e-9);
}

TEST(InterCurveTest, ArcsOnOneCircle) {
  // Sharing no end point: nothing.
  CInterCurve apart(Edge(CEdge::FromVertexArc({1, 0}, {0, 1}, {SENSE_CCW, 0, 0})),
                    Edge(CEdge::FromVertexArc({-1, 0}, {0, -1}, {SENSE_CCW, 0, 0})), 1);
  EXPECT_EQ(apart.myIsDone, 1);
  EXPECT_EQ(apart.myNbPoints, 0);
  // A's end on B's start.
  CInterCurve joined(Edge(CEdge::FromVertexArc({1, 0}, {0, 1}, {SENSE_CCW, 0, 0})),
                     Edge(CEdge::FromVertexArc({0, 1}, {-1, 0}, {SENSE_CCW, 0, 0})), 1);
  ASSERT_EQ(joined.myNbPoints, 1);
  EXPECT_NEAR(joined.myPoints[0].y, 1, kPrimitiveEps);
}

// With myCompute at 0 the edges are stored without being intersected, which is enough for
// TurnAngle: from +x to +y is a quarter turn to the left.
TEST(InterCurveTest, NoComputeOnlyStores) {
  CInterCurve ic;
  ic.myCompute = 0;
  EXPECT_TRUE(ic.Perform(Edge(CEdge::FromBulge({0, 0}, {1, 0}, 0)), Edge(CEdge::FromBulge({1, 0}, {1, 1}, 0)), 0, 1e-6));
  EXPECT_EQ(ic.myNbPoints, 0);
  EXPECT_NEAR(ic.TurnAngle(), kPi / 2, kPrimitiveEps);
}

TEST(InterCurveTest, InvalidEdgeIsRefused) {
  CInterCurve ic;
  EXPECT_FALSE(ic.Perform(Edge(CEdge()),
                          Edge(CEdge::FromBulge({0, 0}, {1, 0}, 0)), 0, 1e-6));
  EXPECT_EQ(ic.myIsDone, 0);
}

// The line y = 0.5 meets the circle at x = -0.866 and x = 0.866, but the segment ends at x = 0 and
// the arc covers only the left half.
TEST(InterCurveTest, ChooseJointPrefersThePointOnBoth) {
  // A segment into an arc that it crosses: the real crossing is the one on both pieces.
  CInterCurve ic(Edge(CEdge::FromBulge({-3, 0.5}, {0, 0.5}, 0)), Edge(CEdge::FromVertexArc({0, 1}, {0, -1}, {SENSE_CCW, 0, 0})), 1);
  ASSERT_EQ(ic.myNbPoints, 2);
  const TInterPoint& j = ic.ChooseJoint(true);
  EXPECT_EQ(IsOnBothPieces(j), 1);
  EXPECT_LT(j.x, 0);
}

}  // namespace
