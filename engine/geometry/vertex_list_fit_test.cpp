#include "engine/geometry/vertex_list_fit.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"

namespace {

class VertexListFitTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
  void Source(std::initializer_list<CGePoint> pts) {
    src.Clear();
    for (const CGePoint& p : pts) src.AddVertex(p);
  }
  std::vector<CGePoint> Out() const {
    std::vector<CGePoint> v;
    for (const CGeVertex* x = out.First(); x; x = x->NextVertex()) v.push_back(x->Point());
    return v;
  }
  CGePolyline src, out;
};

TEST_F(VertexListFitTest, TwoVerticesAreCopiedByEveryFit) {
  Source({{0, 0}, {1, 1}});
  src.SetClosed(true);
  for (int fit : {0, 5, 6, 7, 99, 101, 102}) {
    EXPECT_FALSE(FitList(fit, src, out, false, 8)) << fit;
    EXPECT_EQ(out.Count(), 2u) << fit;
    EXPECT_TRUE(out.IsClosed()) << fit;
  }
}

TEST_F(VertexListFitTest, QuadPieceRunsFromEndToEnd) {
  Source({{0, 0}, {1, 1}, {2, 0}});
  ASSERT_TRUE(FitListQuad(src, out, false, 4));
  const std::vector<CGePoint> pts = Out();
  const CGePoint want[5] = {{0, 0}, {0.5, 0.375}, {1, 0.5}, {1.5, 0.375}, {2, 0}};
  ASSERT_EQ(pts.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(pts[i].x, want[i].x, 1e-12);
    EXPECT_NEAR(pts[i].y, want[i].y, 1e-12);
  }
  ASSERT_TRUE(FitListQuad(src, out, false, 100));
  EXPECT_EQ(Out().size(), 2u);  // only the first and last vertices
}

TEST_F(VertexListFitTest, LinQuadMarksTheEndsOfAnOpenSource) {
  Source({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  FitListLinQuad(src, out, false, 4);
  EXPECT_EQ(src.First()->flags, 1);
  EXPECT_EQ(src.Last()->flags, 1);
}

// The two quadratic fits differ only in which vertices are corners: the ends of
// an open list for the plain one, every marked vertex for the mixed one.
TEST_F(VertexListFitTest, QuadAndLinQuadAgreeWhenOnlyTheEndsAreMarked) {
  Source({{0, 0}, {1, 2}, {3, 2}, {4, 0}, {6, 1}});
  CGePolyline quad;
  ASSERT_TRUE(FitListQuad(src, quad, false, 4));
  ASSERT_TRUE(FitListLinQuad(src, out, false, 4));
  ASSERT_EQ(out.Count(), quad.Count());
  for (const CGeVertex *a = quad.First(), *b = out.First(); a && b; a = a->NextVertex(), b = b->NextVertex())
    EXPECT_EQ(a->Point(), b->Point());
}

TEST_F(VertexListFitTest, MarkedVertexStaysAPointThatItsNeighboursPiecesReach) {
  Source({{0, 0}, {1, 2}, {3, 2}, {4, 0}, {6, 1}});
  CGeVertex* sharp = src.First()->NextVertex()->NextVertex();  // (3, 2)
  sharp->flags = 1;
  ASSERT_TRUE(FitListLinQuad(src, out, false, 4));
  const std::vector<CGePoint> pts = Out();
  // (0,0); the piece at (1,2) runs from (0,0) to the corner, so it starts on the
  // first point (a repeated point is not added); the corner; the piece at (4,0)
  // from the corner to the marked end; (6,1).
  ASSERT_EQ(pts.size(), 9u);
  EXPECT_EQ(pts[0], CGePoint(0, 0));
  EXPECT_EQ(pts[1], CGePoint(0.5625, 0.875));  // a quarter along the parabola over (1,2)
  EXPECT_EQ(pts[4], CGePoint(3, 2));
  EXPECT_EQ(pts[5], CGePoint(3.5625, 1.1875));  // a quarter along the parabola over (4,0)
  EXPECT_EQ(pts.back(), CGePoint(6, 1));
}

TEST_F(VertexListFitTest, BezierOfFiveVerticesEndsStraight) {
  Source({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}});
  ASSERT_TRUE(FitListBezier(src, out, false, 4));
  const std::vector<CGePoint> pts = Out();
  ASSERT_EQ(pts.size(), 6u);  // V0, 3 interior, V3, V4
  EXPECT_EQ(pts[4], CGePoint(1, 0));
  EXPECT_EQ(pts[5], CGePoint(2, 0));
}

TEST_F(VertexListFitTest, RoundWithFewStepsKeepsTangentPoints) {
  Source({{0, 0}, {10, 0}, {10, 10}});
  src.First()->NextVertex()->bulge = 2;  // radius
  ASSERT_TRUE(FitListRound(src, out, false, 8));
  const std::vector<CGePoint> pts = Out();
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_NEAR(pts[1].x, 8, 1e-9);
  EXPECT_NEAR(pts[2].y, 2, 1e-9);
}

TEST_F(VertexListFitTest, BulgeStepsAreClampedPerCircle) {
  Source({{0, 0}, {2, 0}, {4, 0}});
  src.First()->bulge = 1;
  FitListBulge(src, out, false, 1000);
  const std::size_t fine = out.Count();
  FitListBulge(src, out, false, 512);
  EXPECT_EQ(out.Count(), fine);
  FitListBulge(src, out, false, 3);
  const std::size_t coarse = out.Count();
  FitListBulge(src, out, false, 16);
  EXPECT_EQ(out.Count(), coarse);
  EXPECT_LT(coarse, fine);
}

}  // namespace
