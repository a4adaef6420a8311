/*
 * Checks the segment walk on a square of side 4, open unless a test closes it. The cases cover the
 * order of the points, the dropping of repeats, unbounded ends and the two places results can go.
 * Each test starts from a reset geometry context, because the shared buffer outlives a single
 * call.
 */
#include "shared/geometry/seg_list_intersect.h"

#include <gtest/gtest.h>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"

namespace {

class SegListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGeContext();
    for (CGePoint p : {CGePoint{0, 0}, CGePoint{4, 0}, CGePoint{4, 4}, CGePoint{0, 4}}) square.AddVertex(p);
  }
  CGePolyline square;
};

TEST_F(SegListTest, ClosingSegmentIsWalkedLast) {
  square.SetClosed(true);
  // The line y = 2 meets the right side at (4, 2) first; the left side x = 0 exists only as the
  // closing segment, so opening the square loses (0, 2).
  EXPECT_EQ(IntersectSegList(CGeLine(-1, 2, 5, 2), square, false, false), 2u);
  const GxInterBuffer& buf = GeInterBuffer();
  EXPECT_EQ(buf.count, 2u);
  EXPECT_EQ(buf.points[0], CGePoint(4, 2));
  EXPECT_EQ(buf.points[1], CGePoint(0, 2));
  square.SetClosed(false);
  EXPECT_EQ(IntersectSegList(CGeLine(-1, 2, 5, 2), square, false, false), 1u);
}

TEST_F(SegListTest, RepeatedPointAtASharedVertexIsDroppedOnce) {
  // Through the vertex (4, 0): both neighbouring segments report it.
  EXPECT_EQ(IntersectSegList(CGeLine(2, -2, 6, 2), square, false, false), 1u);
  EXPECT_EQ(GeInterBuffer().points[0], CGePoint(4, 0));
}

TEST_F(SegListTest, UnboundedSegmentAndListEnds) {
  CGeLine shortSeg(1, 5, 1, 6);
  EXPECT_EQ(IntersectSegList(shortSeg, square, false, false), 0u);
  // As an infinite line, x = 1 crosses the bottom side and the top side.
  EXPECT_EQ(IntersectSegList(shortSeg, square, true, false), 2u);
  // The open list's last segment (4,4)→(0,4) extended beyond x = 0 meets x = -3.
  CGeLine left(-3, 3, -3, 5);
  EXPECT_EQ(IntersectSegList(left, square, false, false), 0u);
  EXPECT_EQ(IntersectSegList(left, square, false, true), 1u);
  EXPECT_EQ(GeInterBuffer().points[0].x, -3);
  EXPECT_NEAR(GeInterBuffer().points[0].y, 4, 1e-12);
}

TEST_F(SegListTest, OutputArrayRespectsItsCapacity) {
  square.SetClosed(true);
  CGePoint out[1];
  // An arbitrary count that would change if the call wrote to the buffer.
  GeInterBuffer().count = 7;
  EXPECT_EQ(IntersectSegList(CGeLine(-1, 2, 5, 2), square, false, false, out, 1), 1u);
  EXPECT_EQ(out[0], CGePoint(4, 2));
  EXPECT_EQ(GeInterBuffer().count, 7u);  // the buffer is not touched
  CGePolyline single;
  single.AddVertex({0, 0});
  // One vertex makes no segment, yet the buffer's count must still drop from 7 to 0.
  EXPECT_EQ(IntersectSegList(CGeLine(-1, 0, 1, 0), single, true, true), 0u);
  EXPECT_EQ(GeInterBuffer().count, 0u);
}

}  // namespace
