/*
 * Checks the circle, construction line and ellipse value types against results worked out by hand.
 * Two fixtures put the shared kernel context back before each test, so changed tolerances and the
 * shared sine/cosine cache don't carry over from one test to the next. The circle tests go from
 * point generation and construction through tangents and box crossings to transforms; the ellipse
 * tests cover sweep normalisation, lengths, radius rules, containment, mirroring and arc edits.
 * Many comparisons allow a small tolerance because trigonometry rounds.
 */
#include "shared/geometry/ge_circle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_ellipse.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/unit_circle.h"

using namespace ge;

namespace {

class CircleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(CircleTest, TablePointsCloseAndOddCountsRunTheOtherWay) {
  CGeCircle c{2, 1, 1};
  CGePoint pts[kMaxCurvePoints];
  ASSERT_EQ(c.GetPoints(pts, 64, 0, false), 65);
  EXPECT_EQ(pts[64], pts[0]);
  EXPECT_GT(pts[1].y, pts[0].y);  // table counts run counter-clockwise unless asked
  ASSERT_EQ(c.GetPoints(pts, 100, 0, false), 100);
  EXPECT_LT(pts[1].y, pts[0].y);  // the direct form negates the sine
  // 8 is itself a table count, so the closing point makes it 9.
  EXPECT_EQ(c.GetPoints(pts, 3, 0, false), 9);  // below 8 becomes 8
  EXPECT_EQ(c.GetPointsStep(0, false, 1, pts), 0);
  EXPECT_EQ(c.GetPointsStep(0, true, 4, pts), 4);
  EXPECT_NEAR(pts[1].y, -1, 1e-12);
}

TEST_F(CircleTest, Construction) {
  CGeCircle c;
  EXPECT_FALSE(c.SetBy2Points({1, 1}, {1, 1 + 5e-8}));
  EXPECT_TRUE(c.SetBy2Points({0, 0}, {4, 0}));
  // The two points are the ends of a diameter: 4 long, so radius 2 and centre (2, 0).
  EXPECT_EQ(c.radius, 2);
  EXPECT_EQ(c.cx, 2);
  EXPECT_FALSE(c.SetBy3Points({0, 0}, {1, 1}, {2, 2}));
  EXPECT_FALSE(c.SetBy3Points({0, 0}, {0, 0}, {2, 2}));
  ASSERT_TRUE(c.SetBy3Points({0, 0}, {1, 1}, {2, 0}));
  EXPECT_NEAR(c.cx, 1, 1e-12);
  EXPECT_NEAR(c.cy, 0, 1e-12);
  EXPECT_NEAR(c.radius, 1, 1e-12);
  EXPECT_FALSE(c.SetRadius(0));
  EXPECT_TRUE(c.SetRadiusFromArea(kPi * 9));
  EXPECT_NEAR(c.radius, 3, 1e-12);
  EXPECT_FALSE(c.SetRadiusFromPerimeter(-1));
  EXPECT_NEAR(c.radius, 3, 1e-12);
}

TEST_F(CircleTest, CommonTangents) {
  CGeCircle a{1, 0, 0}, b{1, 4, 0};
  CGePoint t[8];
  int n = -1;
  ASSERT_TRUE(a.GetCommonTangents(b, t, n));
  EXPECT_EQ(n, 8);
  // Equal radii put the first outer tangent on y = 1, touching at (0, 1) and (4, 1).
  EXPECT_NEAR(t[0].x, 0, 1e-12);
  EXPECT_NEAR(t[0].y, 1, 1e-12);
  EXPECT_NEAR(t[1].x, 4, 1e-12);
  // The small circle lies inside the big one (1 + 1 < 3), so no tangent exists and the count has
  // to go from 8 to 0.
  CGeCircle big{3, 0, 0}, small{1, 1, 0};
  EXPECT_FALSE(big.GetCommonTangents(small, t, n));
  EXPECT_EQ(n, 0);
}

TEST_F(CircleTest, TangentPointsAndBoxes) {
  CGeCircle c{1, 0, 0};
  CGePoint t1, t2;
  EXPECT_FALSE(c.GetTangentPoints({0.5, 0}, t1, t2));
  ASSERT_TRUE(c.GetTangentPoints({-2, 0}, t1, t2));
  // The tangent points have x = -r²/d = -1/2 and y = ±√3/2.
  EXPECT_NEAR(t1.x, -0.5, 1e-12);
  EXPECT_GT(t1.y, 0);  // left of the direction towards the centre
  // This box straddles the outline at (1, 0); the one around the centre lies wholly inside the
  // circle and doesn't touch the curve.
  GxExtents box{0.9, -0.1, 1.1, 0.1};
  EXPECT_TRUE(c.CrossesRect(box, false));
  EXPECT_TRUE(c.CrossesRect(box, true));
  EXPECT_FALSE(c.CrossesRect(GxExtents{-0.1, -0.1, 0.1, 0.1}, false));
  CGePolyline list;
  // 3 is clamped to 8, and the repeated closing point is left out because the closed flag stands
  // for it.
  EXPECT_EQ(c.ToPolyline(list, 3, 0, false), 8);
  EXPECT_EQ(list.Count(), 8u);
  EXPECT_TRUE(list.IsClosed());
}

TEST_F(CircleTest, XlineSegments) {
  CGeXline x{1, 1, kHalfPi, 0};
  CGePoint seg[2];
  x.GetSegment(2, seg);
  // Without the ray flag the length runs both ways from the base: y = 1 - 2 and 1 + 2.
  EXPECT_NEAR(seg[0].y, -1, 1e-12);
  EXPECT_NEAR(seg[1].y, 3, 1e-12);
  x.ray = 1;
  x.GetSegment(2, seg);
  EXPECT_EQ(seg[0], CGePoint(1, 1));
}

class EllipseTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(EllipseTest, SweepNormalisation) {
  CGeEllipse e;
  e.start = 1;
  // 5e-5 short of a full turn is within the 1e-4 margin, so it becomes sweep 0, the whole ellipse,
  // and the start is cleared with it.
  e.SetSweep(k2Pi - 5e-5);
  EXPECT_EQ(e.sweep, 0);
  EXPECT_EQ(e.start, 0);
  e.start = 1;
  e.SetSweep(5e-5);
  EXPECT_EQ(e.sweep, 0);
  EXPECT_EQ(e.start, 0);
  e.SetSweep(-3 * kPi);
  EXPECT_NEAR(e.sweep, -kPi, 1e-12);
}

TEST_F(EllipseTest, Lengths) {
  CGeEllipse e;
  ASSERT_TRUE(e.Set({0, 0}, 1, 1, 0, 0, 0));
  EXPECT_NEAR(e.GetLength(), k2Pi, 1e-12);
  ASSERT_TRUE(e.Set({0, 0}, 2, 1, 0, 0, 0));
  EXPECT_DOUBLE_EQ(e.GetLength(), kPi * (9 - std::sqrt(35.0)));
  EXPECT_NEAR(e.GetLength(), 9.6884, 1e-4);
  // A quarter arc of a circle-shaped ellipse measures its chords.
  ASSERT_TRUE(e.Set({0, 0}, 1, 1, 0, 0, kHalfPi));
  // Chords of half a degree fall about 5e-6 short of π/2 here, which the 1e-5 tolerance allows
  // for.
  EXPECT_NEAR(e.GetLength(), kHalfPi, 1e-5);
  EXPECT_EQ(e.GetArea(), 0.0);
}

TEST_F(EllipseTest, RatioAndRadiusOrder) {
  CGeEllipse e;
  e.Set({0, 0}, 4, 1, 0, 0, 0);
  // Ratio 0 means a circle, so b takes the value of a.
  EXPECT_TRUE(e.SetRatio(0));
  EXPECT_EQ(e.b, 4);
  e.radiusOrder = 1;
  EXPECT_FALSE(e.SetRatio(1.5));
  EXPECT_TRUE(e.SetRatio(0.25));
  EXPECT_EQ(e.b, 1);
  // With radiusOrder set, the radii are swapped here, while SetMinorRadius below clamps 5 to a =
  // 3.
  EXPECT_TRUE(e.SetRadii(1, 3));
  EXPECT_EQ(e.a, 3);
  EXPECT_EQ(e.b, 1);
  EXPECT_TRUE(e.SetMinorRadius(5));
  EXPECT_EQ(e.b, 3);
  EXPECT_FALSE(e.Set({0, 0}, 0, 1, 0, 0, 0));
}

TEST_F(EllipseTest, PointsAndPolylines) {
  CGeEllipse e;
  e.Set({1, 2}, 2, 1, kHalfPi, 0, 0);
  CGePoint p = e.GetPointAtAngle(0);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 4, 1e-12);
  CGePolyline list;
  EXPECT_EQ(e.ToPolyline(list, 64), 65);
  EXPECT_EQ(list.Count(), 65u);
  EXPECT_TRUE(list.IsClosed());
  e.Set({0, 0}, 2, 1, 0, 0, kHalfPi);
  e.ToPolyline(list, 64);
  EXPECT_FALSE(list.IsClosed());
  e.sector = 1;
  e.ToPolyline(list, 64);
  EXPECT_TRUE(list.IsClosed());
  EXPECT_EQ(list.Last()->Point(), CGePoint(0, 0));
  EXPECT_TRUE(e.IsDirectionInArc({1, 0.1}));
  EXPECT_FALSE(e.IsDirectionInArc({-1, 0.1}));
}

TEST_F(EllipseTest, ContainmentExcludesTheOutline) {
  CGeEllipse e;
  e.Set({0, 0}, 2, 1, 0, 0, 0);
  EXPECT_TRUE(e.ContainsPoint({0.5, 0.2}));
  EXPECT_FALSE(e.ContainsPoint({3, 0}));
  CGePoint pts[kMaxCurvePoints];
  e.GetPoints(pts, 64);
  // The midpoint between neighbouring points lies on the 64-step outline, slightly inside the true
  // curve, yet must not count as contained.
  CGePoint onOutline{(pts[3].x + pts[4].x) / 2, (pts[3].y + pts[4].y) / 2};
  EXPECT_FALSE(e.ContainsPoint(onOutline));
}

TEST_F(EllipseTest, MirrorReversesAnArc) {
  CGeEllipse e;
  e.Set({0, 0}, 2, 1, 0, 0.5, 1);
  CGePoint before = e.GetPointAtAngle(e.start);
  e.Mirror({0, 0}, {0, 1});
  CGePoint after = e.GetPointAtAngle(e.start);
  EXPECT_NEAR(after.x, -before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  EXPECT_EQ(e.sweep, -1);
}

TEST_F(EllipseTest, ArcEditsAndMeasures) {
  CGeEllipse e;
  ASSERT_TRUE(e.Set({0, 0}, 2, 2, 0, 0, kHalfPi));
  EXPECT_NEAR(e.GetArcLengthTo({0, 5}), 2 * kHalfPi, 1e-12);
  e.ExtendEnds(0.2);  // 0.1 rad at each end for a = b = 2
  EXPECT_NEAR(e.start, k2Pi - 0.1, 1e-12);
  EXPECT_NEAR(e.sweep, kHalfPi + 0.2, 1e-12);
  e.ExtendEnds(100);  // would exceed a turn: unchanged
  EXPECT_NEAR(e.sweep, kHalfPi + 0.2, 1e-12);
  EXPECT_TRUE(e.CrossesRect(GxExtents{1.9, -0.1, 2.1, 0.1}));
  EXPECT_FALSE(e.CrossesRect(GxExtents{-2.1, -0.1, -1.9, 0.1}));
  // The radius to the start at -0.1 rad passes near (1, -0.1), inside the box below.
  e.sector = 1;
  EXPECT_TRUE(e.CrossesRect(GxExtents{0.9, -0.25, 1.1, -0.05}));  // the closing radius
  CGeEllipse wedge;
  ASSERT_TRUE(wedge.Set({0, 0}, 2, 2, 0, 0.5, 0.5));
  GxExtents box;
  wedge.GetExtents(box);
  EXPECT_GT(box.xMin, 0.5);
  wedge.sector = 1;
  wedge.GetExtents(box);
  EXPECT_EQ(box.xMin, 0);  // the centre of a sector counts
  EXPECT_EQ(box.yMin, 0);
}

TEST_F(CircleTest, TransformsAndPointsFromAngles) {
  CGeCircle c{2, 1, 0};
  c.Scale({0, 0}, -3, 0.5);
  // The radius takes the smaller absolute factor, 2 · 0.5, while the centre moves by each axis's
  // own factor.
  EXPECT_EQ(c.radius, 1);
  EXPECT_EQ(c.cx, -3);
  c.Scale({0, 0}, 2, 0);  // a zero y factor does nothing
  EXPECT_EQ(c.radius, 1);
  c.Mirror({0, 0}, {0, 1});
  EXPECT_EQ(c.cx, 3);
  CGePoint p;
  double dir = 0;
  c.GetPointFromAngle(kHalfPi, 0, false, p, dir);
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  EXPECT_NEAR(dir, kPi, 1e-12);
  c.GetPointFromAngle(kHalfPi, 0, true, p, dir);
  EXPECT_NEAR(p.y, -1, 1e-12);
  EXPECT_NEAR(dir, -kPi, 1e-12);
  GxExtents box;
  CGeCircle{-1, 0, 0}.GetExtents(box);  // a negative radius still gives an ordered box
  EXPECT_EQ(box, (GxExtents{-1, -1, 1, 1}));
  EXPECT_TRUE(c.ContainsPoint({3.5, 0}));
  EXPECT_FALSE(c.ContainsPoint({4, 0}));
}

}  // namespace
