/*
 * Checks corner rounding, its radius conversions, miter offsets and the small point helpers,
 * mostly on a right angle with sides of 10, where the tangent of half the turn is 1 and tangent
 * length equals radius. The fixture resets the shared context before each test.
 */
#include "shared/geometry/ge_corner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

using namespace ge;

namespace {

class CornerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
  const CGePoint p{0, 0}, v{10, 0}, n{10, 10};
};

TEST_F(CornerTest, RoundCornerOfARightAngle) {
  CGePoint t1, t2, mid;
  double bulge = 0;
  ASSERT_TRUE(CGePoint::GetRoundCorner(p, v, n, 2, t1, t2, &bulge, &mid));
  EXPECT_NEAR(t1.x, 8, 1e-12);
  EXPECT_NEAR(t1.y, 0, 1e-12);
  EXPECT_NEAR(t2.x, 10, 1e-12);
  EXPECT_NEAR(t2.y, 2, 1e-12);
  // The bulge is the tangent of a quarter of the turn: a turn of π/2 gives tan(π/8).
  EXPECT_NEAR(bulge, std::tan(kPi / 8), 1e-12);
  // The arc's centre is (8, 2), and its middle lies 2 away from there towards the corner, at 45°
  // below the x axis.
  EXPECT_NEAR(mid.x, 8 + 2 * std::sin(kPi / 4), 1e-12);
  EXPECT_NEAR(mid.y, 2 - 2 * std::cos(kPi / 4), 1e-12);

  CGePoint m1, m2;
  double b2 = 0;
  ASSERT_TRUE(CGePoint::GetRoundCorner(p, v, {10, -10}, 2, m1, m2, &b2, &mid));
  EXPECT_NEAR(b2, -std::tan(kPi / 8), 1e-12);
  EXPECT_LT(mid.y, 0);
}

TEST_F(CornerTest, RadiusShrinksOnlyByAHair) {
  CGePoint t1, t2;
  // Tangent length equals radius here, so it overshoots the side by 5e-5, under the 1e-4
  // allowance, and one step brings it to 9.99995.
  ASSERT_TRUE(CGePoint::GetRoundCorner(p, v, n, 10.00005, t1, t2));
  EXPECT_LE(v.x - t1.x, 10.0);
  EXPECT_GT(v.x - t1.x, 9.9999);
  CGePoint untouched{-1, -1};
  EXPECT_FALSE(CGePoint::GetRoundCorner(p, v, n, 10.5, untouched, t2));
  EXPECT_EQ(untouched, CGePoint(-1, -1));
  EXPECT_FALSE(CGePoint::GetRoundCorner(p, v, {20, 0}, 1, t1, t2));  // straight on
  EXPECT_FALSE(CGePoint::GetRoundCorner(p, v, n, 0, t1, t2));
}

TEST_F(CornerTest, RoundArcWithoutRadiusTakesNinetyFivePercent) {
  CGeArc arc;
  ASSERT_TRUE(CGePoint::GetRoundArc(p, v, {10, 20}, 0, arc));
  EXPECT_NEAR(arc.radius, 9.5, 1e-12);
  EXPECT_NEAR(arc.sweep, kHalfPi, 1e-12);
  EXPECT_NEAR(arc.cx, 0.5, 1e-12);
  EXPECT_NEAR(arc.cy, 9.5, 1e-12);
}

TEST_F(CornerTest, RadiusConversions) {
  double tangent = 0, apex = 0;
  ASSERT_TRUE(CGePoint::GetRoundTangent(p, v, n, 2, &tangent, &apex));
  EXPECT_NEAR(tangent, 2, 1e-12);
  EXPECT_NEAR(apex, 2 * std::sqrt(2.0) - 2, 1e-12);
  EXPECT_NEAR(CGePoint::RoundRadiusFromTangent(p, v, n, tangent), 2, 1e-12);
  EXPECT_NEAR(CGePoint::RoundRadiusFromApex(p, v, n, apex), 2, 1e-12);
  EXPECT_EQ(CGePoint::RoundRadiusFromTangent(p, v, n, 0), 0);
  EXPECT_EQ(CGePoint::RoundRadiusFromApex(p, v, n, -1), 0);
}

TEST_F(CornerTest, OffsetCornerPoints) {
  CGePoint a{0, 0}, b{1, 0}, c{1, 1}, out;
  OffsetCornerPoint(&a, b, &c, 1, out);
  EXPECT_NEAR(out.x, 2, 1e-12);
  EXPECT_NEAR(out.y, -1, 1e-12);
  OffsetCornerPoint(nullptr, b, &c, 1, out);
  EXPECT_NEAR(out.x, 2, 1e-12);
  EXPECT_NEAR(out.y, 0, 1e-12);
  // A spike folding back at under about 1.15°: the incoming side's perpendicular.
  CGePoint tip{10, 0}, back{0, 0.1};
  // The sides open by about 0.01 rad, so the miter factor is 1 / sin(0.005), about 200, past the
  // limit of 100.
  OffsetCornerPoint(&a, tip, &back, 1, out);
  EXPECT_NEAR(out.x, 10, 1e-12);
  EXPECT_NEAR(out.y, -1, 1e-12);
  // A sharp corner whose miter is capped at 10.
  CGePoint back2{0, 1.5};
  // Here the factor is about 13.4, so the cap of 10 applies.
  OffsetCornerPoint(&a, tip, &back2, 1, out);
  EXPECT_NEAR(out.DistanceTo(tip), 10, 1e-9);
}

TEST_F(CornerTest, SmallHelpers) {
  EXPECT_GT(PointOrientation({0, 0}, {1, 0}, {0, 1}), 0);
  // Across zero these angles are only 0.1 apart.
  EXPECT_TRUE(AnglesClose(0.05, k2Pi - 0.05, 0.2));
  EXPECT_FALSE(AnglesClose(0.05, k2Pi - 0.05, 0.09));
  EXPECT_TRUE(AnglesClose(1, 1, 0));
  CGePoint pts[2] = {{1, 1}, {2, 2}};
  TranslatePointArray(pts, 2, 1, -1);
  EXPECT_EQ(pts[1], CGePoint(3, 1));
}

TEST_F(CornerTest, OrthoStepTable) {
  // -2.5 rounds away from zero to -3, equal offsets go horizontal, step 0 keeps the exact -3.4,
  // and step 2 rounds -1.7 steps to -2, giving -4.
  struct Case {
    CGePoint cursor;
    double step;
    CGePoint expected;
  } cases[] = {{{2.5, 1}, 1, {3, 0}}, {{-2.5, 1}, 1, {-3, 0}}, {{1, 1}, 1, {1, 0}},
               {{0.2, -3.4}, 0, {0, -3.4}}, {{0.2, -3.4}, 2, {0, -4}}};
  for (const Case& c : cases) {
    CGePoint out;
    ASSERT_TRUE(CGePoint::GetOrthoStepPoint({0, 0}, c.cursor, c.step, out));
    EXPECT_EQ(out, c.expected) << c.cursor.x << "," << c.cursor.y;
  }
  CGePoint out;
  EXPECT_FALSE(CGePoint::GetOrthoStepPoint({1, 1}, {1, 1}, 1, out));
}

}  // namespace
