/*
 * Checks the paint buffer operations on small figures whose results can be worked out by hand. The
 * fixture supplies a roomy buffer and a square helper, and tests about capacity build their own
 * small buffers. Results are read from the run counts and flags, or from the polylines the runs
 * are turned into.
 */
#include "engine/kernel/paint_ops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/geometry/item_point_list.h"

namespace {

class PaintOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
  // The corners run counterclockwise from the lower left, so squares added with this helper share
  // one winding direction.
  void AddSquare(double x0, double y0, double size, std::uint8_t flags = kRunClosed) {
    const CGePoint sq[4] = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    buf.AddRun(sq, 4, flags);
  }
  // Room for 1000 points and 100 runs, in that order.
  GxPaintBuf buf{1000, 100};
};

TEST_F(PaintOpsTest, OnePointRunIsSteppedOverByAreaAndLength) {
  PaintAddPoint(buf, {50, 50});
  AddSquare(0, 0, 2);
  EXPECT_DOUBLE_EQ(PaintGetArea(buf), 4.0);
  EXPECT_DOUBLE_EQ(PaintGetLength(buf), 8.0);
  AddSquare(0, 0, 1, 0);  // open: no closing segment
  // The open square adds three sides of length 1 to the 8 of the closed one.
  EXPECT_DOUBLE_EQ(PaintGetLength(buf), 11.0);
}

TEST_F(PaintOpsTest, RingContainmentDependsOnAllRunParity) {
  AddSquare(0, 0, 10);
  // The hole is wound like the outer square, which does not matter here because containment counts
  // crossings and ignores direction.
  AddSquare(4, 4, 2);  // hole
  EXPECT_EQ(PaintContainsPoint(buf, {5, 5}, true, true), 0);
  EXPECT_EQ(PaintContainsPoint(buf, {5, 5}, false, true), 1);
  EXPECT_EQ(PaintContainsPoint(buf, {2, 2}, true, true), 1);
  // The left edge is vertical, so this point is caught by the crossing test; the next one needs
  // the separate test for horizontal edges.
  EXPECT_EQ(PaintContainsPoint(buf, {0, 5}, true, true), 2);
  EXPECT_EQ(PaintContainsPoint(buf, {5, 0}, true, true), 2);  // on a horizontal edge
  EXPECT_EQ(PaintContainsPoint(buf, {20, 5}, true, true), 0);
}

TEST_F(PaintOpsTest, OffsetCornerMiterIsCapped) {
  const CGePoint v{0, 0};
  CGePoint l, r;
  // Straight run: perpendicular offsets of the half width.
  const CGePoint p{-1, 0}, n{1, 0};
  OffsetCornerPoints(&p, v, &n, 1.0, l, r);
  EXPECT_NEAR(l.x, 0, 1e-12);
  EXPECT_NEAR(l.y, 1, 1e-12);
  EXPECT_NEAR(r.y, -1, 1e-12);
  // A 170 degree turn would need factor 11.5: capped at 10.
  const double a = 170 * M_PI / 180;
  const CGePoint back{std::cos(a), std::sin(a)};
  OffsetCornerPoints(&p, v, &back, 1.0, l, r);
  EXPECT_NEAR(std::hypot(l.x, l.y), 10.0, 1e-9);
  // 179.5 degrees (factor about 229): the incoming side's perpendicular.
  const double b = 179.5 * M_PI / 180;
  const CGePoint sharp{std::cos(b), std::sin(b)};
  // The incoming side runs along +x, so its left perpendicular at half width 1 is (0, 1).
  OffsetCornerPoints(&p, v, &sharp, 1.0, l, r);
  EXPECT_NEAR(l.x, 0, 1e-9);
  EXPECT_NEAR(l.y, 1, 1e-9);
}

TEST_F(PaintOpsTest, ConstWidthPolylineUnderTwoPixelsIsOnePlainRun) {
  const CGePoint pts[3] = {{0, 0}, {10, 0}, {10, 10}};
  PaintAddConstWidthPolyline(buf, pts, 3, true, 1.0, nullptr, 1.0);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].flags, kRunClosed);
  buf.Reset();
  // The same line with pixel size 0 skips the pixel test and gives two segments plus the closing
  // one, hence three runs.
  PaintAddConstWidthPolyline(buf, pts, 3, true, 1.0, nullptr, 0.0);
  ASSERT_EQ(buf.runCount, 3);
  EXPECT_EQ(buf.runs[0].flags, kRunSolidQuad);
}

TEST_F(PaintOpsTest, WideOutlineStopsAtTheRunCapacity) {
  GxPaintBuf small(1000, 2);
  const CGePoint pts[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  // Four points need three quadrilaterals, but the buffer has room for two runs, so the third is
  // dropped.
  PaintAddConstWidthPolyline(small, pts, 4, false, 1.0, nullptr, 0.0);
  EXPECT_EQ(small.runCount, 2);
}

TEST_F(PaintOpsTest, VarWidthWithoutWidthIsAPlainSegment) {
  const CGePoint pts[3] = {{0, 0}, {10, 0}, {20, 0}};
  // The first segment goes from out 0 to in 0 and is a plain line. The second goes from out 2 to
  // in 2 and becomes a quadrilateral. The last out value is unused on an open line.
  const GxWidthPair w[3] = {{0, 0}, {0, 2}, {2, 0}};
  PaintAddVarWidthPolyline(buf, pts, 3, false, w, nullptr, 0.0);
  ASSERT_EQ(buf.runCount, 2);
  EXPECT_EQ(buf.runs[0].count, 2);
  EXPECT_EQ(buf.runs[1].count, 4);
  EXPECT_EQ(buf.runs[1].flags, kRunSolidQuad);
}

TEST_F(PaintOpsTest, PointListIsCutAtThePointCapacity) {
  GxPaintBuf small(3, 10);
  CItemPointList pts;
  for (int i = 0; i < 5; ++i) pts.Add({static_cast<double>(i), 0});
  PaintAddPointList(small, pts, 0);
  ASSERT_EQ(small.runCount, 1);
  EXPECT_EQ(small.runs[0].count, 3);
}

TEST_F(PaintOpsTest, PlineListFlagsMarkOneFilledArea) {
  CItemPlineList list;
  for (int i = 0; i < 3; ++i) list.AddSegment(CGePoint(i, 0), CGePoint(i, 1));
  // Bit 4 alone is passed in; the closed bit in the expected 17 is added by the function.
  PaintAddPlineList(buf, list, 16);
  ASSERT_EQ(buf.runCount, 3);
  EXPECT_EQ(buf.runs[0].flags, 17 | kRunFirst);
  EXPECT_EQ(buf.runs[1].flags, 17);
  EXPECT_EQ(buf.runs[2].flags, 17 | kRunLast);
}

TEST_F(PaintOpsTest, ReverseAndRunsToPolylines) {
  AddSquare(0, 0, 1, kRunClosed | kRunExportClass);
  buf.AddSegment({5, 5}, {6, 6});
  PaintReverse(buf);
  CGePoint first;
  ASSERT_TRUE(PaintGetFirstPoint(buf, first));
  // The segment was added last, so after the reversal its end point leads the buffer and the
  // square follows as the second run.
  EXPECT_EQ(first, CGePoint(6, 6));
  CItemPlineList out;
  PaintToPlineList({buf.points.data(), buf.runs.data(), buf.runCount}, out);
  ASSERT_NE(out.First(), nullptr);
  EXPECT_EQ(out.First()->Count(), 2u);
  EXPECT_EQ(out.First()->userValue, 0u);
  EXPECT_TRUE(out.First()->NextPline()->IsClosed());
  EXPECT_EQ(out.First()->NextPline()->userValue, 1u);
}

TEST_F(PaintOpsTest, AddBufferOnlyWhenEverythingFits) {
  GxPaintBuf other;
  AddSquare(0, 0, 1);
  other.AddSegment({0, 0}, {1, 1});
  EXPECT_TRUE(PaintAddBuffer(buf, other));
  EXPECT_EQ(buf.runCount, 2);
  GxPaintBuf tiny(5, 10);
  tiny.AddSegment({0, 0}, {1, 1});
  // The 2 points present and the 6 offered exceed the capacity of 5, and the refused call must
  // leave the single run in place.
  EXPECT_FALSE(PaintAddBuffer(tiny, buf));
  EXPECT_EQ(tiny.runCount, 1);
}

}  // namespace
