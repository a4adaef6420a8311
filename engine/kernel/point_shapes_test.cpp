#include "engine/kernel/point_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "shared/geometry/ge_polyline.h"

namespace {

std::vector<CGePoint> Points(const CGePolyline& list) {
  std::vector<CGePoint> out;
  for (const CGeVertex* v = list.First(); v; v = v->NextVertex()) out.push_back(v->Point());
  return out;
}

void ExpectPoints(const CGePolyline& list, const std::vector<CGePoint>& expected, double tolerance = 1e-12) {
  const std::vector<CGePoint> got = Points(list);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, tolerance) << "point " << i;
    EXPECT_NEAR(got[i].y, expected[i].y, tolerance) << "point " << i;
  }
}

TEST(AppendPointList, JoinsAtTheLastPointAndRefusesNothingToAdd) {
  CGePolyline buffer, list;
  list.AddVertex({1, 0});
  list.AddVertex({2, 0});
  // An empty buffer takes every point.
  EXPECT_EQ(AppendPointList(buffer, list), 2);
  // A list starting within 1e-7 of the last point continues it.
  CGePolyline next;
  next.AddVertex({2 + 5e-8, -5e-8});
  next.AddVertex({3, 0});
  EXPECT_EQ(AppendPointList(buffer, next), 1);
  // A list starting elsewhere adds all its points.
  CGePolyline apart;
  apart.AddVertex({3 + 1e-6, 0});
  EXPECT_EQ(AppendPointList(buffer, apart), 1);
  EXPECT_EQ(AppendPointList(buffer, CGePolyline()), -1);
  EXPECT_EQ(buffer.Count(), 4u);
}

TEST(AppendPointList, KeepsEachPointsExtras) {
  CGePolyline buffer, list;
  list.AddVertex({1, 2}, 7, 0.5, 42);
  ASSERT_EQ(AppendPointList(buffer, list), 1);
  EXPECT_EQ(buffer.First()->flags, 7);
  EXPECT_EQ(buffer.First()->bulge, 0.5);
  EXPECT_EQ(buffer.First()->data, 42);
}

TEST(RectanglePointList, SharpChamferedAndRoundedCorners) {
  CGePolyline list;
  ASSERT_TRUE(RectanglePointList(0, 0, 10, 4, 0, 0, 64, list));
  ExpectPoints(list, {{-5, -2}, {-5, 2}, {5, 2}, {5, -2}});

  // Radius 2 on a 10 x 4 rectangle: the corner size is 0.99 of half the height.
  ASSERT_TRUE(RectanglePointList(0, 0, 10, 4, 0, 2, 8, list));
  const double u = 1.98;
  ExpectPoints(list, {{u - 5, -2}, {-5, u - 2}, {-5, 2 - u}, {u - 5, 2}, {5 - u, 2}, {5, 2 - u}, {5, u - 2},
                      {5 - u, -2}});

  // n = 100 is no table size: the corners take 64 segments per turn, 16 per quarter.
  ASSERT_TRUE(RectanglePointList(0, 0, 10, 4, 0, 1, 100, list));
  const std::vector<CGePoint> pts = Points(list);
  ASSERT_EQ(pts.size(), 4u * 17u);
  EXPECT_NEAR(pts.front().x, -4, 1e-9);
  EXPECT_NEAR(pts.front().y, -2, 1e-9);
  EXPECT_NEAR(pts[16].x, -5, 1e-9);
  EXPECT_NEAR(pts[16].y, -1, 1e-9);
  // Every corner point lies on its quarter circle (as far as the eight-digit
  // quarter bulge that places its middle point allows).
  for (int i = 0; i < 17; ++i) EXPECT_NEAR(std::hypot(pts[i].x + 4, pts[i].y + 1), 1, 1e-8) << i;
}

TEST(RectanglePointList, TurnsAboutTheCentreThenMoves) {
  CGePolyline list;
  ASSERT_TRUE(RectanglePointList(10, 20, 4, 2, std::numbers::pi / 2, 0, 16, list));
  ExpectPoints(list, {{11, 18}, {9, 18}, {9, 22}, {11, 22}}, 1e-12);
  EXPECT_FALSE(RectanglePointList(0, 0, 0, 2, 0, 0, 16, list));
  EXPECT_FALSE(RectanglePointList(0, 0, 2, -1, 0, 0, 16, list));
}

TEST(WideLinePointList, BandsOnEitherSideAndCentred) {
  struct Case {
    int mode;
    std::vector<CGePoint> corners;
  };
  const Case cases[] = {
      {0, {{0, 2}, {10, 2}, {10, 0}, {0, 0}}},
      {2, {{0, 0}, {10, 0}, {10, -2}, {0, -2}}},
      {1, {{0, 1}, {10, 1}, {10, -1}, {0, -1}}},
  };
  for (const Case& c : cases) {
    CGePolyline list;
    ASSERT_TRUE(WideLinePointList({0, 0}, {10, 0}, 2, c.mode, false, 16, list));
    ExpectPoints(list, c.corners, 1e-12);
  }
  CGePolyline none;
  EXPECT_FALSE(WideLinePointList({0, 0}, {10, 0}, 0, 1, false, 16, none));
}

TEST(WideLinePointList, RoundCapsBulgeAwayFromTheBand) {
  CGePolyline list;
  ASSERT_TRUE(WideLinePointList({0, 0}, {10, 0}, 2, 1, true, 16, list));
  const std::vector<CGePoint> pts = Points(list);
  ASSERT_GT(pts.size(), 8u);
  int beyondEnd = 0, beforeStart = 0;
  for (const CGePoint& p : pts) {
    if (p.x > 10 + 1e-9) {
      ++beyondEnd;
      EXPECT_NEAR(std::hypot(p.x - 10, p.y), 1, 1e-9);
    }
    if (p.x < -1e-9) {
      ++beforeStart;
      EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-9);
    }
  }
  EXPECT_GE(beyondEnd, 3);
  EXPECT_EQ(beforeStart, beyondEnd);
  // The caps sit between the corners they join.
  EXPECT_NEAR(pts[0].x, 0, 1e-12);
  EXPECT_NEAR(pts[1].x, 10, 1e-12);
  EXPECT_GT(pts[2].x, 10);
}

TEST(ArcConstructions, CentreStartEndRunsEitherWay) {
  CGeArc arc;
  ASSERT_TRUE(ArcByCentreStartEnd({0, 0}, {1, 0}, {0, 5}, false, arc));
  EXPECT_NEAR(arc.sweep, std::numbers::pi / 2, 1e-12);
  ASSERT_TRUE(ArcByCentreStartEnd({0, 0}, {1, 0}, {0, 5}, true, arc));
  EXPECT_NEAR(arc.sweep, -3 * std::numbers::pi / 2, 1e-12);
  EXPECT_FALSE(ArcByCentreStartEnd({0, 0}, {1, 0}, {3, 0}, false, arc));  // no sweep
  EXPECT_FALSE(ArcByCentreStartEnd({0, 0}, {0, 0}, {3, 0}, false, arc));  // no radius
}

TEST(ArcConstructions, BulgeStartDirectionAndSweep) {
  CGeArc arc;
  // Bulge 1 is a half circle to the right of the chord.
  ASSERT_TRUE(ArcByEndsAndBulge({0, 0}, {2, 0}, 1, arc));
  EXPECT_NEAR(arc.radius, 1, 1e-12);
  EXPECT_NEAR(arc.cx, 1, 1e-12);
  EXPECT_NEAR(std::fabs(arc.sweep), std::numbers::pi, 1e-12);
  EXPECT_FALSE(ArcByEndsAndBulge({0, 0}, {2, 0}, 1e-5, arc));

  // Heading up from (1, 0) and turning left: the centre lies to the left.
  ASSERT_TRUE(ArcByStartDirectionSweepRadius({1, 0}, std::numbers::pi / 2, std::numbers::pi, 1, arc));
  EXPECT_NEAR(arc.cx, 0, 1e-12);
  EXPECT_NEAR(arc.cy, 0, 1e-12);
  // More than a turn keeps its sign and loses the whole turns.
  ASSERT_TRUE(ArcByStartDirectionSweepRadius({1, 0}, 0, -(2 * std::numbers::pi + 1), 1, arc));
  EXPECT_NEAR(arc.sweep, -1, 1e-12);
  EXPECT_FALSE(ArcByStartDirectionSweepRadius({1, 0}, 0, 1, 0, arc));

  ASSERT_TRUE(ArcByCentreStartSweep({0, 0}, {2, 0}, 5 * std::numbers::pi, arc));
  EXPECT_NEAR(arc.sweep, std::numbers::pi, 1e-9);
  EXPECT_FALSE(ArcByCentreStartSweep({0, 0}, {2, 0}, 0, arc));
}

}  // namespace
