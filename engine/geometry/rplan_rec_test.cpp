/*
 * Checks the geometry of a road curve built from a turn angle, a radius and two transition
 * lengths. SetCurve has to succeed before GetPointAt can find points by station along the result.
 * The curve is held in a local frame with the PI at the origin and the incoming tangent along +x,
 * so GetPointAt is given the real PI and tangent direction to place it. The fixture resets the
 * geometry context before each test.
 */
#include "engine/geometry/rplan_rec.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

using namespace ge;

namespace {

class RoadPlanTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(RoadPlanTest, NewRecordIsALeftTurnWithoutCurve) {
  GxRPlanRec rec;
  EXPECT_EQ(rec.signature, GxRPlanRec::kSignature);
  EXPECT_EQ(rec.curve.leftTurn, 1);
  EXPECT_EQ(rec.curve.totalLength, 0);
  CGePoint p;
  EXPECT_FALSE(rec.GetPointAt({5, 5}, 0, 0, p));
  EXPECT_EQ(p, CGePoint(5, 5));
}

TEST_F(RoadPlanTest, PlainArcQuarterTurn) {
  GxRPlanRec rec;
  ASSERT_TRUE(rec.SetCurve(true, kHalfPi, 100, 0, 0));
  const GxRPlanCurve& c = rec.curve;
  EXPECT_NEAR(c.t1, 100, 1e-9);
  EXPECT_NEAR(c.t2, 100, 1e-9);
  EXPECT_NEAR(c.external, 100 * (std::sqrt(2.0) - 1), 1e-9);
  EXPECT_NEAR(c.external, 41.4214, 1e-4);
  EXPECT_NEAR(c.totalLength, 50 * kPi, 1e-9);
  EXPECT_NEAR(c.ts.x, -100, 1e-9);
  EXPECT_NEAR(c.ts.y, 0, 1e-9);
  EXPECT_NEAR(c.st.x, 0, 1e-9);
  EXPECT_NEAR(c.st.y, 100, 1e-9);
  EXPECT_NEAR(c.arcCentre.x, -100, 1e-9);
  EXPECT_NEAR(c.arcCentre.y, 100, 1e-9);
}

TEST_F(RoadPlanTest, ClothoidPointSeries) {
  GxRPlanCurve block;
  block.radius = 200;
  double x, y;
  // At radius 200 and length 50 the end angle is 50 / (2 * 200) = 0.125 rad, so x falls short of
  // 50 by about 0.08.
  ClothoidPoint(block, 50, 50, x, y);
  EXPECT_NEAR(x, 49.92193, 1e-5);
  EXPECT_NEAR(y, 2.08101, 1e-5);
  ClothoidPoint(block, 50, 80, x, y);  // beyond the length counts as the length
  EXPECT_NEAR(x, 49.92193, 1e-5);
  ClothoidPoint(block, 50, 0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(RoadPlanTest, TransitionsThatOverturnAreRefused) {
  GxRPlanRec rec;
  // Each transition turns 50 / (2 * 100) = 0.25 rad, so the two use up the whole 0.5 and leave no
  // arc. With 51 the sum is 0.505, more than the turn.
  ASSERT_TRUE(rec.SetCurve(true, 0.5, 100, 50, 50));
  EXPECT_NEAR(rec.curve.arcAngle, 0, 1e-15);
  EXPECT_NEAR(rec.curve.totalLength, 100, 1e-12);
  double before = rec.curve.t1;
  EXPECT_FALSE(rec.SetCurve(true, 0.5, 100, 51, 50));
  EXPECT_EQ(rec.curve.l1, 51);      // the inputs are stored
  EXPECT_EQ(rec.curve.t1, before);  // the rest keeps its previous contents
}

TEST_F(RoadPlanTest, StationsAlongTheCurve) {
  GxRPlanRec rec;
  ASSERT_TRUE(rec.SetCurve(true, kHalfPi, 100, 0, 0));
  const CGePoint pi(1000, 500);
  const double alpha = kHalfPi;  // incoming tangent runs north
  CGePoint p;
  double dir = -1;
  ASSERT_TRUE(rec.GetPointAt(pi, alpha, 0, p, &dir));
  EXPECT_NEAR(p.x, 1000, 1e-9);  // TS: 100 behind the PI
  EXPECT_NEAR(p.y, 400, 1e-9);
  EXPECT_NEAR(dir, kHalfPi, 1e-5);
  // Station -1 stands for the end of the curve; -0.5 below is refused like other stations off the
  // curve.
  ASSERT_TRUE(rec.GetPointAt(pi, alpha, -1, p, &dir));
  EXPECT_NEAR(p.x, 900, 1e-9);  // ST: 100 along the outgoing (west) tangent
  EXPECT_NEAR(p.y, 500, 1e-9);
  EXPECT_NEAR(dir, kPi, 1e-5);
  const double total = rec.curve.totalLength;
  EXPECT_TRUE(rec.GetPointAt(pi, alpha, total + 1e-6, p));
  EXPECT_NEAR(p.x, 900, 1e-6);
  EXPECT_FALSE(rec.GetPointAt(pi, alpha, total + 1e-4, p));
  EXPECT_FALSE(rec.GetPointAt(pi, alpha, -0.5, p));
  // Mid-curve: on the arc, 100 from its centre.
  ASSERT_TRUE(rec.GetPointAt(pi, alpha, total / 2, p));
  EXPECT_NEAR(std::hypot(p.x - 900, p.y - 400), 100, 1e-9);
}

TEST_F(RoadPlanTest, RightTurnWithTransitionsIsSymmetric) {
  GxRPlanRec rec;
  ASSERT_TRUE(rec.SetCurve(false, 1.0, 200, 60, 60));
  const GxRPlanCurve& c = rec.curve;
  EXPECT_NEAR(c.t1, c.t2, 1e-9);
  EXPECT_LT(c.sc.y, 0);  // turning right from the +x tangent
  CGePoint mid;
  // With the PI at the origin and direction 0 the result is in the local frame, so it can be
  // compared with arcCentre directly.
  ASSERT_TRUE(rec.GetPointAt({0, 0}, 0, c.totalLength / 2, mid));
  EXPECT_NEAR(std::hypot(mid.x - c.arcCentre.x, mid.y - c.arcCentre.y), 200, 1e-6);
}

}  // namespace
