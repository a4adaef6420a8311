#include <cmath>

#include <gtest/gtest.h>

#include "app/cam/block.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"

namespace {

TEST(DrillModelTest, AddVertexRoutesAndSuppressesRepeats) {
  Handle(DVDrill) d = new DVDrill();
  d->AddLineVertex({1, 1});
  d->AddLineVertex({1, 1 + 5e-7});
  EXPECT_EQ(d->m_seqVertex.Length(), 1);
  d->AddVertex({1, 1}, {SENSE_CW, 0, 0});  // an arc vertex on the same point: a full circle
  EXPECT_EQ(d->m_seqVertex.Length(), 2);

  Handle(DVDrill) path = new DVDrill();
  path->m_nDCode = 10;
  path->AddLineVertex({0, 0});
  path->AddLineVertex({1, 0});
  EXPECT_EQ(path->m_seqCenterLine.Length(), 2);
  EXPECT_TRUE(path->m_seqVertex.IsEmpty());
  path->AddOutlineLineVertex({5, 5});
  EXPECT_EQ(path->m_seqVertex.Length(), 1);
}

TEST(DrillModelTest, AFlashPointTakesOneVertexOfRoom) {
  // Boards hold a flash per pad: its point list is made at its size, with either list
  // as the input, and a contour that is no flash still grows its list.
  for (const int dCode : {0, 10}) {
    Handle(DVDrill) flash = new DVDrill();
    flash->m_nDCode = dCode;
    flash->m_bFlash = 1;
    flash->AddLineVertex({2.5, -1});
    const DVVertexList& input = dCode >= 4 ? flash->m_seqCenterLine : flash->m_seqVertex;
    ASSERT_EQ(input.Length(), 1) << "D" << dCode;
    EXPECT_EQ(input.Point(1).x, 2.5);
    EXPECT_EQ(input.StorageBytes(), DVVertexList(input).StorageBytes()) << "D" << dCode;
  }
  Handle(DVDrill) track = new DVDrill();
  track->m_nDCode = 10;
  track->AddLineVertex({0, 0});
  EXPECT_GT(track->m_seqCenterLine.StorageBytes(), DVVertexList(track->m_seqCenterLine).StorageBytes());
}

TEST(DrillModelTest, Closedness) {
  EXPECT_TRUE(IsListClosed(MakeList({{0, 0}, {1, 0}, {0, 5e-7}})));
  EXPECT_FALSE(IsListClosed(MakeList({{0, 0}, {1, 0}, {0, 2e-6}})));
  EXPECT_FALSE(IsListClosed(MakeList({{0, 0}})));
}

TEST(DrillModelTest, OutsideRectangleOfArcs) {
  struct Case {
    DVVertexList list;
    TBoundRect expected;
  } cases[] = {
      {MakeList({{1, 0}, {0, 1, SENSE_CCW, 0, 0}}), {1, 1, 0, 0}},
      {MakeList({{1, 0}, {0, 1, SENSE_CW, 0, 0}}), {1, 1, -1, -1}},
      {MakeList({{2, 0}, {2, 0, SENSE_CW, 0, 0}}), {2, 2, -2, -2}},
  };
  for (const Case& c : cases) {
    TBoundRect r;
    DVDrill::CalcOutsideRect(r, c.list);
    EXPECT_NEAR(r.fMaxY, c.expected.fMaxY, 1e-12);
    EXPECT_NEAR(r.fMaxX, c.expected.fMaxX, 1e-12);
    EXPECT_NEAR(r.fMinY, c.expected.fMinY, 1e-12);
    EXPECT_NEAR(r.fMinX, c.expected.fMinX, 1e-12);
  }
  CLogCapture log;
  TBoundRect r;
  DVDrill::CalcOutsideRect(r, MakeList({{1, 1}}));
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_TRUE(log.Contains("Invalid drill found as calculating outside rectangle!"));
}

TEST(DrillModelTest, ContourCircle) {
  TPoint2d c;
  double r = 0;
  EXPECT_EQ(GetContourCircle(MakeList({{2, 0}, {2, 0, SENSE_CW, 0, 0}}), c, r), 1);
  EXPECT_NEAR(r, 2, 1e-12);
  EXPECT_EQ(GetContourCircle(MakeList({{5, 5}, {2, 0}, {2.0006, 0, SENSE_CW, 0, 0}}), c, r), 0);
  EXPECT_EQ(GetContourCircle(MakeList({{5, 5}, {2, 0}, {2.0004, 0, SENSE_CW, 0, 0}}), c, r), 1);
}

TEST(DrillModelTest, BlockBoundRect) {
  DVBlock b;
  b.m_fCenterX = 10, b.m_fCenterY = 20, b.m_fWidth = 4, b.m_fHeight = 6;
  const TBoundRect r = b.GetBoundRect();
  EXPECT_EQ(r.fMaxY, 23);
  EXPECT_EQ(r.fMaxX, 12);
  EXPECT_EQ(r.fMinY, 17);
  EXPECT_EQ(r.fMinX, 8);
}

TEST(DrillEditTest, MirrorTwiceRestoresAndFlipsSense) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = MakeList({{1, 0}, {0, 1, SENSE_CCW, 0, 0}});
  d->Mirror(1);
  EXPECT_EQ(d->m_seqVertex.Arc(2).nSense, SENSE_CW);
  EXPECT_EQ(d->m_seqVertex.Point(1).x, -1);
  d->Mirror(1);
  EXPECT_EQ(d->m_seqVertex.Arc(2).nSense, SENSE_CCW);
  EXPECT_EQ(d->m_seqVertex.Point(1).x, 1);
  d->Mirror(0);
  EXPECT_EQ(d->m_seqVertex.Arc(2).nSense, SENSE_CW);
  EXPECT_EQ(d->m_seqVertex.Point(2).y, -1);
}

TEST(DrillEditTest, RotateTurnsClockwise) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = MakeList({{1, 0}});
  d->Rotate(kPi / 2);
  EXPECT_NEAR(d->m_seqVertex.Point(1).x, 0, 1e-12);
  EXPECT_NEAR(d->m_seqVertex.Point(1).y, -1, 1e-12);
}

TEST(DrillEditTest, CloneCopiesOutlineAndLayerOnly) {
  Handle(DVDrill) d = new DVDrill(3, 1, 12);
  d->SetLayer(9);
  d->m_seqVertex = MakeList({{1, 0}, {1, 0, SENSE_CW, 0, 0}});
  Handle(DVDrill) c = d->Clone();
  EXPECT_EQ(c->m_nLayerId, 9);
  EXPECT_EQ(c->m_nColor, 4);
  ASSERT_EQ(c->m_seqVertex.Length(), 2);
  EXPECT_NE(&c->m_seqVertex.Point(1), &d->m_seqVertex.Point(1));
  EXPECT_EQ(c->m_seqVertex.Arc(2).nSense, SENSE_CW);
}

TEST(DrillEditTest, BackupAndRestore) {
  Handle(DVDrill) d = new DVDrill();
  d->SetLayer(10);
  d->m_seqVertex = Square(0, 0, 1);
  d->Backup();
  d->m_nColor = 99;
  d->SetLayer(12);
  d->m_seqVertex = Square(5, 5, 2);
  EXPECT_EQ(d->Restore(), 1);
  EXPECT_EQ(d->m_nColor, 4);
  EXPECT_EQ(d->m_nLayerId, 10);
  EXPECT_EQ(d->m_seqVertex.Point(3).x, 1);
  EXPECT_EQ(d->Restore(), 0);
  EXPECT_EQ(d->m_seqVertex.Length(), 5);
  EXPECT_EQ(d->RestoreSecondBackup(), 0);
}

TEST(DrillEditTest, CloseContour) {
  Handle(DVDrill) d = new DVDrill();
  DVVertexList gap = MakeList({{0, 0}, {10, 0}, {10, 10}, {0, 0.015}});
  EXPECT_EQ(d->CloseContour(gap, 0.02), 1);
  EXPECT_EQ(gap.Length(), 4);
  EXPECT_TRUE(IsListClosed(gap));
  DVVertexList wide = MakeList({{0, 0}, {10, 0}, {10, 10}, {0, 0.03}});
  EXPECT_EQ(d->CloseContour(wide, 0.02), 0);
  EXPECT_FALSE(IsListClosed(wide));
  DVVertexList cut = MakeList({{-0.015, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 0}});
  EXPECT_EQ(d->CloseContour(cut, 0.02), 1);
  EXPECT_EQ(cut.Length(), 6);
  EXPECT_TRUE(IsSamePoint(cut.Last().pt, {-0.015, 0}));
  EXPECT_EQ(d->CloseContour(cut, 0.02), 1);  // already closed
}

TEST(DrillEditTest, StartCutLineOnLayerOne) {
  Handle(DVDrill) d = new DVDrill();
  d->m_nLayerId = 1;
  EXPECT_EQ(d->HasStartCutLine(MakeList({{0, 0}, {1, 0}})), 1);
  d->m_nLayerId = 8;
  EXPECT_EQ(d->HasStartCutLine(MakeList({{0, 0}, {1, 0}})), 0);
}

TEST(DrillEditTest, PathLength) {
  const DVVertexList square = Square(0, 0, 1);
  EXPECT_NEAR(DVDrill::GetPathLength(square, 1, 5, 0), 4, 1e-12);
  EXPECT_NEAR(DVDrill::GetPathLength(square, 4, 2, 0), 2, 1e-12);
  EXPECT_NEAR(DVDrill::GetPathLength(square, 3, 3, 0), 0, 1e-12);
  const DVVertexList half = MakeList({{1, 0}, {-1, 0, SENSE_CCW, 0, 0}});
  EXPECT_NEAR(DVDrill::GetPathLength(half, 1, 2, 0), kPi, 1e-12);
  EXPECT_NEAR(DVDrill::GetPathLength(half, 1, 2, 1), 2, 1e-12);
}

TEST(DrillEditTest, AutoRepairCenterPoint) {
  DVVertexList fine = MakeList({{1, 0}, {0, 1.0000005, SENSE_CCW, 0, 0}});
  DVDrill::AutoRepairCenterPoint(fine);
  EXPECT_EQ(fine.Arc(2).fCx, 0);
  DVVertexList off = MakeList({{1, 0}, {0, 1.1, SENSE_CCW, 0, 0}});
  DVDrill::AutoRepairCenterPoint(off);
  const TPoint2d c = off.Arc(2).Centre();
  EXPECT_NEAR(Distance(c, {1, 0}), Distance(c, {0, 1.1}), 1e-9);
}

TEST(DrillEditTest, OutlineVerticesOfACircle) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = MakeList({{3, 0}, {3, 0, SENSE_CCW, 1, 0}});
  DVVertexList out;
  d->GetOutlineVertices(out);
  ASSERT_EQ(out.Length(), 3);
  EXPECT_NEAR(out.Point(1).x, 1 - 2 * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(out.Point(1).y, 2 * std::sqrt(0.5), 1e-12);
  EXPECT_EQ(out.Arc(2).nSense, SENSE_CW);
  EXPECT_EQ(out.Arc(3).nSense, SENSE_CW);
}

TEST(CleanupTest, ReverseArcSense) {
  EXPECT_EQ(ReverseArcSense({5, 0, 0}).nSense, 1);
  EXPECT_EQ(ReverseArcSense({1, 0, 0}).nSense, 2);
  EXPECT_EQ(ReverseArcSense({0, 0, 0}).nSense, 0);
}

TEST(CleanupTest, CollinearVertexDropped) {
  DVVertexList list = MakeList({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(DVDrill::RemoveCollinearVertices(list), 1);
  EXPECT_EQ(list.Length(), 5);
  DVVertexList bent = MakeList({{0, 0}, {5, 0}, {10, 0.25}, {10, 10}, {0, 10}, {0, 0}});  // turns by 0.05 rad
  DVDrill::RemoveCollinearVertices(bent);
  EXPECT_EQ(bent.Length(), 6);
}

// A vertex is dropped when the contour turns there by at most 0.03 rad, or folds back
// to within 0.03 rad of straight back; just past either limit it stays.
TEST(CleanupTest, CollinearLimitsOfTheTurn) {
  struct TCase {
    double turn;
    int length;
  };
  for (const TCase& c : {TCase{0.0299, 4}, TCase{0.0301, 5}, TCase{-0.0299, 4}, TCase{-0.0301, 5},
                         TCase{kPi - 0.0299, 4}, TCase{kPi - 0.0301, 5}, TCase{0.0, 4}, TCase{kPi / 2, 5}}) {
    const double x = 5 + 2 * std::cos(c.turn), y = 2 * std::sin(c.turn);
    DVVertexList list = MakeList({{0, 0}, {5, 0}, {x, y}, {-5, 10}, {0, 0}});
    DVDrill::RemoveCollinearVertices(list);
    EXPECT_EQ(list.Length(), c.length) << c.turn;
  }
}

TEST(CleanupTest, ShortListsPassUnchanged) {
  DVVertexList square = Square(0, 0, 0.01);
  EXPECT_EQ(DVDrill::MergeShortEdges(square, 0.1), 0);
  EXPECT_EQ(DVDrill::RemoveShortEdges(square, 0.1), 0);
  EXPECT_EQ(square.Length(), 5);
}

// The merge works on the caller's contour: repeated points leave it whether or not
// the merge goes ahead, and a merge that gives up leaves every edge's arc as it was.
TEST(CleanupTest, MergeActsOnTheContourItself) {
  auto hasRepeat = [](const DVVertexList& l) {
    for (int i = 1; i < l.Length(); ++i) {
      if (IsSamePoint(l.Point(i), l.Point(i + 1))) return true;
    }
    return false;
  };
  DVVertexList big = MakeList({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(DVDrill::MergeShortEdges(big, 0.1), 1);
  EXPECT_FALSE(hasRepeat(big));
  EXPECT_EQ(big.Length(), 5);
  EXPECT_TRUE(IsListClosed(big));

  // Too small to keep four corners: nothing merges, but the repeat is gone and the
  // arc into (0.05, 0.05) is still that arc.
  DVVertexList tiny = MakeList(
      {{0, 0}, {0.05, 0}, {0.05, 0}, {0.05, 0.05, SENSE_CCW, 0.05, 0.025}, {0, 0.05}, {0, 0}});
  const DVPolyVertex arcVertex = tiny.Value(4);
  EXPECT_EQ(DVDrill::MergeShortEdges(tiny, 0.1), 0);
  EXPECT_FALSE(hasRepeat(tiny));
  EXPECT_EQ(tiny.Length(), 5);
  EXPECT_EQ(tiny.Value(3), arcVertex);
  EXPECT_EQ(tiny.Arc(3).nSense, SENSE_CCW);
  EXPECT_TRUE(IsSamePoint(tiny.Arc(3).Centre(), {0.05, 0.025}));
  for (int i = 1; i <= tiny.Length(); ++i) {
    if (i != 3) {
      EXPECT_EQ(tiny.Arc(i).nSense, SENSE_LINE) << i;
    }
  }
}

// A contour with nothing to clean keeps its vertices: the first takes the closing
// edge's arc data and a new last vertex closes the contour on the first point.
// Long edges only: an arc whose centre lies nearer one end than the other gets the
// centre of the circle through both ends, far from the origin as near it; the points
// stay.
TEST(CleanupTest, LongEdgesGetTheirArcCentresRepaired) {
  for (const double far : {0.0, 1000.0}) {
    DVVertexList list =
        MakeList({{far, far}, {far + 10, far}, {far + 10, far + 10, SENSE_CCW, far + 5, far + 5.001}, {far, far + 10}, {far, far}});
    const DVVertexList before = list;
    EXPECT_EQ(DVDrill::RemoveShortEdges(list, 0.1), 1) << far;
    ASSERT_EQ(list.Length(), 5) << far;
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(list.Point(i).x, before.Point(i).x, 1e-9) << far << " " << i;
      EXPECT_NEAR(list.Point(i).y, before.Point(i).y, 1e-9) << far << " " << i;
    }
    const TPoint2d c = list.Arc(3).Centre();
    EXPECT_NEAR(Distance(c, list.Point(2)), Distance(c, list.Point(3)), 1e-9) << far;
    EXPECT_NEAR(c.y, far + 5, 1e-6) << far;
    EXPECT_EQ(list.Arc(3).nSense, SENSE_CCW) << far;
  }
}

TEST(CleanupTest, CleanContourKeepsItsVertices) {
  using TCleanup = int (*)(DVVertexList&);
  const TCleanup cleanups[] = {
      [](DVVertexList& l) { return DVDrill::RemoveShortEdges(l, 0.1); },
      [](DVVertexList& l) { return DVDrill::MergeShortEdges(l, 0.1); },
      [](DVVertexList& l) { return DVDrill::RemoveCollinearVertices(l); },
  };
  for (int k = 0; k < 3; ++k) {
    // A rectangle whose closing edge is a half circle about (0, 2), ending a hair off
    // its start.
    DVVertexList list = MakeList({{0, 0}, {10, 0}, {10, 4}, {0, 4}, {1e-9, 0, SENSE_CCW, 0, 2}});
    const DVVertexList before = list;
    EXPECT_EQ(cleanups[k](list), 1) << k;
    ASSERT_EQ(list.Length(), 5) << k;
    // The first vertex keeps its point; its arc data is checked below.
    EXPECT_EQ(list.First().pt.x, before.First().pt.x) << k;
    EXPECT_EQ(list.First().pt.y, before.First().pt.y) << k;
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(list.Value(i), before.Value(i)) << k << " " << i;
    EXPECT_NE(list.Last(), before.Last()) << k;
    EXPECT_EQ(list.Last().pt.x, list.First().pt.x) << k;
    EXPECT_EQ(list.Last().pt.y, list.First().pt.y) << k;
    EXPECT_EQ(list.Last().arc.nSense, SENSE_CCW) << k;
    EXPECT_EQ(list.Last().arc.fCy, 2) << k;
    // The merges hand the closing arc to the first vertex as well; the collinear pass
    // leaves it.
    EXPECT_EQ(list.First().arc.nSense, k < 2 ? SENSE_CCW : SENSE_LINE) << k;
    EXPECT_EQ(list.Last().pt.x, 0.0) << k;  // the hair is gone
  }
}

TEST(CleanupTest, ChamferBecomesACorner) {
  DVVertexList list = MakeList({{0, 0}, {10, 0}, {10, 9.965}, {9.965, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(DVDrill::RemoveShortEdges(list, 0.1), 1);
  bool corner = false;
  for (const DVPolyVertex& v : list) corner = corner || IsSamePoint(v.pt, {10, 10});
  EXPECT_TRUE(corner);
  EXPECT_EQ(list.Length(), 5);
}

TEST(CleanupTest, JoinTakesTheShorterWay) {
  DVPolyVertex prev = DVPolyVertex(0, 0);
  DVPolyVertex cur = DVPolyVertex(10, 0);
  DVPolyVertex next = DVPolyVertex(10, 10);
  // Round join about (10, 0) from (10, -1) to (11, 0): a quarter turn counter-clockwise.
  EXPECT_EQ(DVDrill::GetJoinArcData(prev, cur, next, {10, -1}, {11, 0}).nSense, SENSE_CCW);
  EXPECT_EQ(DVDrill::GetJoinArcData(prev, cur, next, {11, 0}, {10, -1}).nSense, SENSE_CW);
  // A half turn after a clockwise arc corner turns counter-clockwise.
  DVPolyVertex arcCur = DVPolyVertex(TPoint2d{10, 0}, TArcData{SENSE_CW, 5, 0});
  EXPECT_EQ(DVDrill::GetJoinArcData(prev, arcCur, next, {10, 1}, {10, -1}).nSense, SENSE_CCW);
}

TEST(SelfIntersectionTest, BowTieIsFoundAndTheBigLobeKept) {
  DVVertexList bow = MakeList({{0, 0}, {6, 3}, {6, 0}, {0, 2}, {0, 0}});
  EXPECT_EQ(HasSelfIntersection(bow), 1);
  EXPECT_EQ(DVDrill::ProcessSelfIntersections(bow), 1);
  ASSERT_EQ(bow.Length(), 4);
  EXPECT_TRUE(IsSamePoint(bow.Point(1), {2.4, 1.2}));
  EXPECT_TRUE(IsSamePoint(bow.Point(2), {6, 3}));
  EXPECT_TRUE(IsSamePoint(bow.Point(3), {6, 0}));
  EXPECT_TRUE(IsSamePoint(bow.Point(4), {2.4, 1.2}));
  EXPECT_EQ(HasSelfIntersection(bow), 0);
}

TEST(SelfIntersectionTest, Cases) {
  EXPECT_EQ(HasSelfIntersection(MakeList({{0, 0}, {4, 0}, {2, 0}, {4, 4}, {0, 0}, {0, 4}, {0, 0}})), 1);
  EXPECT_EQ(HasSelfIntersection(Square(0, 0, 1)), 0);
  EXPECT_EQ(HasSelfIntersection(MakeList({{0, 0}, {1, 0}, {0, 0}})), 0);
  DVVertexList three = MakeList({{0, 0}, {1, 0}, {0, 0}});
  EXPECT_EQ(DVDrill::ProcessSelfIntersections(three), 1);
  EXPECT_EQ(three.Length(), 3);
  CLogCapture log;
  DVVertexList closedPath = MakeList({{0, 0}, {0, 0}, {5, 0}, {5, 0}, {0, 0}});
  EXPECT_EQ(DVDrill::ProcessSelfIntersections(closedPath), 0);
  EXPECT_TRUE(log.Contains("CLOSED CIRCLE PATH FOUND."));
}

TEST(SelfIntersectionTest, ArcRunningPastItsNeighbourIsSplit) {
  // A counter-clockwise arc about (5, 0) of radius 5 from (0, 0) to (10, 0) that the
  // next edge, from (10, 0) to (2, 4), crosses again inside the arc.
  CLogCapture log;
  DVVertexList list = MakeList({{0, 0}, {10, 0, SENSE_CW, 5, 0}, {2, 4}, {0, 0}});
  DVDrill::ProcessSelfIntersections(list);
  EXPECT_TRUE(log.Contains("LSIP Found."));
}

}  // namespace
