/*
 * Tests the smooth connection solver with hand-computed layouts and with general checks on the
 * resulting chain. Most solver tests build two edges, run Solve into a local list, copy the pieces
 * into a vector and compare them by index. Where exact points would be tedious to derive,
 * ExpectSmoothChain checks continuity and tangency instead. Tidy, CircleTangents and the record
 * helpers are also called directly, to reach cases that are hard to set up through Solve.
 */
#include "engine/geometry/smooth_conn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

GxSmoothEdge Line(double x1, double y1, double x2, double y2) {
  GxSmoothEdge e;
  e.kind = GxSmoothEdge::kLine;
  e.start = {x1, y1};
  e.end = {x2, y2};
  return e;
}

GxSmoothEdge Arc(CGePoint start, CGePoint end, CGePoint centre, bool clockwise) {
  GxSmoothEdge e;
  e.kind = GxSmoothEdge::kArc;
  e.start = start;
  e.end = end;
  e.centre = centre;
  e.clockwise = clockwise ? 1 : 0;
  return e;
}

std::vector<GxSmoothEdge> Pieces(const GxSmoothPieceList& list) {
  std::vector<GxSmoothEdge> out;
  // The copies keep their `next` pointers into the list, so the tests step through the vector by
  // index.
  for (const GxSmoothEdge* e = list.First(); e; e = e->next) out.push_back(*e);
  return out;
}

void ExpectPoint(const CGePoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-5);
  EXPECT_NEAR(p.y, y, 1e-5);
}

// The pieces run end to end from P to Q, and every arc meets its neighbours
// tangentially (its radius is perpendicular to the line it joins).
void ExpectSmoothChain(const std::vector<GxSmoothEdge>& pieces, CGePoint p, CGePoint q) {
  ASSERT_FALSE(pieces.empty());
  ExpectPoint(pieces.front().start, p.x, p.y);
  ExpectPoint(pieces.back().end, q.x, q.y);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) ExpectPoint(pieces[i].end, pieces[i + 1].start.x, pieces[i + 1].start.y);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].IsArc()) continue;
    const GxSmoothEdge& arc = pieces[i];
    // Both ends must lie on the same circle, or the centre would not fit the piece.
    EXPECT_NEAR(arc.start.DistanceTo(arc.centre), arc.end.DistanceTo(arc.centre), 1e-6);
    for (std::size_t j : {i - 1, i + 1}) {
      // For i = 0, i - 1 wraps round to a huge index, which this bound drops together with the one
      // past the end.
      if (j >= pieces.size() || pieces[j].IsArc()) continue;
      const GxSmoothEdge& line = pieces[j];
      const CGePoint at = j > i ? arc.end : arc.start;
      // The product is not normalised, so its tolerance scales with the radius and the line
      // length.
      const double dot = (at.x - arc.centre.x) * (line.end.x - line.start.x) +
                         (at.y - arc.centre.y) * (line.end.y - line.start.y);
      EXPECT_NEAR(dot, 0.0, 1e-6) << "arc " << i << " is not tangent to line " << j;
    }
  }
}

TEST(SmoothConnTest, PerpendicularLinesGiveArcLineArc) {
  // Both circles have radius 2 and centres (10, 2) and (18, 10), so the line is their centre line
  // shifted sideways: it also runs at 45 degrees, by (8, 8).
  const GxSmoothEdge first = Line(0, 0, 10, 0), second = Line(20, 10, 20, 20);
  const double radius = 2.0;
  GxSmoothPieceList result;
  GxSmoothConn conn(&first, &second, radius, result);
  ASSERT_EQ(conn.Solve(), 1);
  const auto pieces = Pieces(result);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_TRUE(pieces[0].IsArc());
  EXPECT_FALSE(pieces[0].clockwise);
  ExpectPoint(pieces[0].centre, 10, 2);
  ExpectPoint(pieces[0].start, 10, 0);
  ExpectPoint(pieces[0].end, 11.41421, 0.58579);
  EXPECT_FALSE(pieces[1].IsArc());
  ExpectPoint(pieces[1].end, 19.41421, 8.58579);
  EXPECT_TRUE(pieces[2].IsArc());
  EXPECT_FALSE(pieces[2].clockwise);
  ExpectPoint(pieces[2].centre, 18, 10);
  ExpectPoint(pieces[2].end, 20, 10);
  ExpectSmoothChain(pieces, {10, 0}, {20, 10});
}

TEST(SmoothConnTest, LinesInLineGiveOneLine) {
  // The straight case is settled before a circle is made, so the radius has no influence here.
  const GxSmoothEdge first = Line(0, 0, 10, 0), second = Line(15, 0, 20, 0);
  const double radius = 2.0;
  GxSmoothPieceList result;
  ASSERT_EQ(GxSmoothConn(&first, &second, radius, result).Solve(), 1);
  const auto pieces = Pieces(result);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_FALSE(pieces[0].IsArc());
  ExpectPoint(pieces[0].start, 10, 0);
  ExpectPoint(pieces[0].end, 15, 0);
}

TEST(SmoothConnTest, ConnectionsThatAreNotStraightStaySmooth) {
  struct Case {
    const char* name;
    GxSmoothEdge first, second;
  };
  // These miss the straight case for different reasons: the first lies in line but points back,
  // the second turns by 90 degrees, and the third keeps its direction but is shifted by 5.
  const Case cases[] = {
      {"second line backwards", Line(0, 0, 10, 0), Line(20, 0, 15, 0)},
      {"arc to line", Arc({5, 0}, {0, 5}, {0, 0}, false), Line(-10, 10, -10, 20)},
      {"line to clockwise arc", Line(0, 0, 10, 0), Arc({20, 5}, {25, 0}, {20, 0}, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double radius = 1.0;
    GxSmoothPieceList result;
    ASSERT_EQ(GxSmoothConn(&c.first, &c.second, radius, result).Solve(), 1);
    const auto pieces = Pieces(result);
    // Two is the lower bound because the last arc is left out when the line already ends at Q.
    EXPECT_GE(pieces.size(), 2u);
    ExpectSmoothChain(pieces, c.first.end, c.second.start);
  }
}

TEST(SmoothConnTest, BothShortEndArcsFoldIntoOneLine) {
  // Nearly in line: both tangent arcs are shorter than 0.01.
  const GxSmoothEdge first = Line(0, 0, 10, 0), second = Line(20, 0.03, 30, 0.03);
  // The sideways offset of 0.03 is too large for the straight case. The line slopes by 0.03 / 10 =
  // 0.003, so at radius 2 each end arc has a chord of about 0.006, below the 0.01 limit.
  const double radius = 2.0;
  GxSmoothPieceList result;
  ASSERT_EQ(GxSmoothConn(&first, &second, radius, result).Solve(), 1);
  const auto pieces = Pieces(result);
  ASSERT_EQ(pieces.size(), 1u);
  ExpectPoint(pieces[0].start, 10, 0);
  ExpectPoint(pieces[0].end, 20, 0.03);
}

TEST(SmoothConnTest, TidyKeepsAShortLastArcWhenTheFirstIsLong) {
  // Tidy works on the list alone, so these edges only satisfy the constructor.
  const GxSmoothEdge dummy = Line(0, 0, 1, 0);
  const double radius = 1.0;
  GxSmoothPieceList list;
  list.Append(Arc({0, 0}, {1, 1}, {1, 0}, false));
  list.Append(Line(1, 1, 5, 1));
  // The chord is 0.001, but the first arc's is about 1.41, and a short last arc is folded only
  // together with a short first one.
  list.Append(Arc({5, 1}, {5.001, 1}, {5, 0}, true));
  GxSmoothConn(&dummy, &dummy, radius, list).Tidy();
  std::size_t n = 0;
  list.Count(n);
  EXPECT_EQ(n, 3u);

  GxSmoothPieceList shortFirst;
  shortFirst.Append(Arc({0, 0}, {0.001, 0}, {0, 1}, false));
  shortFirst.Append(Line(0.001, 0, 5, 1));
  // This chord is about 1.41, so only the first arc goes and the line is pulled back to its start.
  shortFirst.Append(Arc({5, 1}, {6, 2}, {6, 1}, true));
  GxSmoothConn(&dummy, &dummy, radius, shortFirst).Tidy();
  const auto pieces = Pieces(shortFirst);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FALSE(pieces[0].IsArc());
  ExpectPoint(pieces[0].start, 0, 0);
}

TEST(SmoothConnTest, FailuresLeaveNoPieces) {
  const GxSmoothEdge first = Line(0, 0, 10, 0);
  const double radius = 2.0;
  GxSmoothPieceList result;
  EXPECT_EQ(GxSmoothConn(&first, nullptr, radius, result).Solve(), -1);
  // A zero-length working line has no direction to leave along.
  const GxSmoothEdge point = Line(5, 5, 5, 5), second = Line(20, 10, 20, 20);
  // Both direction components are zero, so the straight case is ruled out, and MakeTangentCircle
  // then refuses the zero length.
  EXPECT_EQ(GxSmoothConn(&point, &second, radius, result).Solve(), 0);
  EXPECT_EQ(result.First(), nullptr);
}

TEST(SmoothConnTest, CircleTangentsByPosition) {
  const GxSmoothEdge a = Arc({1, 0}, {1, 0}, {0, 0}, false);
  CGePoint onA[4], onB[4];
  struct Case {
    const char* name;
    CGePoint centre;
    double rb;
    int count;
  };
  // Circle a has radius 1 about the origin. The counts change where the distance equals the sum of
  // the radii (2 = 1 + 1) or their difference (0.5 = 1 - 0.5).
  const Case cases[] = {
      {"apart", {10, 0}, 1, 4},
      {"touching outside", {2, 0}, 1, 3},
      {"overlapping", {1, 0}, 1, 2},
      {"touching inside", {0.5, 0}, 0.5, 1},
      {"inside", {0.1, 0}, 0.5, -1},
      {"same circle", {0, 0}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GxSmoothEdge b = Arc({c.centre.x + c.rb, c.centre.y}, {c.centre.x + c.rb, c.centre.y}, c.centre, false);
    const int k = GxSmoothConn::CircleTangents(a, b, 1.0, c.rb, c.centre.DistanceTo({0, 0}), onA, onB);
    EXPECT_EQ(k, c.count);
    // A count of -1 skips the loop, so the point arrays are not read when nothing was found.
    for (int i = 0; i < k; ++i) {
      EXPECT_NEAR(onA[i].DistanceTo({0, 0}), 1.0, 1e-9);
      EXPECT_NEAR(onB[i].DistanceTo(c.centre), c.rb, 1e-9);
    }
  }
  EXPECT_EQ(GxSmoothConn::CircleTangents(a, Line(0, 0, 1, 0), 1, 1, 5, onA, onB), -1);
}

TEST(SmoothConnTest, RecordHelpers) {
  GxSmoothEdge to;
  const GxSmoothEdge arc = Arc({1, 0}, {0, 1}, {0, 0}, false);
  EXPECT_FALSE(GxSmoothConn::CopyEdge(nullptr, &arc));
  EXPECT_FALSE(GxSmoothConn::CopyEdge(&to, nullptr));
  ASSERT_TRUE(GxSmoothConn::CopyEdge(&to, &arc));
  EXPECT_TRUE(to.IsArc());
  ExpectPoint(to.centre, 0, 0);

  // A counter-clockwise quarter arc ends at (0, 1) travelling in -x.
  const GxSmoothEdge w = GxSmoothConn::ArcTangentLine(arc, true);
  ExpectPoint(w.start, 1, 1);
  ExpectPoint(w.end, 0, 1);
  double cross = -1;
  // Both lie on y = 1 and the cross product is exactly 0; raising the edge to y = 2 below makes it
  // 1.
  EXPECT_TRUE(GxSmoothConn::IsInLine(w, Line(-3, 1, -5, 1), cross));
  EXPECT_EQ(cross, 0.0);
  EXPECT_FALSE(GxSmoothConn::IsInLine(w, Line(-3, 2, -5, 2), cross));
  EXPECT_NE(cross, 0.0);
  EXPECT_FALSE(GxSmoothConn::IsInLine(w, arc, cross));
}

}  // namespace
