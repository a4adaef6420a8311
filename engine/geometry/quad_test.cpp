/*
 * Checks the quadrilateral mapping from unit coordinates to points and back, and which corner sets
 * SetCorners accepts. The geometry context is reset before each test because SetCorners reads its
 * point tolerance from there. The round trip test is the broadest, taking one shape for each
 * branch of the inverse.
 */
#include "engine/geometry/quad.h"

#include <gtest/gtest.h>

#include "shared/geometry/ge_context.h"

namespace {

class QuadTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(QuadTest, DefaultSquareMapsBothWays) {
  GxQuad q;
  EXPECT_TRUE(GxQuad::IsQuad(&q));
  double x, y, u, v;
  q.UVtoXY(0.5, 0.5, x, y);
  EXPECT_NEAR(x, 50, 1e-12);
  EXPECT_NEAR(y, 50, 1e-12);
  ASSERT_TRUE(q.XYtoUV(50, 50, u, v));
  EXPECT_NEAR(u, 0.5, 1e-12);
  EXPECT_NEAR(v, 0.5, 1e-12);
  EXPECT_TRUE(q.FirstParallel());
  EXPECT_TRUE(q.SecondParallel());
}

TEST_F(QuadTest, ClockwiseCornersAreStoredCounterClockwise) {
  GxQuad q;
  ASSERT_TRUE(q.SetCorners({0, 0}, {0, 10}, {10, 10}, {10, 0}));
  EXPECT_EQ(q.Corner(1), CGePoint(10, 0));
  EXPECT_EQ(q.Corner(3), CGePoint(0, 10));
  EXPECT_TRUE(q.Contains(5, 5));
  EXPECT_TRUE(q.Contains(10, 5));  // a side counts as inside
  EXPECT_FALSE(q.Contains(11, 5));
}

TEST_F(QuadTest, BowTieAndConcaveAreRefusedAndTheOldQuadStays) {
  GxQuad q;
  ASSERT_TRUE(q.SetCorners({0, 0}, {20, 0}, {20, 10}, {0, 10}));
  EXPECT_FALSE(q.SetCorners({0, 0}, {10, 10}, {10, 0}, {0, 10}));  // bow-tie
  // (2, 2) lies inside the triangle of the other three corners, so the turning signs are mixed.
  EXPECT_FALSE(q.SetCorners({0, 0}, {10, 0}, {2, 2}, {0, 10}));    // concave
  // Two equal corners already make a turning product 0, so this is refused before the side lengths
  // are compared.
  EXPECT_FALSE(q.SetCorners({0, 0}, {0, 0}, {10, 10}, {0, 10}));   // zero side
  EXPECT_EQ(q.Corner(2), CGePoint(20, 10));
  double x, y;
  // Mapping (1, 1) to the old third corner shows that the stored side vectors survived too, as
  // UVtoXY works from those.
  q.UVtoXY(1, 1, x, y);
  EXPECT_NEAR(x, 20, 1e-12);
  EXPECT_NEAR(y, 10, 1e-12);
}

TEST_F(QuadTest, GeneralQuadRoundTrips) {
  struct Case {
    CGePoint c[4];
  } cases[] = {
      {{{0, 0}, {10, 1}, {12, 9}, {-1, 7}}},   // no parallel sides
      {{{0, 0}, {10, 0}, {8, 5}, {2, 5}}},     // trapezoid: P0P1 ∥ P3P2
      {{{0, 0}, {10, 2}, {10, 8}, {0, 10}}},   // P0P3 ∥ P1P2
      {{{0, 0}, {10, 0}, {13, 5}, {3, 5}}},    // parallelogram
  };
  for (const Case& c : cases) {
    GxQuad q;
    ASSERT_TRUE(q.SetCorners(c.c[0], c.c[1], c.c[2], c.c[3]));
    for (double u : {0.1, 0.5, 0.83}) {
      for (double v : {0.2, 0.5, 0.9}) {
        // -1 lies outside the tested range, so outputs left unwritten would fail the comparison.
        double x, y, u2 = -1, v2 = -1;
        q.UVtoXY(u, v, x, y);
        ASSERT_TRUE(q.XYtoUV(x, y, u2, v2));
        // Looser than the other tests, in keeping with the 1e-5 nudges the general inverse may
        // apply.
        EXPECT_NEAR(u2, u, 1e-5) << c.c[1].x << " " << u << "," << v;
        EXPECT_NEAR(v2, v, 1e-5) << c.c[1].x << " " << u << "," << v;
      }
    }
  }
}

TEST_F(QuadTest, CornersFromArray) {
  GxQuad q;
  const CGePoint pts[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_TRUE(q.SetCornersFromArray(pts));
  double x, y;
  q.UVtoXY(0.25, 0.75, x, y);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 3, 1e-12);
}

}  // namespace
