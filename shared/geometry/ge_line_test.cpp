/*
 * Checks the segment, point and box geometry by comparing results with hand-computed values,
 * mostly on unit-sized shapes along the axes. Return codes are compared as plain numbers, so
 * renumbering one in the kernel fails here. Exact comparison is used where the result must carry
 * no rounding, and near comparison where trigonometry or division may disturb the last bits.
 */
#include "shared/geometry/ge_line.h"

#include <gtest/gtest.h>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"

namespace {

// The kernel keeps tolerances and cached sines in a shared context, so it is reset before each
// test; otherwise results could depend on test order.
class LineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(LineTest, CollinearSegmentsMeetOnlyAtASharedEnd) {
  // b starts where a ends, while gap lies on the same line but starts 0.5 further on.
  CGeLine a(0, 0, 1, 0), b(1, 0, 2, 0), gap(1.5, 0, 2, 0);
  for (int mode = 0; mode < 4; ++mode) {
    CGePoint out;
    EXPECT_TRUE(a.Intersect(b, out, mode));
    EXPECT_EQ(out, CGePoint(1, 0));
    EXPECT_FALSE(a.Intersect(gap, out, mode)) << mode;
    EXPECT_FALSE(a.Intersect(a, out, mode)) << mode;
  }
}

TEST_F(LineTest, IntersectParameterToleranceAndPointFromOther) {
  // The crossing lies at t = -0.000009 on this segment: still accepted.
  CGeLine other(-0.000009, -1, -0.000009, 1);
  CGeLine self(0, 0, 1, 0);
  CGePoint out;
  ASSERT_TRUE(self.Intersect(other, out, 0));
  // Exact equality holds because the point is taken from the other segment, whose x is constant.
  EXPECT_EQ(out.x, -0.000009);
  EXPECT_EQ(out.y, 0.0);
  CGeLine far(-0.00002, -1, -0.00002, 1);
  EXPECT_FALSE(self.Intersect(far, out, 0));
  // Mode 2 frees only the other segment, so the limit on this one still rejects t = -0.00002.
  EXPECT_FALSE(self.Intersect(far, out, 2));
  EXPECT_TRUE(self.Intersect(far, out, 1));  // this segment unbounded
  // The other segment stops at y = -0.5, so the two meet at (5, 0) only when both are unbounded.
  EXPECT_TRUE(self.Intersect(CGeLine(5, -1, 5, -0.5), out, 3));
  EXPECT_EQ(out, CGePoint(5, 0));
}

TEST_F(LineTest, IntersectExJoinsConsecutiveSegments) {
  CGePoint out;
  CGeLine a(0, 0, 1, 0);
  EXPECT_EQ(a.IntersectEx(CGeLine(1, 0, 2, 0), out, 0, 1, 0, 1), 3);
  EXPECT_EQ(out, CGePoint(1, 0));
  // This segment shares the end (1, 0) but folds back over a, so it does not count as a joint.
  EXPECT_EQ(a.IntersectEx(CGeLine(1, 0, 0.5, 0), out, 0, 1, 0, 1), 0);
  EXPECT_EQ(a.IntersectEx(CGeLine(0, 1, 1, 1), out, 0, 1, 0, 1), 1);
  EXPECT_EQ(out, CGePoint(0, 0));
  EXPECT_EQ(a.IntersectEx(CGeLine(0.5, -1, 0.5, 1), out, 0, 1, 0, 1), 3);
  EXPECT_EQ(a.IntersectEx(CGeLine(3, -1, 3, 1), out, 0, 1, 0, 1), 4);
  EXPECT_EQ(out, CGePoint(3, 0));
}

TEST_F(LineTest, ClassifyPointTable) {
  CGeLine s(0, 0, 2, 0);
  struct Case {
    CGePoint p;
    int code;
  } cases[] = {{{1, 1}, 0}, {{1, -1}, 1}, {{-1, 0}, 2}, {{3, 0}, 3},
               {{1, 0}, 4}, {{0, 0}, 5}, {{2, 0}, 6}, {{2, 5e-8}, 6}};
  for (const Case& c : cases) EXPECT_EQ(s.ClassifyPoint(c.p, 0), c.code) << c.p.x << "," << c.p.y;
}

// Codes 2 and 3 are swapped against ClassifyPoint: here 2 is beyond the end and 3 behind the base.
TEST_F(LineTest, ClassifyAgainstEdgeUsesItsOwnNumbering) {
  CGePoint o(0, 0), e(2, 0);
  EXPECT_EQ(CGePoint(1, 1).ClassifyAgainstEdge(o, e), 0);
  EXPECT_EQ(CGePoint(1, -1).ClassifyAgainstEdge(o, e), 1);
  EXPECT_EQ(CGePoint(3, 0).ClassifyAgainstEdge(o, e), 2);
  EXPECT_EQ(CGePoint(-1, 0).ClassifyAgainstEdge(o, e), 3);
  EXPECT_EQ(CGePoint(2, 0).ClassifyAgainstEdge(o, e), 6);
  EXPECT_EQ(CGePoint(1, 0).ClassifyAgainstEdge(o, e), 4);
  EXPECT_EQ(CGePoint(0, 0).ClassifyAgainstEdge(o, o), 5);
}

TEST_F(LineTest, ProjectionCodes) {
  CGeLine s(0, 0, 2, 0);
  CGePoint foot;
  EXPECT_EQ(CGePoint(1, 5).ProjectOnLine(s, &foot), 4);
  EXPECT_NEAR(foot.x, 1, 1e-9);
  EXPECT_NEAR(foot.y, 0, 1e-9);
  EXPECT_EQ(CGePoint(-1, 5).ProjectOnLine(s), 2);
  EXPECT_EQ(CGePoint(3, 5).ProjectOnLine(s), 3);
  EXPECT_EQ(CGePoint(1, 1).ProjectOnLine(CGeLine(1, 1, 1, 1), &foot), 4);
  EXPECT_EQ(foot, CGePoint(0, 0));
}

TEST_F(LineTest, DistancesAndSides) {
  CGeLine s(0, 0, 1, 0);
  EXPECT_DOUBLE_EQ(s.SignedDistance({0.5, -1}), 1.0);
  EXPECT_DOUBLE_EQ(s.SignedDistance({0.5, 1}), -1.0);
  // A segment without direction falls back to the plain distance from its start, here 3-4-5.
  EXPECT_DOUBLE_EQ(CGeLine(0, 0, 0, 0).SignedDistance({3, 4}), 5.0);
  CGePoint n;
  double along = -1;
  EXPECT_DOUBLE_EQ(s.DistanceToPoint({2, 1}, &n, &along), std::sqrt(2.0));
  EXPECT_EQ(n, CGePoint(1, 0));
  EXPECT_EQ(along, 1.0);
  EXPECT_DOUBLE_EQ(s.DistanceToPoint({0.25, 3}, &n, &along), 3.0);
  EXPECT_DOUBLE_EQ(along, 0.25);
}

TEST_F(LineTest, DivideAndLength) {
  CGePoint pts[6];
  CGeLine s(0, 0, 4, 0);
  EXPECT_EQ(s.Divide(1, pts), 0u);
  EXPECT_EQ(s.Divide(1001, pts), 0u);
  ASSERT_EQ(s.Divide(4, pts), 5u);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(pts[i], CGePoint(i, 0));

  CGeLine t(0, 0, 10, 0);
  // A negative length keeps the end and moves the start, 10 - 3 = 7; a length of 0 changes
  // nothing.
  t.SetLength(-3);
  EXPECT_NEAR(t.x1, 7, 1e-12);
  EXPECT_EQ(t.x2, 10);
  t.SetLength(0);
  EXPECT_NEAR(t.x1, 7, 1e-12);
}

TEST_F(LineTest, EditsKeepTheirContracts) {
  CGeLine s(0, 0, 2, 0);
  s.Rotate90CCW();
  EXPECT_EQ(s, CGeLine(1, -1, 1, 1));
  s.Rotate90CW();
  EXPECT_EQ(s, CGeLine(0, 0, 2, 0));
  s.OffsetRight(1);
  EXPECT_NEAR(s.y1, -1, 1e-12);
  EXPECT_NEAR(s.y2, -1, 1e-12);
  CGeLine x(5, 0, 1, 0);
  // The x span is 4. Taking off 1 + 1 leaves exactly the minimum 2 and is refused; 1 + 0.5 leaves
  // 2.5. The first amount applies to the end with the smaller x, here the segment's end.
  EXPECT_FALSE(x.ShortenAlongX(1, 1, 2));
  EXPECT_TRUE(x.ShortenAlongX(1, 0.5, 2));
  EXPECT_EQ(x, CGeLine(4.5, 0, 2, 0));
  CGePoint pts[3] = {{9, 9}, {1, 1}, {1, 1}};
  std::size_t idx = 99;
  CGeLine n(0, 0, 0, 0);
  n.SetEndToNearest(pts, 3, &idx);
  // The two nearest points tie and the first one wins.
  EXPECT_EQ(idx, 1u);
  EXPECT_EQ(n.FindSharedEnd(CGeLine(1, 1, 0, 0), 1), 2);
  EXPECT_EQ(CGeLine(0, 0, 1, 1).FindSharedEnd(CGeLine(1, 1, 3, 0), 0), 3);
}

TEST_F(LineTest, CrossesProperlyExcludesEnds) {
  EXPECT_TRUE(CGeLine(0, 0, 2, 2).CrossesProperly(CGeLine(0, 2, 2, 0)));
  EXPECT_FALSE(CGeLine(0, 0, 2, 2).CrossesProperly(CGeLine(2, 2, 3, 0)));
}

// A slanted segment wholly inside gives false while a horizontal one gives true, so HitSegment
// cannot serve as a containment test. Touching the border counts as a hit.
TEST_F(LineTest, BoxHitTable) {
  GxExtents box{0, 0, 10, 10};
  struct Case {
    CGeLine seg;
    bool hit;
  } cases[] = {{{2, 2, 3, 4}, false}, {{2, 2, 3, 2}, true}, {{-5, 5, 15, 6}, true}, {{-5, 5, -1, 6}, false},
               {{5, -5, 5, 0}, true}, {{-1, -1, 11, 11}, true}};
  for (const Case& c : cases) EXPECT_EQ(box.HitSegment(c.seg), c.hit);
}

TEST_F(LineTest, ExtentsEditing) {
  GxExtents b{0, 0, 4, 0};
  EXPECT_EQ(b.GetAspect(), 1e9);
  GxExtents c{1, 1, 3, 5};
  GxExtents before = c;
  c.ScaleAboutCenter(0);
  EXPECT_EQ(c, before);
  c.ScaleAboutCenter(2);
  EXPECT_EQ(c, (GxExtents{0, -1, 4, 7}));
  EXPECT_FALSE(c.SetXMax(-3));
  // With true the box is shifted and keeps its width of 4, giving xMax = 14.
  EXPECT_TRUE(c.SetXMin(10, true));
  EXPECT_EQ(c.xMax, 14);
  EXPECT_FALSE(c.SetYMin(8, false));
  EXPECT_FALSE(c.SetWidth(0, true));
  EXPECT_TRUE(c.SetWidth(2, true));
  EXPECT_EQ(c, (GxExtents{11, -1, 13, 7}));
  GxExtents inner{11.5, 0, 12, 1};
  EXPECT_TRUE(c.ContainsStrictly(inner));
  EXPECT_FALSE(c.ContainsStrictly(GxExtents{11, 0, 12, 1}));
  // The margin is inclusive: 10 is exactly 1 left of xMin = 11.
  EXPECT_TRUE(c.IsOutsideWithMargin({10, 0}, 1));
  EXPECT_FALSE(c.IsOutsideWithMargin({10.5, 0}, 1));
  CGePoint g[8];
  GxExtents{0, 0, 2, 4}.GetGripPoints(g);
  EXPECT_EQ(g[1], CGePoint(0, 2));
  EXPECT_EQ(g[7], CGePoint(1, 0));
  GxExtents rev{3, 4, 1, 2};
  rev.Normalize();
  EXPECT_EQ(rev, (GxExtents{1, 2, 3, 4}));
}

}  // namespace
