/*
 * Builds small point sets in a CTinModel, gives them a boundary and checks the outline, the edits
 * to it and the triangles made inside. The triangulation tests run from hand-countable squares to
 * random clouds, where the one-shot run, the step run and two ways of choosing the third point are
 * held against each other. With CGAL available, the result is also compared with an independent
 * Delaunay triangulation. Random clouds use fixed seeds, so a failure repeats with the same
 * numbers within one standard library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "engine/tin/tin_front.h"
#include "engine/tin/tin_model.h"

#ifdef TIN_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace gx::tin {
namespace {

// The tests index this result: p[0] is (1,1), p[1] the middle, p[2] (0,0), p[3] (1,0) and p[4]
// (0,1). A braced list is evaluated left to right, so the points are also added in that order.
std::vector<CTinPoint*> Square5(CTinModel& m) {
  // Added in a scrambled order so that the walk's order shows.
  return {m.AddPointXYZ(1, 1, 3), m.AddPointXYZ(0.5, 0.5, 1.5), m.AddPointXYZ(0, 0, 0), m.AddPointXYZ(1, 0, 1),
          m.AddPointXYZ(0, 1, 2)};
}

TEST(TinBoundary, AutoBoundaryOfASquareRunsClockwiseFromLowerLeft) {
  CTinModel m;
  auto p = Square5(m);
  ASSERT_TRUE(m.AutoBoundary(0));
  ASSERT_EQ(m.BoundaryCount(), 4);
  EXPECT_EQ(m.GetBoundaryVertex(0), p[2]);  // (0,0)
  EXPECT_EQ(m.GetBoundaryVertex(1), p[4]);  // (0,1)
  EXPECT_EQ(m.GetBoundaryVertex(2), p[0]);  // (1,1)
  EXPECT_EQ(m.GetBoundaryVertex(3), p[3]);  // (1,0)
  // Index -1 wraps to the last vertex, while an index past the end gives null.
  EXPECT_EQ(m.GetBoundaryVertex(-1), p[3]);
  EXPECT_EQ(m.GetBoundaryVertex(4), nullptr);
  EXPECT_TRUE(m.boundaryDefined);
}

TEST(TinBoundary, TieOnSmallestXStartsAtSmallerY) {
  CTinModel m;
  m.AddPointXYZ(0, 5, 0);
  CTinPoint* low = m.AddPointXYZ(0, 1, 0);
  m.AddPointXYZ(3, 3, 0);
  ASSERT_TRUE(m.AutoBoundary(0));
  EXPECT_EQ(m.GetBoundaryVertex(0), low);
}

// Lets the walk go on until a progress call with code 1 reports a value of 3 or more.
bool CancelAtSecond(int code, int value, void*) { return !(code == 1 && value >= 3); }

TEST(TinBoundary, CancelKeepsPartialVerticesWithFlagCleared) {
  CTinModel m;
  // The angles run from 0 to 5.5 radians, less than a full turn, so all twelve points are distinct
  // and on the hull. An uncancelled walk would have more than the three vertices expected below.
  for (int i = 0; i < 12; ++i) m.AddPointXYZ(std::cos(i * 0.5), std::sin(i * 0.5), 0);
  EXPECT_FALSE(m.AutoBoundary(0, CancelAtSecond, nullptr));
  EXPECT_FALSE(m.boundaryDefined);
  EXPECT_EQ(m.BoundaryCount(), 3);
}

TEST(TinBoundary, VertexEditsAndLimits) {
  CTinModel m;
  auto p = Square5(m);
  ASSERT_TRUE(m.AutoBoundary(0));
  EXPECT_TRUE(m.RemoveBoundaryVertex(1));
  EXPECT_EQ(m.BoundaryCount(), 3);
  // Three vertices are the least a boundary may keep, so this removal is refused.
  EXPECT_FALSE(m.RemoveBoundaryVertex(0));
  EXPECT_TRUE(m.InsertBoundaryVertex(1, p[4]));
  EXPECT_EQ(m.GetBoundaryVertex(1), p[4]);
  // One point repeated is enough to fill the boundary to its limit, since only the count matters
  // for the refused insertion.
  std::vector<CTinPoint*> full(kMaxBoundary, p[1]);
  m.SetBoundaryPoints(full, true);
  EXPECT_FALSE(m.InsertBoundaryVertex(0, p[2]));
  EXPECT_EQ(m.BoundaryCount(), kMaxBoundary);
}

TEST(TinBoundary, PolylineMustRunClockwise) {
  CTinModel m;
  auto p = Square5(m);
  std::vector<TinOutlineVertex> ccw = {{0, 0, p[2]->number}, {1, 0, p[3]->number}, {1, 1, p[0]->number},
                                       {0, 1, p[4]->number}};
  EXPECT_FALSE(m.SetBoundaryFromPolyline(ccw));
  EXPECT_EQ(m.BoundaryCount(), 0);
  // Reversed, the outline runs (0,1), (1,1), (1,0), (0,0), which is clockwise. The point numbers
  // travel with their vertices.
  std::reverse(ccw.begin(), ccw.end());
  EXPECT_TRUE(m.SetBoundaryFromPolyline(ccw));
  EXPECT_EQ(m.BoundaryCount(), 4);
  EXPECT_TRUE(m.InsideBoundary(0.5, 0.2));
  EXPECT_FALSE(m.InsideBoundary(0, 0.5));  // on the outline
}

TEST(TinBoundary, DeletingPointsInsideKeepsTheOutline) {
  CTinModel m;
  auto p = Square5(m);
  ASSERT_TRUE(m.AutoBoundary(0));
  // Only the middle point goes. The four corners are boundary vertices and have to survive, or the
  // outline would lose its points.
  EXPECT_EQ(m.DeletePointsInBoundary(), 1);
  EXPECT_EQ(m.PointCount(), 4u);
  EXPECT_EQ(m.BoundaryCount(), 4);
}

// ---- triangulation

TEST(TinTriangulation, BareSquareGivesTwoClockwiseTriangles) {
  CTinModel m;
  m.AddPointXYZ(0, 0, 0);
  m.AddPointXYZ(0, 1, 0);
  m.AddPointXYZ(1, 1, 0);
  m.AddPointXYZ(1, 0, 0);
  ASSERT_TRUE(m.AutoBoundary(0));
  std::int64_t taken = 0, made = 0;
  ASSERT_TRUE(m.Triangulate(&taken, &made));
  EXPECT_EQ(taken, 4);
  // Four outline points and none inside give 4 - 2 = 2 triangles.
  EXPECT_EQ(made, 2);
  for (CTinTrian* t = m.FirstTrian(); t; t = t->NextTrian()) EXPECT_FALSE(t->IsCounterClockwise());
}

TEST(TinTriangulation, CounterClockwiseBoundaryIsTurnedAndOutlinePointTaken) {
  CTinModel m;
  CTinPoint* a = m.AddPointXYZ(0, 0, 0);
  CTinPoint* b = m.AddPointXYZ(2, 0, 0);
  CTinPoint* c = m.AddPointXYZ(2, 2, 0);
  CTinPoint* d = m.AddPointXYZ(0, 2, 0);
  CTinPoint* onEdge = m.AddPointXYZ(1, 0, 0);
  CTinPoint* outside = m.AddPointXYZ(5, 5, 0);
  m.SetBoundaryPoints({a, b, c, d}, true);  // counter-clockwise
  std::int64_t taken = 0, made = 0;
  ASSERT_TRUE(m.Triangulate(&taken, &made));
  // The four corners and the point on the lower edge are taken, while (5,5) is left out.
  EXPECT_EQ(taken, 5);
  // With the edge point the outline has five points, which split into 5 - 2 = 3 triangles.
  EXPECT_GE(made, 3);
  bool usesEdgePoint = false;
  for (CTinTrian* t = m.FirstTrian(); t; t = t->NextTrian()) {
    EXPECT_FALSE(t->IsCounterClockwise());
    usesEdgePoint |= t->HasVertex(onEdge);
    EXPECT_FALSE(t->HasVertex(outside));
  }
  EXPECT_TRUE(usesEdgePoint);
}

// Stops the run at the first progress call.
bool CancelNow(const CTinFront&, void*) { return false; }

TEST(TinTriangulation, CancelLeavesNoTrianglesInside) {
  CTinModel m;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.01, 0.99);
  m.AddPointXYZ(0, 0, 0);
  m.AddPointXYZ(0, 1, 0);
  m.AddPointXYZ(1, 1, 0);
  m.AddPointXYZ(1, 0, 0);
  for (int i = 0; i < 400; ++i) m.AddPointXYZ(u(rng), u(rng), 0);
  ASSERT_TRUE(m.AutoBoundary(0));
  ASSERT_TRUE(m.Triangulate(nullptr, nullptr));
  EXPECT_GT(m.TriangleCount(), 0u);
  // The first run filled the square. This one deletes those triangles before its front starts, so
  // cancelling leaves the region empty and does not bring them back.
  EXPECT_FALSE(m.Triangulate(nullptr, nullptr, CancelNow, nullptr));
  EXPECT_EQ(m.TriangleCount(), 0u);
}

TEST(TinTriangulation, StepModeMakesWhatTheOneShotMakes) {
  // Each call seeds its own generator, so both models get the same points in the same order and
  // their point numbers can be compared.
  auto build = [](CTinModel& m) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0.01, 0.99);
    m.AddPointXYZ(0, 0, 0);
    m.AddPointXYZ(0, 1, 0);
    m.AddPointXYZ(1, 1, 0);
    m.AddPointXYZ(1, 0, 0);
    for (int i = 0; i < 60; ++i) m.AddPointXYZ(u(rng), u(rng), 0);
    m.AutoBoundary(0);
  };
  CTinModel one, step;
  build(one);
  build(step);
  ASSERT_TRUE(one.Triangulate(nullptr, nullptr));
  ASSERT_TRUE(step.StartStepTriangulation());
  EXPECT_TRUE(step.StepRunning());
  while (step.TriangulationStep()) {
  }
  ASSERT_TRUE(step.FinishStepTriangulation());
  // The first finish closed the step run, so a second has nothing to add.
  EXPECT_FALSE(step.FinishStepTriangulation());
  // Has to be an ASSERT: the loop below advances both lists but tests only a, so a shorter second
  // list would run into null.
  ASSERT_EQ(one.TriangleCount(), step.TriangleCount());
  for (CTinTrian *a = one.FirstTrian(), *b = step.FirstTrian(); a; a = a->NextTrian(), b = b->NextTrian())
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a->v[k]->number, b->v[k]->number);
}

// The grid search must pick what a scan of every point picks, step by step.
TEST(TinTriangulation, GridSearchAgreesWithTheFullScan) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    CTinModel m;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    m.AddPointXYZ(0, 0, 0);
    m.AddPointXYZ(0, 100, 0);
    m.AddPointXYZ(100, 100, 0);
    m.AddPointXYZ(100, 0, 0);
    // Clustered and spread points, and some on a lattice (equal scores).
    for (int i = 0; i < 300; ++i) m.AddPointXYZ(u(rng), u(rng), 0);
    // Dividing by 20 squeezes this cluster into the square from 40 to 45, so crowded and sparse
    // areas meet in one front.
    for (int i = 0; i < 100; ++i) m.AddPointXYZ(40 + u(rng) / 20, 40 + u(rng) / 20, 0);
    for (int i = 1; i < 10; ++i) m.AddPointXYZ(i * 10.0, 50.0, 0);
    ASSERT_TRUE(m.AutoBoundary(0));
    ASSERT_TRUE(m.StartStepTriangulation());
    // The cast gives the test a mutable front, so both searches can be run on the live state
    // between steps.
    CTinFront& front = const_cast<CTinFront&>(*m.StepFront());
    int steps = 0;
    for (;;) {
      // Both searches run before the step changes the front, so each pair sees the same state,
      // including the last one, where the step returns false.
      const std::int64_t scan = front.ChooseThirdByScan();
      const std::int64_t grid = front.ChooseThird();
      ASSERT_EQ(scan, grid) << "seed " << seed << " step " << steps;
      if (!m.TriangulationStep()) break;
      ++steps;
    }
    // 413 points with four on the hull give 2 * 413 - 2 - 4 = 820 triangles. The floor of 700
    // catches a run that stops early after agreeing on only a few choices.
    EXPECT_GT(steps, 700);
    m.FinishStepTriangulation();
  }
}

#ifdef TIN_HAVE_CGAL
TEST(TinTriangulation, GeneralPositionInAConvexBoundaryIsDelaunay) {
  using K = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Delaunay = CGAL::Delaunay_triangulation_2<K>;
  // Enough points that the front splits into many loops (a loop of three edges
  // may then hold a point still to be joined).
  for (unsigned seed : {11u, 12u, 13u}) {
    const int count = seed == 13u ? 4000 : 500;
    CTinModel m;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(1.0, 99.0);
    std::vector<K::Point_2> pts;
    // A convex boundary: a regular 12-gon.
    for (int i = 0; i < 12; ++i) {
      // The minus sign makes the polygon run clockwise.
      const double a = -i * 2 * M_PI / 12;
      const double x = 50 + 60 * std::cos(a), y = 50 + 60 * std::sin(a);
      m.AddPointXYZ(x, y, 0);
      pts.emplace_back(x, y);
    }
    // The boundary is taken while the model holds only the twelve corners, before the inner points
    // are added.
    ASSERT_TRUE(m.AutoBoundary(0));
    ASSERT_EQ(m.BoundaryCount(), 12);
    for (int i = 0; i < count;) {
      const double x = u(rng), y = u(rng);
      // The sides of the 12-gon come as near as 60 * cos(15°), about 57.96, to the centre, so a
      // radius of 55 stays clear of them. Rejected draws do not advance i.
      if (std::hypot(x - 50, y - 50) > 55) continue;  // inside the 12-gon
      ++i;
      m.AddPointXYZ(x, y, 0);
      pts.emplace_back(x, y);
    }
    ASSERT_TRUE(m.Triangulate(nullptr, nullptr));
    Delaunay dt(pts.begin(), pts.end());
    using Tri = std::array<std::pair<double, double>, 3>;
    // Sorting the corners makes triangles equal whatever their first vertex or direction. Exact
    // comparison of doubles works because both sides were given the same coordinates.
    auto key = [](Tri t) {
      std::sort(t.begin(), t.end());
      return t;
    };
    std::set<Tri> expected, got;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
      Tri t;
      for (int k = 0; k < 3; ++k) t[k] = {f->vertex(k)->point().x(), f->vertex(k)->point().y()};
      expected.insert(key(t));
    }
    for (CTinTrian* t = m.FirstTrian(); t; t = t->NextTrian()) {
      Tri tri;
      for (int k = 0; k < 3; ++k) tri[k] = {t->v[k]->x, t->v[k]->y};
      got.insert(key(tri));
    }
    // A set drops repeats, so a triangle made twice would show here as a smaller size.
    EXPECT_EQ(got.size(), m.TriangleCount());
    // The twelve corners share one circle, but inner points lie within it, so that tie does not
    // leave the expected triangulation ambiguous.
    EXPECT_EQ(got, expected) << "seed " << seed;
  }
}
#endif

}  // namespace
}  // namespace gx::tin
