// Generated contours through every algorithm: nothing may crash, and what the
// algorithms report as done must hold.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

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
  list.Append(new DVPolyVertex(pts[0]));
  for (int i = 1; i <= n; ++i) {
    const TPoint2d& a = pts[static_cast<std::size_t>(i - 1)];
    const TPoint2d& b = pts[static_cast<std::size_t>(i % n)];
    if (coin(rng) == 0) {
      CArc arc;
      arc.SetFromBulge(a, b, 0.2);  // counter-clockwise, bulging outward
      list.Append(new DVPolyVertex(b, arc.GetCenterAndSense()));
    } else {
      list.Append(new DVPolyVertex(b));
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
      const TPoint2d p = s->m_seqVertex.Value(1)->pt;
      const TPoint2d q = s->m_seqVertex.Value(2)->pt;
      int on = 0;
      EXPECT_EQ(DVDrill::IsPointInContour(a, {(p.x + q.x) / 2, (p.y + q.y) / 2}, on, 5e-4), 1) << round;
    }
  }
  EXPECT_GT(offsetsDone, 250);
  EXPECT_GT(unions, 100);
}

TEST(RobustnessTest, DegenerateInputs) {
  CLogCapture quiet;
  const DVVertexList inputs[] = {
      DVVertexList(),
      MakeList({{0, 0}}),
      MakeList({{0, 0}, {0, 0}}),
      MakeList({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}),
      MakeList({{0, 0}, {1, 0}, {2, 0}, {0, 0}}),
      MakeList({{0, 0}, {1e-7, 0}, {1e-7, 1e-7}, {0, 0}}),
      MakeList({{0, 0}, {1, 0, SENSE_CW, 0.5, 0}, {0, 0, SENSE_CW, 0.5, 0}}),
      MakeList({{0, 0}, {0, 0, SENSE_CCW, 0, 0}}),
  };
  for (const DVVertexList& in : inputs) {
    Handle(DVDrill) d = new DVDrill();
    d->m_seqVertex = CopyVertexList(in);
    d->OffsetContour(1, 0.1, 0.5, 1);
    d->m_seqVertex = CopyVertexList(in);
    d->OffsetContour(1, 0.1, 0.5, 0);
    DVVertexList copy = CopyVertexList(in);
    HasSelfIntersection(copy);
    DVDrill::ProcessSelfIntersections(copy);
    DVDrill::RemoveShortEdges(copy, 0.1);
    DVDrill::RemoveCollinearVertices(copy);
    int on = 0;
    DVDrill::IsPointInContour(in, {0.5, 0.5}, on, 5e-4);
    CPolyBoolCalc calc(in, Square(0, 0, 1));
    DVLoopList loops;
    int relation = 0;
    calc.Union(loops, relation);
    CInterPointList points;
    CPolyBoolCalc(Square(0, 0, 1), in).FindInterPoints(points);
    Handle(DVDrill) h = new DVDrill();
    h->m_seqVertex = CopyVertexList(in);
    DVDrillList segments;
    HatchDrill(segments, *h, 0.1, 0.5);
  }
}

}  // namespace
