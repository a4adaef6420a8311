// Generated contours through every algorithm: nothing may crash, and what the
// algorithms report as done must hold.
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/cam/block.h"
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

// Degenerate contours through every algorithm: no crash, and the offset answers the
// code its failure table gives, leaving the contour and its block as they were.
TEST(RobustnessTest, DegenerateInputs) {
  CLogCapture quiet;
  struct Case {
    const char* name;
    DVVertexList input;
    int inward;   // code of an inward offset by 1
    int outward;  // code of an outward offset by 1
    bool encloses = false;  // has an inside (and (0.5, 0.5) lies on it)
  };
  const Case cases[] = {
      {"empty", DVVertexList(), OFFSET_NOT_CLOSED, OFFSET_NOT_CLOSED},
      {"one vertex", MakeList({{0, 0}}), OFFSET_NOT_CLOSED, OFFSET_NOT_CLOSED},
      {"zero-length edge", MakeList({{0, 0}, {0, 0}}), OFFSET_INVALID, OFFSET_INVALID},
      {"repeated vertex", MakeList({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}), OFFSET_INVALID, OFFSET_INVALID},
      {"there and back", MakeList({{0, 0}, {1, 0}, {2, 0}, {0, 0}}), OFFSET_TOO_SMALL, OFFSET_NO_SIDE},
      {"sub-micron triangle", MakeList({{0, 0}, {1e-7, 0}, {1e-7, 1e-7}, {0, 0}}), OFFSET_INVALID, OFFSET_INVALID},
      {"two half circles smaller than the offset",
       MakeList({{0, 0}, {1, 0, SENSE_CW, 0.5, 0}, {0, 0, SENSE_CW, 0.5, 0}}), OFFSET_NO_SIDE, OFFSET_NO_SIDE, true},
      {"circle of radius 0", MakeList({{0, 0}, {0, 0, SENSE_CCW, 0, 0}}), OFFSET_INVALID, OFFSET_DONE},
  };
  for (const Case& c : cases) {
    for (int direction : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (direction == 1 ? ", inward" : ", outward"));
      Handle(DVDrill) d = new DVDrill();
      d->m_seqVertex = CopyVertexList(c.input);
      DVBlock block;
      block.m_seqDrill.Append(d);
      const int rc = d->OffsetContour(1, 0.1, 0.5, direction);
      EXPECT_EQ(rc, direction == 1 ? c.inward : c.outward);
      EXPECT_EQ(block.m_seqDrill.Length(), 1);
      if (rc < 0) {
        EXPECT_TRUE(SameVertices(d->m_seqVertex, c.input));
        EXPECT_EQ(d->m_nColor, 7);
      }
    }
    DVVertexList copy = CopyVertexList(c.input);
    HasSelfIntersection(copy);
    DVDrill::ProcessSelfIntersections(copy);
    DVDrill::RemoveShortEdges(copy, 0.1);
    DVDrill::RemoveCollinearVertices(copy);
    int on = 0;
    EXPECT_EQ(DVDrill::IsPointInContour(c.input, {0.5, 0.5}, on, 5e-4), c.encloses ? 1 : 0) << c.name;
    CPolyBoolCalc calc(c.input, Square(0, 0, 1));
    DVLoopList loops;
    int relation = 0;
    calc.Union(loops, relation);
    CInterPointList points;
    CPolyBoolCalc(Square(0, 0, 1), c.input).FindInterPoints(points);
    Handle(DVDrill) h = new DVDrill();
    h->m_seqVertex = CopyVertexList(c.input);
    DVDrillList segments;
    HatchDrill(segments, *h, 0.1, 0.5);
    EXPECT_EQ(segments.IsEmpty(), !c.encloses) << c.name;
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
    Handle(DVDrill) d = new DVDrill();
    d->m_seqVertex = CopyVertexList(c.input);
    DVBlock block;
    block.m_seqDrill.Append(d);
    EXPECT_EQ(d->OffsetContour(c.distance, c.distance / 10, c.halfDistance, 1), c.expected);
    EXPECT_TRUE(SameVertices(d->m_seqVertex, c.input));
    EXPECT_EQ(d->m_nColor, 7);
    EXPECT_EQ(block.m_seqDrill.Length(), 1);
  }
  // Just inside what the triangle can take, the offset is made.
  Handle(DVDrill) ok = new DVDrill();
  ok->m_seqVertex = MakeList({{0, 0}, {10, 0}, {5, 1}, {0, 0}});
  EXPECT_EQ(ok->OffsetContour(0.4, 0.04, 0.2, 1), OFFSET_DONE);
}

}  // namespace
