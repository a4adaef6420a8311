#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/hatch.h"

namespace {

Handle(DVDrill) HatchDrillOf(const DVVertexList& list) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = list;
  return d;
}

TEST(HatchTest, SquareHorizontalNineAlternatingLines) {
  Handle(DVDrill) d = HatchDrillOf(Square(0, 0, 10));
  DVDrillList out;
  EXPECT_EQ(HatchDrill(out, *d, 1, 0), 1);
  ASSERT_EQ(out.Length(), 9);
  for (int i = 1; i <= 9; ++i) {
    const DVVertexList& seg = out.Value(i)->m_seqVertex;
    ASSERT_EQ(seg.Length(), 2);
    EXPECT_NEAR(seg.Point(1).y, 10 - i, 1e-9);
    const bool leftToRight = i % 2 == 1;
    EXPECT_NEAR(seg.Point(1).x, leftToRight ? 0 : 10, 1e-9) << i;
    EXPECT_NEAR(seg.Point(2).x, leftToRight ? 10 : 0, 1e-9) << i;
  }
}

TEST(HatchTest, NoLinesForBadSpacingOrAngle) {
  Handle(DVDrill) d = HatchDrillOf(Square(0, 0, 10));
  DVDrillList out;
  EXPECT_EQ(HatchDrill(out, *d, 0, 0), 1);
  EXPECT_EQ(HatchDrill(out, *d, -1, 0), 1);
  EXPECT_EQ(HatchDrill(out, *d, 1, -0.5), 1);
  EXPECT_EQ(HatchDrill(out, *d, 1, 4), 1);
  EXPECT_EQ(out.Length(), 0);
}

TEST(HatchTest, VerticalDiamondStartsWithTheSecondLineBottomToTop) {
  Handle(DVDrill) d = HatchDrillOf(MakeList({{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}}));
  DVDrillList out;
  HatchDrill(out, *d, 1, kPi / 2);
  ASSERT_EQ(out.Length(), 9);
  const DVVertexList& first = out.Value(1)->m_seqVertex;
  EXPECT_NEAR(first.Point(1).x, 1, 1e-9);
  EXPECT_LT(first.Point(1).y, first.Point(2).y);
}

TEST(HatchTest, CircleGivesOneSegmentPerLine) {
  Handle(DVDrill) d = HatchDrillOf(MakeList({{-5, 0}, {-5, 0, SENSE_CW, 0, 0}}));
  DVDrillList out;
  HatchDrill(out, *d, 1, 0);
  EXPECT_EQ(out.Length(), 9);
}

TEST(HatchTest, UShapeSkipsTheGapBetweenTheArms) {
  Handle(DVDrill) d =
      HatchDrillOf(MakeList({{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}, {0, 0}}));
  DVDrillList out;
  HatchDrill(out, *d, 1, 0);
  // Lines at y = 9 .. 4 meet both arms (two segments each), y = 3 runs along the
  // bottom of the gap, y = 2 and 1 go across.
  int segments = 0;
  for (const Handle(DVDrill)& s : out) {
    const TPoint2d a = s->m_seqVertex.Point(1);
    const TPoint2d b = s->m_seqVertex.Point(2);
    const double mid = (a.x + b.x) / 2;
    if (a.y > 3.5) {
      EXPECT_TRUE(mid < 3 || mid > 7) << a.y;
    }
    ++segments;
  }
  EXPECT_GE(segments, 14);
}

TEST(HatchTest, ThreePointsOutsideSpanAreNotJoined) {
  // A notch whose tip touches the hatch line from above: the line meets the contour at
  // the left side, the notch tip and the right side; every piece lies inside.
  Handle(DVDrill) d = HatchDrillOf(MakeList({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 5}, {4, 10}, {0, 10}, {0, 0}}));
  DVDrillList out;
  HatchDrill(out, *d, 5, 0);  // one line, at y = 5
  ASSERT_EQ(out.Length(), 1);
  EXPECT_NEAR(out.Value(1)->m_seqVertex.Point(1).x, 0, 1e-9);
  EXPECT_NEAR(out.Value(1)->m_seqVertex.Point(2).x, 10, 1e-9);

  // A triangle spike that touches the line from below beside the contour: the touching
  // point lies outside the span between the other two, so nothing joins across.
  Handle(DVDrill) e = HatchDrillOf(MakeList({{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}));
  DVVertexList points;
  points.Append(DVPolyVertex(TPoint2d{0, 5}));
  points.Append(DVPolyVertex(TPoint2d{4, 5}));
  points.Append(DVPolyVertex(TPoint2d{8, 5}));
  DVDrillList segs;
  BuildHatchSegments(points, *e, segs);
  ASSERT_EQ(segs.Length(), 1);
  EXPECT_NEAR(segs.Value(1)->m_seqVertex.Point(2).x, 4, 1e-9);
}

TEST(HatchTest, OpenOutlineIsClosedFirst) {
  Handle(DVDrill) d = HatchDrillOf(MakeList({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.5}}));
  DVDrillList out;
  HatchDrill(out, *d, 1, 0);
  EXPECT_TRUE(IsListClosed(d->m_seqVertex));
  EXPECT_EQ(out.Length(), 9);
}

}  // namespace
