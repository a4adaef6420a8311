/*
 * Checks how CGePolyline edits, measures and answers queries, using coordinates small enough to
 * work out by hand, along with the point-in-outline functions and the box calls that take a
 * polyline. A test builds its outline, usually through Fill, runs a short chain of operations and
 * compares the outcome with literal points read back by Points. Later steps often work on what
 * earlier ones left in the same list, so their order matters. One test has no fixed answers: it
 * compares OutlineContainsPoint with a plain box test over random outlines.
 */
#include "shared/geometry/ge_polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"

using namespace ge;

namespace {

class PolylineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
  // AddVertex drops a point that coincides with the tail, so the list can end up shorter than pts.
  // The closed flag is written for false as well, so a reused list does not keep its earlier one.
  static void Fill(CGePolyline& l, std::initializer_list<CGePoint> pts, bool closed = false) {
    l.Clear();
    for (const CGePoint& p : pts) l.AddVertex(p);
    l.SetClosed(closed);
  }
  static std::vector<CGePoint> Points(const CGePolyline& l) {
    std::vector<CGePoint> out;
    for (CGeVertex* v = l.First(); v != nullptr; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
};

TEST_F(PolylineTest, DuplicateSuppressionComparesOnlyTheTail) {
  CGePolyline l;
  ASSERT_NE(l.AddVertex({0, 0}), nullptr);
  ASSERT_NE(l.AddVertex({1, 0}), nullptr);
  // Lies about one tolerance (1e-7) from the tail (1, 0) on each axis, so it counts as the same
  // point, and null says that nothing was added.
  EXPECT_EQ(l.AddVertex({1 + 1e-7, -1e-7}), nullptr);
  // Equal to the first vertex but not to the tail, so it is accepted as the third vertex.
  EXPECT_NE(l.AddVertex({0, 0}), nullptr);
  EXPECT_EQ(l.Count(), 3u);
  EXPECT_EQ(l.Current(), l.Last());
}

TEST_F(PolylineTest, SetFromPointsClosesOnlyAboveTwo) {
  CGePolyline l;
  CGePoint two[2] = {{0, 0}, {1, 0}};
  l.SetFromPoints(two, 2, true);
  EXPECT_FALSE(l.IsClosed());
  // One point is too few: the list comes back empty, without the two points of the call before.
  l.SetFromPoints(two, 1, true);
  EXPECT_EQ(l.Count(), 0u);
  CGePoint three[3] = {{0, 0}, {1, 0}, {1, 1}};
  l.SetFromPoints(three, 3, true);
  EXPECT_TRUE(l.IsClosed());
}

TEST_F(PolylineTest, CloseAndOpenRoundTrip) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  // The fourth point repeats the first, so closing drops it and the flag stands in for the
  // repetition.
  EXPECT_TRUE(l.CloseIfEndsMeet());
  EXPECT_EQ(l.Count(), 3u);
  l.OpenByRepeatingFirst();
  EXPECT_FALSE(l.IsClosed());
  EXPECT_EQ(l.Count(), 4u);
  EXPECT_EQ(l.Last()->Point(), CGePoint(0, 0));
  EXPECT_EQ(l.CloseByAppendingFirst(), nullptr);  // already repeats its first point
}

TEST_F(PolylineTest, ReverseKeepsTheFirstVertexOfAClosedList) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0}, {1, 1}}, true);
  l.Reverse();
  // (0, 0) stays in front and the rest runs backwards. The open list below is reversed end for
  // end, so (0, 0) moves to the back.
  EXPECT_EQ(Points(l), (std::vector<CGePoint>{{0, 0}, {1, 1}, {1, 0}}));
  l.SetClosed(false);
  l.Reverse();
  EXPECT_EQ(Points(l), (std::vector<CGePoint>{{1, 0}, {1, 1}, {0, 0}}));
}

TEST_F(PolylineTest, StartAtVertexDropsTheRepeatedCopy) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  CGeVertex* v = l.GetVertexAt(2);
  EXPECT_TRUE(l.StartAtVertex(v));
  // Starting at index 2 puts the leading points behind the old tail, where the two copies of (0,
  // 0) would meet. One is dropped, leaving four vertices from five.
  EXPECT_EQ(Points(l), (std::vector<CGePoint>{{1, 1}, {0, 1}, {0, 0}, {1, 0}}));
  EXPECT_EQ(l.Count(), 4u);
  EXPECT_FALSE(l.StartAtVertex(l.First()));
}

TEST_F(PolylineTest, AreaAndOrientation) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // A counterclockwise outline has a negative signed area, and the open list is measured as though
  // its last point joined the first.
  EXPECT_EQ(l.GetArea(), -1);
  EXPECT_EQ(l.GetArea(true), 1);
  EXPECT_FALSE(l.IsClockwise());
  l.Reverse();
  EXPECT_TRUE(l.IsClockwise());
  EXPECT_EQ(l.GetLength(), 3);
  l.SetClosed(true);
  // Length, unlike area, follows the flag: three unit sides while open, four once closed.
  EXPECT_EQ(l.GetLength(), 4);
  CGePoint c;
  l.GetCentroid(c);
  EXPECT_NEAR(c.x, 0.5, 1e-12);
  EXPECT_NEAR(c.y, 0.5, 1e-12);
}

TEST_F(PolylineTest, CentroidOfZeroLengthSegmentsIsTheFirstPoint) {
  CGePolyline l;
  l.AddVertex({2, 3});
  l.AppendRunPoints(nullptr, 0, -1);
  CGePoint c;
  l.GetCentroid(c);
  EXPECT_EQ(c, CGePoint(2, 3));
}

TEST_F(PolylineTest, ContainsPointCodes) {
  CGePolyline l;
  Fill(l, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
  EXPECT_EQ(l.ContainsPoint({2, 2}), 1);
  EXPECT_EQ(l.ContainsPoint({5, 2}), 0);
  EXPECT_EQ(l.ContainsPoint({4, 2}), 2);
  // Half a tolerance above the top edge, which still counts as on it.
  EXPECT_EQ(l.ContainsPoint({2, 4 + 5e-8}), 2);
  // Open list: parity as if closed, but the missing edge is no boundary.
  l.SetClosed(false);
  EXPECT_EQ(l.ContainsPoint({0, 2}), 1);
  // A ray through a vertex counts once.
  CGePolyline diamond;
  Fill(diamond, {{0, -2}, {2, 0}, {0, 2}, {-2, 0}}, true);
  // Both points are level with the corners (-2, 0) and (2, 0), where two edges meet. Counting a
  // corner twice would flip the parity for (-1, 0) and report it as outside.
  EXPECT_EQ(diamond.ContainsPoint({-1, 0}), 1);
  EXPECT_EQ(diamond.ContainsPoint({-3, 0}), 0);
}

TEST_F(PolylineTest, PointInPolygonReportsEdges) {
  CGePoint sq[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_EQ(PointInPolygon(sq, 4, {2, 2}), 1);
  EXPECT_EQ(PointInPolygon(sq, 4, {4, 2}), 2);
  EXPECT_EQ(PointInPolygon(sq, 4, {6, 2}), 0);
  EXPECT_EQ(PointInPolygon(sq, 2, {2, 2}), 0);
}

TEST_F(PolylineTest, QueriesAtEnds) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  CGePoint p;
  double dir = -1;
  ASSERT_TRUE(l.GetMidPoint(p, dir));
  // The middle of the second of four segments, from x = 1 to x = 2, not the half-length point (2,
  // 0).
  EXPECT_EQ(p, CGePoint(1.5, 0));
  ASSERT_TRUE(l.GetEndPoint(p, &dir));
  EXPECT_EQ(p, CGePoint(4, 0));
  l.SetClosed(true);
  ASSERT_TRUE(l.GetEndPoint(p, &dir));
  // The last edge now runs from (4, 0) back to the first vertex, hence the end point (0, 0) and
  // the direction pi.
  EXPECT_EQ(p, CGePoint(0, 0));
  EXPECT_EQ(dir, kPi);
  EXPECT_EQ(l.FindVertex({2.05, 0}, 0.1), l.GetVertexAt(2));
  EXPECT_FALSE(l.GetPointAt(5, p));
}

TEST_F(PolylineTest, ClosestPointPrefersTheEarlierSegment) {
  CGePolyline l;
  Fill(l, {{0, 0}, {2, 0}, {2, 2}});
  CGePoint c;
  double along = -1;
  EXPECT_NEAR(l.GetClosestPoint({3, -1}, &c, &along), std::sqrt(2.0), 1e-12);
  EXPECT_EQ(c, CGePoint(2, 0));
  EXPECT_EQ(along, 2);
  // A tie: (1, 0) and (2, 1) are both 1 away, and the earlier segment wins.
  EXPECT_NEAR(l.GetClosestPoint({1, 1}, &c, &along), 1, 1e-12);
  EXPECT_EQ(c, CGePoint(1, 0));
  EXPECT_NEAR(l.GetSignedDistance({1, -0.5}), 0.5, 1e-12);
  CGePoint foot;
  // (1, 1) has a perpendicular foot on both segments, (1, 0) and (2, 1). The one returned is the
  // nearer to the second argument, (2, 2).
  ASSERT_TRUE(l.GetPerpendicularPoint({1, 1}, {2, 2}, 0, foot));
  EXPECT_EQ(foot, CGePoint(2, 1));
}

TEST_F(PolylineTest, DistanceDrivenOperations) {
  CGePolyline l;
  Fill(l, {{0, 0}, {10, 0}, {10, 10}});
  l.UpdateRunningLengths();
  CGePoint p;
  double dir;
  ASSERT_TRUE(l.GetPointAtDistance(15, p, &dir));
  EXPECT_EQ(p, CGePoint(10, 5));
  EXPECT_EQ(dir, kHalfPi);
  // The list is 20 long, so 25 fails, yet p still receives the last vertex.
  EXPECT_FALSE(l.GetPointAtDistance(25, p));
  EXPECT_EQ(p, CGePoint(10, 10));
  CGePolyline part;
  ASSERT_TRUE(l.ExtractByDistance(5, 15, part));
  EXPECT_EQ(Points(part), (std::vector<CGePoint>{{5, 0}, {10, 0}, {10, 5}}));
  // A vertex already sits at distance 10, so it is returned and no duplicate is inserted.
  EXPECT_EQ(l.InsertVertexAtDistance(10), l.GetVertexAt(1));
  EXPECT_EQ(l.Count(), 3u);
  CGeVertex* v = l.InsertVertexAtDistance(4);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Point(), CGePoint(4, 0));
  EXPECT_EQ(l.Count(), 4u);

  CGePolyline rest;
  // Both cuts are at 12, so nothing is lost between them and (10, 2) ends one list and starts the
  // other.
  ASSERT_TRUE(l.SplitAtDistances(12, {10, 2}, 12, {10, 2}, rest));
  EXPECT_EQ(Points(l), (std::vector<CGePoint>{{0, 0}, {4, 0}, {10, 0}, {10, 2}}));
  EXPECT_EQ(Points(rest), (std::vector<CGePoint>{{10, 2}, {10, 10}}));
}

TEST_F(PolylineTest, TransformsAndOffset) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0}, {1, 1}});
  // A positive offset moves to the right of the direction of travel: the first segment goes to y =
  // -1, the second to x = 2, and the corner to their intersection (2, -1).
  l.Offset(1);
  EXPECT_EQ(Points(l).size(), 3u);
  EXPECT_NEAR(l.First()->y, -1, 1e-12);
  EXPECT_NEAR(l.GetVertexAt(1)->x, 2, 1e-12);
  EXPECT_NEAR(l.GetVertexAt(1)->y, -1, 1e-12);
  EXPECT_NEAR(l.Last()->x, 2, 1e-12);
  EXPECT_NEAR(l.Last()->y, 1, 1e-12);
  CGePolyline one;
  one.AddVertex({0, 0});
  EXPECT_FALSE(one.Offset(1));
  l.Mirror({0, 0}, {0, 1});
  EXPECT_NEAR(l.Last()->x, -2, 1e-12);
  l.Rotate({0, 0}, kPi);
  EXPECT_NEAR(l.Last()->x, 2, 1e-12);
  EXPECT_NEAR(l.Last()->y, -1, 1e-12);
}

TEST_F(PolylineTest, HitPolylineOutputs) {
  CGePolyline l;
  Fill(l, {{0, 0}, {10, 0}, {10, 10}});
  GxExtents aroundFirst{-1, -1, 1, 1};
  CGeVertex* a = l.First();
  CGeVertex* b = l.First();
  // Both pointers start out non-null to show that a hit can set them to null; a true result alone
  // does not promise a segment.
  EXPECT_TRUE(aroundFirst.HitPolyline(l, &a, &b));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  GxExtents middle{4, -1, 6, 1};
  EXPECT_TRUE(middle.HitPolyline(l, &a, &b));
  EXPECT_EQ(a, l.First());
  EXPECT_EQ(b, l.GetVertexAt(1));
  // Only the edge from (10, 10) back to (0, 0) passes through this box, so the hit depends on the
  // closed flag.
  GxExtents closing{4, 4, 6, 6};
  EXPECT_FALSE(closing.HitPolyline(l));
  l.SetClosed(true);
  EXPECT_TRUE(closing.HitPolyline(l));
}

TEST_F(PolylineTest, StraightBetween) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0.001}, {2, 0}});
  // The middle vertex is 0.001 off the chord; a deviation equal to the tolerance still passes.
  EXPECT_TRUE(l.IsStraightBetween(l.First(), l.Last(), 0.001));
  EXPECT_FALSE(l.IsStraightBetween(l.First(), l.Last(), 0.0009));
}

TEST_F(PolylineTest, RunPointsUseTheirOwnToleranceForOneCall) {
  CGePolyline l;
  CGePoint run[3] = {{0, 0}, {0.05, 0}, {1, 0}};
  // The second point is 0.05 from the tail, within 0.1, so two of the three are added.
  EXPECT_EQ(l.AppendRunPoints(run, 3, 0.1), 2);
  EXPECT_EQ(GePointTolerance(), 1e-7);
  l.Clear();
  // A negative tolerance falls back on the context's 1e-7, and all three points stay.
  EXPECT_EQ(l.AppendRunPoints(run, 3, -1), 3);
}

TEST_F(PolylineTest, TrimCoincidentEndsAndBoxOutline) {
  CGePolyline l;
  Fill(l, {{0, 0}, {1, 0}, {0, 0}, {1, 1}, {1, 0}});
  EXPECT_EQ(l.TrimCoincidentEnds(), 2);
  EXPECT_EQ(Points(l), (std::vector<CGePoint>{{1, 0}, {0, 0}, {1, 1}}));
  GxExtents box{0, 0, 2, 1};
  box.ToPolyline(l);
  EXPECT_TRUE(l.IsClosed());
  EXPECT_EQ(Points(l), (std::vector<CGePoint>{{0, 0}, {0, 1}, {2, 1}, {2, 0}}));
}

// Edges far from the point are passed over before the exact box test; a point on
// or within the tolerance of an edge must still be reported on it, at any scale.
TEST_F(PolylineTest, OutlineContainsPointFindsEveryEdgeTheBoxTestFinds) {
  // The fixed seed repeats the same outlines on each run, so a round number in a failure message
  // is enough to reproduce it.
  std::mt19937_64 rng(411);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double t = GePointTolerance();
  int onEdge = 0;
  for (int round = 0; round < 3000; ++round) {
    const double scale = std::pow(10.0, -3 + (round % 7) * 2);  // 1e-3 .. 1e9
    const double origin = round % 3 == 0 ? 1e6 : 0.0;
    std::vector<CGePoint> pts;
    const int n = 3 + round % 6;
    for (int i = 0; i < n; ++i) pts.push_back({origin + unit(rng) * scale, origin - unit(rng) * scale});
    if (round % 5 == 0) pts[1].y = pts[0].y;  // a horizontal edge
    if (round % 7 == 0) pts[2].x = pts[1].x;  // a vertical one
    // On an edge, off it by about the tolerance either way, or anywhere.
    const std::size_t e = static_cast<std::size_t>(round) % pts.size();
    const CGePoint& a = pts[e];
    // The index wraps, so the chosen edge can be the closing one. In odd rounds the outline is
    // open and that edge is not part of it.
    const CGePoint& b = pts[(e + 1) % pts.size()];
    const double u = unit(rng);
    CGePoint p{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
    switch (round % 4) {
      // The shift runs from -1.1 to 1.1 tolerances, so points fall on both sides of the limit.
      case 1: p.y += t * (unit(rng) * 2.2 - 1.1); break;
      case 2: p.x += t * (unit(rng) * 2.2 - 1.1); break;
      case 3: p = {origin + unit(rng) * scale, origin - unit(rng) * scale}; break;
      default: break;
    }
    const bool closed = round % 2 == 0;
    GxExtents box;
    // The expected answer: a box of one tolerance around p that touches some edge means p is on
    // the outline.
    box.SetAroundPoint(p, t);
    bool hit = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) hit = hit || box.HitSegment(CGeLine(pts[i], pts[i + 1]));
    if (closed) hit = hit || box.HitSegment(CGeLine(pts.back(), pts.front()));
    const int got = OutlineContainsPoint(pts.data(), pts.size(), closed, p);
    if (hit) {
      EXPECT_EQ(got, 2) << "round " << round;
      ++onEdge;
    } else {
      EXPECT_NE(got, 2) << "round " << round;
    }
  }
  // Guards against the comparison passing for lack of points that are really on an edge.
  EXPECT_GT(onEdge, 500);
}

}  // namespace
