/*
 * Checks that a CProjection fitted to point pairs sends points where the chosen model says it
 * must, and that unusable pairs are refused with a particular code. Fit stores the mode in the
 * object and then calls Prepare, whose result has to be 0 before Transform is asked for a point.
 * Expected images come from Project, a known projective map, or from shifts and turns that can be
 * worked out by hand. The number of pairs matters as much as the mode: two pairs give a shift and
 * a turn, three give an affine map in the modes tried.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/projection.h"

namespace {

// The projective map used to make exact images: X = (1.1x + 0.05y + 3) / w,
// Y = (-0.04x + 0.95y - 2) / w, w = 0.001x + 0.002y + 1.
TPoint2d Project(const TPoint2d& p) {
  // Over kRect w runs from 1 to 1.28, so the division stays well away from zero. The corner (120,
  // 80) gives w = 1.28 and the image (108.59375, 54.0625).
  const double w = 0.001 * p.x + 0.002 * p.y + 1;
  return {(1.1 * p.x + 0.05 * p.y + 3) / w, (-0.04 * p.x + 0.95 * p.y - 2) / w};
}

const std::vector<TPoint2d> kRect = {{0, 0}, {0, 80}, {120, 80}, {120, 0}};

std::vector<TPoint2d> Images(const std::vector<TPoint2d>& src) {
  std::vector<TPoint2d> dst;
  for (const TPoint2d& p : src) dst.push_back(Project(p));
  return dst;
}

// Only the length of src is passed on, so dst must hold at least as many points.
int Fit(CProjection& proj, int mode, const std::vector<TPoint2d>& src, const std::vector<TPoint2d>& dst,
        double tol = 0.04) {
  proj.m_nCalLocatorMode = mode;
  return proj.Prepare(static_cast<int>(src.size()), src.data(), dst.data(), tol);
}

TEST(ProjectionTest, TranslationGivesAngleZeroAndTheOffsets) {
  for (const int mode : {0, 1, 2, 3, 4, 5, -1}) {
    CProjection proj;
    // Both pairs move by (3, -2): (1, 1) to (4, -1) and (51, 21) to (54, 19).
    ASSERT_EQ(Fit(proj, mode, {{1, 1}, {51, 21}}, {{4, -1}, {54, 19}}), 0) << mode;
    EXPECT_NEAR(proj.m_fAngle, 0, 1e-12) << mode;
    EXPECT_NEAR(proj.m_fOffsetX, 3, 1e-12) << mode;
    EXPECT_NEAR(proj.m_fOffsetY, -2, 1e-12) << mode;
    if (mode == 4) {
      EXPECT_NEAR(proj.m_fScale, 1, 1e-12);
    }
    double X = 0, Y = 0;
    proj.Transform(10, 10, X, Y);
    EXPECT_NEAR(X, 13, 1e-9);
    EXPECT_NEAR(Y, 8, 1e-9);
  }
}

TEST(ProjectionTest, RotationAndScaleFromTwoPairs) {
  CProjection proj;
  // Turned by 90° about the origin, doubled in mode 4.
  ASSERT_EQ(Fit(proj, 4, {{10, 0}, {10, 10}}, {{0, 20}, {-20, 20}}), 0);
  // The turn sends (x, y) to (-y, x). The sources lie 10 apart and the targets 20, hence the scale
  // 2, and (5, 5) lands on (-10, 10).
  EXPECT_NEAR(proj.m_fScale, 2, 1e-12);
  double X = 0, Y = 0;
  proj.Transform(5, 5, X, Y);
  EXPECT_NEAR(X, -10, 1e-9);
  EXPECT_NEAR(Y, 10, 1e-9);
  ASSERT_EQ(Fit(proj, 0, {{10, 0}, {10, 10}}, {{0, 10}, {-10, 10}}), 0);
  EXPECT_NEAR(proj.m_fAngle, kPi / 2, 1e-12);
}

TEST(ProjectionTest, CoincidingPointsAreRefusedInEveryMode) {
  for (const int mode : {0, 1, 2, 3, 4, 5, -3}) {
    CProjection proj;
    // The sources differ by only 5e-7 in y, which already counts as coinciding; the next line has
    // the sources apart and the targets equal.
    EXPECT_EQ(Fit(proj, mode, {{1, 1}, {1, 1 + 5e-7}}, {{0, 0}, {5, 5}}), 1) << mode;
    EXPECT_EQ(Fit(proj, mode, {{1, 1}, {9, 9}}, {{3, 3}, {3, 3}}), 1) << mode;
  }
}

TEST(ProjectionTest, PointsThatAreNotNumbersAreRefusedInEveryMode) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  for (const int mode : {0, 1, 2, 3, 4, 5, -1}) {
    for (const double bad : {nan, inf, -inf}) {
      CProjection proj;
      std::vector<TPoint2d> dst = Images(kRect);
      // One bad coordinate among four good pairs is enough for a refusal, whether it is in a
      // target or, below, in a source.
      dst[2].y = bad;
      EXPECT_EQ(Fit(proj, mode, kRect, dst), PROJECTION_SOLVER_FAILED) << mode;
      std::vector<TPoint2d> src = kRect;
      src[1].x = bad;
      EXPECT_EQ(Fit(proj, mode, src, Images(kRect)), PROJECTION_SOLVER_FAILED) << mode;
    }
  }
}

TEST(ProjectionTest, ProjectiveImageOfARectangle) {
  for (const int mode : {0, 4}) {
    CProjection proj;
    const std::vector<TPoint2d> dst = Images(kRect);
    ASSERT_EQ(Fit(proj, mode, kRect, dst), 0) << mode;
    EXPECT_TRUE(proj.m_bHomographyValid);
    for (std::size_t i = 0; i < kRect.size(); ++i) {
      double X = 0, Y = 0;
      proj.Transform(kRect[i].x, kRect[i].y, X, Y);
      EXPECT_NEAR(X, dst[i].x, 1e-9);
      EXPECT_NEAR(Y, dst[i].y, 1e-9);
    }
    // Other models, a bilinear one for instance, can also hit all four corners, so only a point
    // between them shows that the fit is projective.
    double X = 0, Y = 0;  // an inner point follows the same map
    proj.Transform(30, 50, X, Y);
    EXPECT_NEAR(X, Project({30, 50}).x, 1e-9);
    EXPECT_NEAR(Y, Project({30, 50}).y, 1e-9);
  }
}

TEST(ProjectionTest, ThreeSourcesOnALineAreDegenerate) {
  // The first three sources lie on y = x while their targets do not lie on a line, so the refusal
  // comes from the sources alone.
  const std::vector<TPoint2d> src = {{0, 0}, {10, 10}, {20, 20}, {0, 30}};
  const std::vector<TPoint2d> dst = {{1, 0}, {12, 9}, {19, 23}, {0, 33}};
  for (const int mode : {0, 1, 2, 3, 4, -1}) {
    CProjection proj;
    EXPECT_EQ(Fit(proj, mode, src, dst), 3) << mode;
  }
  CProjection proj;
  EXPECT_EQ(Fit(proj, 0, dst, src), 3);  // the targets on a line
}

TEST(ProjectionTest, NegativeModeSolvesInMultiPrecision) {
  CProjection proj;
  const std::vector<TPoint2d> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<TPoint2d> shifted = {{1, 2}, {2, 2}, {2, 3}, {1, 3}};
  ASSERT_EQ(Fit(proj, -1, square, shifted, 1e-9), 0);
  // Read as X = 1x + 0y + 1 and Y = 0x + 1y + 2, with the last two, the denominator's factors, 0
  // for a pure shift.
  const double want[8] = {1, 0, 1, 0, 1, 2, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(proj.m_fH[i], want[i], 1e-15) << i;
  EXPECT_EQ(proj.m_nImproved, 1);
  EXPECT_LT(proj.m_fBestError, 1e-100);
  // A tolerance of 0 accepts nothing: the error sum is not strictly below it.
  EXPECT_EQ(Fit(proj, -1, square, shifted, 0), 4);
  // The refused fit does not leave the 1 of the fit before it in place.
  EXPECT_EQ(proj.m_fH[0], 0.0);

  const std::vector<TPoint2d> dst = Images(kRect);
  ASSERT_EQ(Fit(proj, -2, kRect, dst, 4 * 0.001), 0);
  for (const TPoint2d& p : {TPoint2d{0, 0}, TPoint2d{120, 80}, TPoint2d{33, 47}}) {
    double xd = 0, yd = 0, xm = 0, ym = 0;
    // Both values of the last argument must give the same point to 1e-12, closer than the 1e-9
    // asked against the exact map.
    proj.Transform(p.x, p.y, xd, yd, true);
    proj.Transform(p.x, p.y, xm, ym, false);
    EXPECT_NEAR(xd, Project(p).x, 1e-9);
    EXPECT_NEAR(yd, Project(p).y, 1e-9);
    EXPECT_NEAR(xd, xm, 1e-12);
    EXPECT_NEAR(yd, ym, 1e-12);
  }
}

TEST(ProjectionTest, FourPairModels) {
  // An affine image: bilinear, least-squares affine and quadrilateral all reproduce it.
  auto affine = [](const TPoint2d& p) { return TPoint2d{1.01 * p.x - 0.02 * p.y + 5, 0.03 * p.x + 0.99 * p.y - 1}; };
  std::vector<TPoint2d> dst;
  for (const TPoint2d& p : kRect) dst.push_back(affine(p));
  for (const int mode : {1, 2, 3}) {
    CProjection proj;
    ASSERT_EQ(Fit(proj, mode, kRect, dst), 0) << mode;
    for (const TPoint2d& p : {TPoint2d{0, 0}, TPoint2d{120, 80}, TPoint2d{60, 20}}) {
      double X = 0, Y = 0;
      proj.Transform(p.x, p.y, X, Y);
      EXPECT_NEAR(X, affine(p).x, 1e-9) << mode;
      EXPECT_NEAR(Y, affine(p).y, 1e-9) << mode;
    }
  }
  // A square turned by 45° has no lower-left corner in the quadrilateral sense.
  CProjection proj;
  // The lowest point (0, -10) and the leftmost point (-10, 0) are different vertices, so none is
  // both.
  const std::vector<TPoint2d> diamond = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
  EXPECT_EQ(Fit(proj, 2, diamond, diamond), 4);
}

TEST(ProjectionTest, ThreePairsFitTheExactAffineInEveryMode) {
  const std::vector<TPoint2d> src = {{0, 0}, {100, 0}, {0, 50}};
  const std::vector<TPoint2d> dst = {{2, 3}, {101, 5}, {1, 53}};
  for (const int mode : {0, 1, 2, 3, 4, -1}) {
    CProjection proj;
    // Three pairs give six equations for six coefficients, so the fit is exact: here X = 0.99x -
    // 0.02y + 2 and Y = 0.02x + y + 3.
    ASSERT_EQ(Fit(proj, mode, src, dst), 0) << mode;
    ASSERT_EQ(proj.m_aAffine.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
      double X = 0, Y = 0;
      proj.Transform(src[i].x, src[i].y, X, Y);
      EXPECT_NEAR(X, dst[i].x, 1e-9);
      EXPECT_NEAR(Y, dst[i].y, 1e-9);
    }
  }
}

TEST(ProjectionTest, SixPairsReduceToTheCornerPairs) {
  // Two inner pairs carry wild targets; they play no part in the fit.
  std::vector<TPoint2d> src = {{50, 40}, {0, 0}, {0, 80}, {70, 30}, {120, 80}, {120, 0}};
  std::vector<TPoint2d> dst = Images(src);
  dst[0] = {999, 999};
  dst[3] = {-999, 5};
  CProjection proj;
  ASSERT_EQ(Fit(proj, 0, src, dst), 0);
  EXPECT_EQ(proj.m_nDPN, 4);
  // A tolerance of 0 asks for the exact corner: entry 0 is now (0, 0) and no longer the inner
  // point (50, 40).
  EXPECT_NEAR(proj.m_aSrc[0].x, 0, 0);
  EXPECT_NEAR(proj.m_aSrc[2].x, 120, 0);
  double X = 0, Y = 0;
  proj.Transform(50, 40, X, Y);
  // The corner pairs put this point at X = 60 / 1.13, about 53.1, far from its own wild target of
  // 999.
  EXPECT_NEAR(X, Project({50, 40}).x, 1e-9);
}

TEST(ProjectionTest, NearZeroCoordinatesBecomeZeroAndFewPairsFail) {
  CProjection proj;
  // The result is not looked at; the test reads the stored sources, where 0.00005 and -0.00009
  // have become 0 and 10 is untouched.
  Fit(proj, 0, {{0.00005, 3}, {10, -0.00009}}, {{0, 0}, {1, 1}});
  EXPECT_EQ(proj.m_aSrc[0].x, 0.0);
  EXPECT_EQ(proj.m_aSrc[1].y, 0.0);
  EXPECT_EQ(proj.m_aSrc[1].x, 10.0);
  const TPoint2d one{1, 1};
  EXPECT_EQ(proj.Prepare(1, &one, &one, 1), 4);
  EXPECT_EQ(proj.Prepare(0, nullptr, nullptr, 1), 4);
}

TEST(ProjectionTest, ModeFiveTakesTheAngleFromTheSecondPairOfMarks) {
  CProjection proj;
  // Pairs 1-2 a pure shift; pairs 3-4 turned by 90°: the angle comes from 3-4, the
  // shift stays from 1-2.
  const std::vector<TPoint2d> src = {{0, 0}, {10, 0}, {0, 0}, {10, 0}};
  const std::vector<TPoint2d> dst = {{5, 5}, {15, 5}, {0, 0}, {0, 10}};
  ASSERT_EQ(Fit(proj, 5, src, dst), 0);
  EXPECT_NEAR(proj.m_fAngle, kPi / 2, 1e-12);
  // Mark 1 sits at the origin, where a turn does not move it, so the offset is simply its target
  // (5, 5).
  EXPECT_NEAR(proj.m_fOffsetX, 5, 1e-12);
  EXPECT_NEAR(proj.m_fOffsetY, 5, 1e-12);
}

TEST(ProjectionTest, LogsTheFit) {
  CLogCapture log;
  CProjection proj;
  Fit(proj, 0, {{0, 0}, {10, 0}}, {{1, 1}, {11, 1}});
  EXPECT_TRUE(log.Contains("Prepare:m_nDPN =2,m_nCalLocatorMode=0"));
  // The log text is matched to the letter, so a change of its wording or number format has to be
  // made here as well.
  EXPECT_TRUE(log.Contains("Groud =0,m_fAngle=0.000000,m_fOffsetX=1.000000,m_fOffsetY=1.000000"));
}

}  // namespace
