// Generated contours through every algorithm: nothing may crash, and what the
// algorithms report as done must hold.
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/hatch.h"
#include "app/cam/poly_bool_calc.h"

namespace {

// A star-shaped closed contour about (cx, cy): radii vary, some edges are arcs that
// bulge outward a little.
DVVertexList Star(std::mt19937& rng, double cx, double cy) {
  std::uniform_real_distribution<double> radius(2.0, 5.0);
  std::uniform_int_distribution<int> count(3, 12);
  std::uniform_int_distribution<int> coin(0, 3);
  const int n = count(rng);
  DVVertexList list;
  std::vector<TPoint2d> pts;
  for (int i = 0; i < n; ++i) {
    const double a = kTwoPi * i / n;
    const double r = radius(rng);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  list.Append(DVPolyVertex(pts[0]));
  for (int i = 1; i <= n; ++i) {
    const TPoint2d& a = pts[static_cast<std::size_t>(i - 1)];
    const TPoint2d& b = pts[static_cast<std::size_t>(i % n)];
    if (coin(rng) == 0) {
      CArc arc;
      arc.SetFromBulge(a, b, 0.2);  // counter-clockwise, bulging outward
      list.Append(DVPolyVertex(b, arc.GetCenterAndSense()));
    } else {
      list.Append(DVPolyVertex(b));
    }
  }
  return list;
}

TEST(RobustnessTest, GeneratedContours) {
  std::mt19937 rng(2024);
  CLogCapture quiet;
  int offsetsDone = 0;
  int unions = 0;
  for (int round = 0; round < 150; ++round) {
    const DVVertexList a = Star(rng, 0, 0);
    const DVVertexList b = Star(rng, 3, 1);

    for (int direction : {0, 1}) {
      Handle(DVDrill) d = new DVDrill();
      d->m_seqVertex = CopyVertexList(a);
      const int rc = d->OffsetContour(0.3, 0.03, 0.15, direction);
      if (rc > 0) {
        ++offsetsDone;
        EXPECT_TRUE(IsListClosed(d->m_seqVertex)) << round;
        EXPECT_EQ(HasSelfIntersection(d->m_seqVertex), 0) << round;
        const double before = std::fabs(ContourArea(a));
        const double after = std::fabs(ContourArea(d->m_seqVertex));
        if (direction == 1) EXPECT_LT(after, before) << round;
        else EXPECT_GT(after, before) << round;
      } else {
        EXPECT_EQ(d->m_nColor, 7);
      }
    }

    CPolyBoolCalc calc(a, b);
    DVLoopList loops;
    int relation = -1;
    if (calc.Union(loops, relation)) {
      ++unions;
      const double area = std::fabs(ContourArea(loops.First()));
      EXPECT_GE(area + 1e-6, std::fabs(ContourArea(a))) << round;
      EXPECT_GE(area + 1e-6, std::fabs(ContourArea(b))) << round;
    }

    Handle(DVDrill) h = new DVDrill();
    h->m_seqVertex = CopyVertexList(a);
    DVDrillList segments;
    HatchDrill(segments, *h, 0.37, 0.3 + round * 0.01);
    for (const Handle(DVDrill)& s : segments) {
      const TPoint2d p = s->m_seqVertex.Point(1);
      const TPoint2d q = s->m_seqVertex.Point(2);
      int on = 0;
      EXPECT_EQ(DVDrill::IsPointInContour(a, {(p.x + q.x) / 2, (p.y + q.y) / 2}, on, 5e-4), 1) << round;
    }
  }
  EXPECT_GT(offsetsDone, 250);
  EXPECT_GT(unions, 100);
}

bool SameVertices(const DVVertexList& a, const DVVertexList& b) {
  if (a.Length() != b.Length()) return false;
  for (int i = 1; i <= a.Length(); ++i) {
    const DVPolyVertex& u = a.Value(i);
    const DVPolyVertex& v = b.Value(i);
    if (u.pt.x != v.pt.x || u.pt.y != v.pt.y || u.arc.nSense != v.arc.nSense || u.arc.fCx != v.arc.fCx ||
        u.arc.fCy != v.arc.fCy) {
      return false;
    }
  }
  return true;
}

// A contour attached to a block as the job data attaches it, so that an offset that
// added, dropped or replaced contours of its owner would show in the block.
Handle(DVDrill) InBlock(DVBlock& block, const DVVertexList& list) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = CopyVertexList(list);
  AttachDrillToBlock(d, block);
  return d;
}

void ExpectOnlyContourOf(const DVBlock& block, const Handle(DVDrill)& d) {
  ASSERT_EQ(block.m_seqDrill.Length(), 1);
  EXPECT_EQ(block.m_seqDrill.Value(1), d);
  EXPECT_EQ(d->m_pOwnerBlock, &block);
}

// Degenerate contours through every algorithm: no crash, the offset answers the code
// its failure table gives and leaves the contour and its block as they were, and
// every clean-up and boolean step answers what it did to the contour.
TEST(RobustnessTest, DegenerateInputs) {
  CLogCapture quiet;
  struct Steps {
    int selfIntersecting;     // HasSelfIntersection
    int processedLength;      // vertices after ProcessSelfIntersections (which answers 1)
    int shortEdges, shortLength;          // RemoveShortEdges(0.1) and the vertices after it
    int collinear, collinearLength;       // RemoveCollinearVertices and the vertices after it
    int unions, relation;                 // Union with the unit square
    double unionArea;                     // area of its outer loop
    int interRelation;                    // FindInterPoints of the square against the contour
    std::size_t interPoints;
  };
  struct Case {
    const char* name;
    DVVertexList input;
    int inward;   // code of an inward offset by 1
    int outward;  // code of an outward offset by 1
    Steps steps;
    bool encloses = false;  // has an inside (and (0.5, 0.5) lies on it)
  };
  // A degenerate contour at the square's corner leaves the union the square itself.
  const Case cases[] = {
      {"empty", DVVertexList(), OFFSET_NOT_CLOSED, OFFSET_NOT_CLOSED, {0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0}},
      {"one vertex", MakeList({{0, 0}}), OFFSET_NOT_CLOSED, OFFSET_NOT_CLOSED, {0, 1, 0, 1, 0, 1, 0, 3, 0, 2, 0}},
      {"zero-length edge", MakeList({{0, 0}, {0, 0}}), OFFSET_INVALID, OFFSET_INVALID,
       {0, 2, 0, 2, 0, 2, 1, 1, 1.0, 2, 1}},
      {"repeated vertex", MakeList({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}), OFFSET_INVALID, OFFSET_INVALID,
       {1, 4, 1, 1, 1, 5, 1, 1, 1.0, 2, 1}},
      {"there and back", MakeList({{0, 0}, {1, 0}, {2, 0}, {0, 0}}), OFFSET_TOO_SMALL, OFFSET_NO_SIDE,
       {0, 4, 0, 4, 0, 4, 0, 3, 0, 0, 2}},
      {"sub-micron triangle", MakeList({{0, 0}, {1e-7, 0}, {1e-7, 1e-7}, {0, 0}}), OFFSET_INVALID, OFFSET_INVALID,
       {1, 4, 0, 4, 1, 4, 1, 1, 1.0, 2, 1}},
      {"two half circles smaller than the offset",
       MakeList({{0, 0}, {1, 0, SENSE_CW, 0.5, 0}, {0, 0, SENSE_CW, 0.5, 0}}), OFFSET_NO_SIDE, OFFSET_NO_SIDE,
       {0, 3, 0, 3, 1, 3, 1, 0, 1.0 + kPi / 8, 0, 2}, true},
      {"circle of radius 0", MakeList({{0, 0}, {0, 0, SENSE_CCW, 0, 0}}), OFFSET_INVALID, OFFSET_DONE,
       {0, 2, 0, 2, 0, 2, 1, 1, 1.0, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int direction : {1, 0}) {
      SCOPED_TRACE(direction == 1 ? "inward" : "outward");
      DVBlock block;
      Handle(DVDrill) d = InBlock(block, c.input);
      const int rc = d->OffsetContour(1, 0.1, 0.5, direction);
      EXPECT_EQ(rc, direction == 1 ? c.inward : c.outward);
      ExpectOnlyContourOf(block, d);
      if (rc < 0) {
        EXPECT_TRUE(SameVertices(d->m_seqVertex, c.input));
        EXPECT_EQ(d->m_nColor, 7);
      }
    }
    const Steps& e = c.steps;
    EXPECT_EQ(HasSelfIntersection(c.input), e.selfIntersecting);
    DVVertexList processed = CopyVertexList(c.input);
    EXPECT_EQ(DVDrill::ProcessSelfIntersections(processed), 1);
    EXPECT_EQ(processed.Length(), e.processedLength);
    DVVertexList shortened = CopyVertexList(c.input);
    EXPECT_EQ(DVDrill::RemoveShortEdges(shortened, 0.1), e.shortEdges);
    EXPECT_EQ(shortened.Length(), e.shortLength);
    if (e.shortEdges == 0) {
      EXPECT_TRUE(SameVertices(shortened, c.input));
    }
    DVVertexList straightened = CopyVertexList(c.input);
    EXPECT_EQ(DVDrill::RemoveCollinearVertices(straightened), e.collinear);
    EXPECT_EQ(straightened.Length(), e.collinearLength);
    if (e.collinear == 0) {
      EXPECT_TRUE(SameVertices(straightened, c.input));
    }
    int on = 0;
    EXPECT_EQ(DVDrill::IsPointInContour(c.input, {0.5, 0.5}, on, 5e-4), c.encloses ? 1 : 0);
    CPolyBoolCalc calc(c.input, Square(0, 0, 1));
    DVLoopList loops;
    int relation = -1;
    EXPECT_EQ(calc.Union(loops, relation), e.unions);
    EXPECT_EQ(relation, e.relation);
    EXPECT_EQ(loops.Length(), e.unions);
    if (!loops.IsEmpty()) {
      EXPECT_TRUE(IsListClosed(loops.First()));
      EXPECT_NEAR(std::fabs(ContourArea(loops.First())), e.unionArea, 1e-3);
    }
    CInterPointList points;
    EXPECT_EQ(CPolyBoolCalc(Square(0, 0, 1), c.input).FindInterPoints(points), e.interRelation);
    EXPECT_EQ(points.size(), e.interPoints);
    Handle(DVDrill) h = new DVDrill();
    h->m_seqVertex = CopyVertexList(c.input);
    DVDrillList segments;
    HatchDrill(segments, *h, 0.1, 0.5);
    EXPECT_EQ(segments.IsEmpty(), !c.encloses);
  }
}

// A distance that is not a positive number, and an inward offset wider than the
// contour, fail and leave the contour as it was; the callers' own half distance
// refuses the square before the offset is tried.
TEST(RobustnessTest, OffsetsThatCannotBeMade) {
  CLogCapture quiet;
  struct Case {
    const char* name;
    DVVertexList input;
    double distance, halfDistance;
    int expected;
  };
  const Case cases[] = {
      {"zero distance", Square(0, 0, 10), 0.0, 0.0, OFFSET_INVALID},
      {"negative distance", Square(0, 0, 10), -1.0, -0.5, OFFSET_INVALID},
      {"NaN distance", Square(0, 0, 10), std::nan(""), 0.5, OFFSET_INVALID},
      {"square folded onto itself", Square(0, 0, 1), 1.0, 0.0, OFFSET_RESULT_TOO_SMALL},
      {"rectangle folded past itself", MakeList({{0, 0}, {4, 0}, {4, 1}, {0, 1}, {0, 0}}), 1.0, 0.0,
       OFFSET_RESULT_TOO_SMALL},
      {"triangle wider than its inner circle", MakeList({{0, 0}, {10, 0}, {5, 1}, {0, 0}}), 0.6, 0.3,
       OFFSET_RESULT_TOO_SMALL},
      {"square refused by the half distance", Square(0, 0, 1), 1.0, 0.5, OFFSET_TOO_SMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DVBlock block;
    Handle(DVDrill) d = InBlock(block, c.input);
    EXPECT_EQ(d->OffsetContour(c.distance, c.distance / 10, c.halfDistance, 1), c.expected);
    EXPECT_TRUE(SameVertices(d->m_seqVertex, c.input));
    EXPECT_EQ(d->m_nColor, 7);
    ExpectOnlyContourOf(block, d);
  }
  // Just inside what the triangle can take, the offset is made.
  Handle(DVDrill) ok = new DVDrill();
  ok->m_seqVertex = MakeList({{0, 0}, {10, 0}, {5, 1}, {0, 0}});
  EXPECT_EQ(ok->OffsetContour(0.4, 0.04, 0.2, 1), OFFSET_DONE);
}

}  // namespace
