#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"

namespace {

struct InsideCase {
  const char* name;
  DVVertexList list;
  TPoint2d p;
  int inside;
  int onBoundary;
};

TEST(PointInContourTest, Table) {
  const DVVertexList square = MakeList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  const DVVertexList diamond = MakeList({{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  const DVVertexList diamond2 = MakeList({{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}});
  const DVVertexList valley = MakeList({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {3, 2}, {0, 2}, {0, 0}});
  const DVVertexList circle = MakeList({{1, 0}, {1, 0, SENSE_CW, 0, 0}});
  const DVVertexList gap = MakeList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2e-6}});
  // A rounded slot: two half circles and two straight sides.
  const DVVertexList slot = MakeList({{0, 1}, {10, 1}, {10, -1, SENSE_CW, 10, 0}, {0, -1}, {0, 1, SENSE_CW, 0, 0}});
  const InsideCase cases[] = {
      {"square centre", square, {0.5, 0.5}, 1, 0},
      {"ray along the bottom edge", square, {2, 0}, 0, 0},
      {"ray along the top edge", square, {2, 1}, 0, 0},
      {"right of the square", square, {2, 0.5}, 0, 0},
      {"on the top edge", square, {0.5, 1}, 1, 1},
      {"on the left edge", square, {0, 0.5}, 1, 1},
      {"diamond centre", diamond, {0.5, 0}, 1, 0},
      {"ray through both side vertices", diamond, {2, 0}, 0, 0},
      {"left of the diamond", diamond, {-2, 0}, 0, 0},
      {"diamond from (-1,0), inside", diamond2, {0.5, 0}, 1, 0},
      {"diamond from (-1,0), right", diamond2, {2, 0}, 0, 0},
      {"diamond from (-1,0), left", diamond2, {-2, 0}, 0, 0},
      {"valley vertex touches the ray", valley, {2.5, 0}, 0, 0},
      {"valley left lobe", valley, {1.5, 0.8}, 1, 0},
      {"valley right lobe", valley, {2.5, 0.8}, 1, 0},
      {"under the valley's left flank", valley, {0.5, 0.2}, 0, 0},
      {"circle inside", circle, {0.5, 0}, 1, 0},
      {"circle outside", circle, {2, 0}, 0, 0},
      {"circle boundary", circle, {1, 0.0001}, 1, 1},
      {"slot inside near a cap", slot, {-0.5, 0.2}, 1, 0},
      {"slot outside beyond a cap", slot, {11.5, 0}, 0, 0},
      {"slot ray tangent to the caps", slot, {12, 1}, 0, 0},
      {"open by 2e-6", gap, {0.5, 0.5}, 0, 0},
  };
  for (const InsideCase& c : cases) {
    int on = -1;
    EXPECT_EQ(DVDrill::IsPointInContour(c.list, c.p, on, 5e-4), c.inside) << c.name;
    EXPECT_EQ(on, c.onBoundary) << c.name;
  }
}

TEST(PointInContourTest, RepeatedVertexRefusesWithWarning) {
  CLogCapture log;
  const DVVertexList list = MakeList({{0, 0}, {2, 0}, {1, 1}, {1 + 3e-7, 1 + 4e-7}, {0, 2}, {0, 0}});
  int on = 0;
  EXPECT_EQ(DVDrill::IsPointInContour(list, {0.5, 0.5}, on, 5e-4), 0);
  EXPECT_TRUE(log.Contains("Repeat vertex found,exit."));
}

TEST(PointInContourTest, TwoVertexListWithoutArcIsNotTestable) {
  int on = 0;
  EXPECT_EQ(DVDrill::IsPointInContour(MakeList({{0, 0}, {0, 0}}), {0, 0}, on, 5e-4), 0);
  EXPECT_EQ(DVDrill::IsPointInContour(MakeList({{0, 0}}), {0, 0}, on, 5e-4), 0);
}

}  // namespace
