#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"

namespace {

Handle(DVDrill) DrillOf(const DVVertexList& list) {
  Handle(DVDrill) d = new DVDrill();
  for (const DVPolyVertex& v : list) d->m_seqVertex.Append(DVPolyVertex(v.pt, v.arc));
  return d;
}

int Offset(const Handle(DVDrill)& d, double dist, int direction) {
  return d->OffsetContour(dist, dist / 10, dist / 2, direction);
}

// Every vertex of the result lies on the square of the given half side about (5, 5).
void ExpectSquare(const DVVertexList& r, double half) {
  ASSERT_EQ(r.Length(), 5);
  EXPECT_TRUE(IsListClosed(r));
  for (const DVPolyVertex& v : r) {
    EXPECT_FALSE(v.IsArc());
    EXPECT_NEAR(std::fabs(v.pt.x - 5), half, 1e-9);
    EXPECT_NEAR(std::fabs(v.pt.y - 5), half, 1e-9);
  }
}

TEST(OffsetTest, SquareInwardBothDirectionsOfTravel) {
  for (bool cw : {false, true}) {
    Handle(DVDrill) d = DrillOf(Square(0, 0, 10, cw));
    EXPECT_EQ(Offset(d, 1, 1), OFFSET_DONE) << cw;
    ExpectSquare(d->m_seqVertex, 4);
  }
}

TEST(OffsetTest, SquareOutwardGetsQuarterArcsAtTheCorners) {
  for (bool cw : {false, true}) {
    Handle(DVDrill) d = DrillOf(Square(0, 0, 10, cw));
    EXPECT_EQ(Offset(d, 1, 0), OFFSET_DONE) << cw;
    const DVVertexList& r = d->m_seqVertex;
    ASSERT_TRUE(IsListClosed(r));
    int arcs = 0;
    for (int i = 2; i <= r.Length(); ++i) {
      const DVPolyVertex& v = r.Value(i);
      const TPoint2d& prev = r.Point(i - 1);
      if (v.IsArc()) {
        ++arcs;
        // A quarter arc of radius 1 about a corner of the square.
        const TPoint2d c = v.arc.Centre();
        EXPECT_TRUE((c.x == 0 || c.x == 10) && (c.y == 0 || c.y == 10));
        EXPECT_NEAR(Distance(prev, c), 1, 1e-9);
        EXPECT_NEAR(Distance(v.pt, c), 1, 1e-9);
        EXPECT_NEAR(Distance(prev, v.pt), std::sqrt(2.0), 1e-9);
        EXPECT_EQ(v.arc.nSense, cw ? SENSE_CW : SENSE_CCW);
      } else {
        EXPECT_NEAR(Distance(prev, v.pt), 10, 1e-9);
      }
    }
    EXPECT_EQ(arcs, 4);
    const TBoundRect box = d->GetOutsideRect(1);
    EXPECT_NEAR(box.fMinX, -1, 1e-9);
    EXPECT_NEAR(box.fMaxY, 11, 1e-9);
  }
}

TEST(OffsetTest, FullCircle) {
  Handle(DVDrill) d = DrillOf(MakeList({{5, 0}, {5, 0, SENSE_CCW, 0, 0}}));
  EXPECT_EQ(Offset(d, 2, 1), OFFSET_DONE);
  ASSERT_EQ(d->m_seqVertex.Length(), 2);
  EXPECT_NEAR(d->m_seqVertex.Point(1).y, 3, 1e-12);  // starts at the top
  EXPECT_NEAR(d->m_seqVertex.Point(2).y, 3, 1e-12);

  Handle(DVDrill) e = DrillOf(MakeList({{5, 0}, {5, 0, SENSE_CCW, 0, 0}}));
  e->m_nColor = 3;
  EXPECT_EQ(Offset(e, 5, 1), OFFSET_INVALID);
  EXPECT_EQ(e->m_nColor, 7);
  EXPECT_NEAR(e->m_seqVertex.Point(1).x, 5, 1e-12);  // unchanged

  Handle(DVDrill) f = DrillOf(MakeList({{5, 0}, {5, 0, SENSE_CCW, 0, 0}}));
  EXPECT_EQ(Offset(f, 2, 0), OFFSET_DONE);
  EXPECT_NEAR(f->m_seqVertex.Point(1).y, 7, 1e-12);
}

TEST(OffsetTest, NearlyClosedOutlineIsClosedFirst) {
  Handle(DVDrill) d = DrillOf(MakeList({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.01}}));
  EXPECT_EQ(Offset(d, 1, 1), OFFSET_DONE);
  ExpectSquare(d->m_seqVertex, 4);
  Handle(DVDrill) e = DrillOf(MakeList({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.03}}));
  EXPECT_EQ(Offset(e, 1, 1), OFFSET_NOT_CLOSED);
}

TEST(OffsetTest, RefusedShapes) {
  CLogCapture log;
  Handle(DVDrill) line = DrillOf(MakeList({{0, 0}, {10, 0}, {0, 0}}));
  EXPECT_EQ(Offset(line, 1, 1), OFFSET_TOO_SMALL);
  EXPECT_TRUE(log.Contains("Line Segment can't be offset!"));
  Handle(DVDrill) triangle = DrillOf(MakeList({{0, 0}, {1.5, 0}, {0.75, 10}, {0, 0}}));
  EXPECT_EQ(Offset(triangle, 2, 1), OFFSET_TOO_SMALL);
  EXPECT_EQ(triangle->m_nColor, 7);
  for (double bad : {0.0, -1.0, std::nan("")}) {
    Handle(DVDrill) square = DrillOf(Square(0, 0, 10));
    EXPECT_EQ(square->OffsetContour(bad, 0.1, 0.5, 1), OFFSET_INVALID) << bad;
    ExpectSquare(square->m_seqVertex, 5);
  }
  Handle(DVDrill) empty = DrillOf(MakeList({{0, 0}}));
  EXPECT_EQ(Offset(empty, 1, 1), OFFSET_NOT_CLOSED);
}

TEST(OffsetTest, ConcaveArcBecomesStraightWhenTooSmall) {
  // A square with a concave notch of radius 0.5 in its top side, offset outward by 1.
  Handle(DVDrill) d = DrillOf(MakeList({{0, 0}, {10, 0}, {10, 10}, {5.5, 10}, {4.5, 10, SENSE_CW, 5, 10}, {0, 10}, {0, 0}}));
  EXPECT_EQ(Offset(d, 1, 0), OFFSET_DONE);
  // The offset side runs straight over the filled notch.
  EXPECT_EQ(d->m_seqVertex.Length(), 9);
  for (const DVPolyVertex& v : d->m_seqVertex) {
    if (v.IsArc()) {
      EXPECT_FALSE(v.arc.fCx == 5 && v.arc.fCy == 10) << "the notch's arc is made straight";
    }
  }
  EXPECT_EQ(HasSelfIntersection(d->m_seqVertex), 0);
}

TEST(OffsetTest, SlotInwardKeepsConcentricCaps) {
  Handle(DVDrill) d = DrillOf(MakeList({{0, 1}, {0, -1, SENSE_CCW, 0, 0}, {10, -1}, {10, 1, SENSE_CCW, 10, 0}, {0, 1}}));
  EXPECT_EQ(Offset(d, 0.5, 1), OFFSET_DONE);
  int arcs = 0;
  for (const DVPolyVertex& v : d->m_seqVertex) {
    if (!v.IsArc()) continue;
    ++arcs;
    EXPECT_NEAR(Distance(v.pt, v.arc.Centre()), 0.5, 1e-9);
  }
  EXPECT_EQ(arcs, 2);
}

}  // namespace

// The after-check of inward offsets, straight-edged outlines: a result vertex too near
// the outline, or outside it however far, makes the offset unsound. The U-shaped
// outline puts several edges on one ray and a vertex in its notch, outside but far from
// every edge; points level with outline vertices test the crossing count there.
TEST(InwardCheckTest, StraightOutlines) {
  const DVVertexList square = Square(0, 0, 10);
  const DVVertexList u = MakeList({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}});
  struct Case {
    const char* name;
    const DVVertexList& outline;
    DVVertexList result;
    bool holds;
  };
  const Case cases[] = {
      {"inner square", square, Square(1, 1, 8), true},
      {"too near", square, Square(0.5, 0.5, 9), false},
      {"far outside", square, Square(20, 20, 8), false},
      {"in both arms of the U", u, MakeList({{2, 2}, {28, 2}, {28, 28}, {22, 28}, {22, 8}, {8, 8}, {8, 28}, {2, 28}, {2, 2}}), true},
      {"level with the U's vertices", u, MakeList({{2, 2}, {28, 2}, {28, 10}, {22, 30 - 2}, {8, 10}, {2, 10}, {2, 2}}), true},
      {"in the notch", u, MakeList({{2, 2}, {28, 2}, {28, 28}, {15, 25}, {2, 28}, {2, 2}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InwardOffsetHolds(c.outline, c.result, 1.0, 0.01), c.holds);
    // The same answer from the general test, which a least distance within the inside
    // test's tolerance takes.
    EXPECT_EQ(InwardOffsetHolds(c.outline, c.result, 1e-3, 0.0), c.holds || std::string(c.name) == "too near");
  }
}
