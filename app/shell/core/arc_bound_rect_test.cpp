/*
 * Checks ArcBoundRect and PolarAngle against hand-worked values. A table of arcs runs through one
 * loop that builds the TArcData and compares the four bounds; separate tests pin the empty
 * rectangle of a line, the exact angles on the axes and an arc that ends at the top.
 */
#include "app/shell/core/arc_bound_rect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ArcCase {
  const char* name;
  TPoint2d start, end;
  int sense;
  TPoint2d centre;
  // Expected bounds in the order top, right, bottom, left, which the positional initialisers of
  // the table rely on.
  double maxY, maxX, minY, minX;
};

TEST(ArcBoundRectTest, TableOfArcs) {
  const double c350 = std::cos(350 * M_PI / 180), s350 = std::sin(350 * M_PI / 180);
  const double c10 = std::cos(10 * M_PI / 180), s10 = std::sin(10 * M_PI / 180);
  // An arc that passes angle 0 expects the full circle, not the tight box: from 350 to 10 degrees
  // the start angle exceeds the end angle, so all four sides lie at the radius. The full-circle
  // rows keep their ends 1e-4 and 4e-4 apart, inside the 5e-4 gap.
  const ArcCase cases[] = {
      {"quarter ccw", {1, 0}, {0, 1}, SENSE_CCW, {0, 0}, 1, 1, 0, 0},
      {"quarter cw passes zero", {1, 0}, {0, 1}, SENSE_CW, {0, 0}, 1, 1, -1, -1},
      {"full circle cw", {3, 2}, {3, 2.0001}, SENSE_CW, {2, 2}, 3, 3, 1, 1},
      {"full circle ccw", {2, 3}, {2.0004, 3}, SENSE_CCW, {2, 2}, 3, 3, 1, 1},
      {"350 to 10 ccw", {c350, s350}, {c10, s10}, SENSE_CCW, {0, 0}, 1, 1, -1, -1},
      {"upper half ccw", {1, 0}, {-1, 0}, SENSE_CCW, {0, 0}, 1, 1, 0, -1},
      {"ending at angle zero is the whole circle", {-1, 0}, {1, 0}, SENSE_CCW, {0, 0}, 1, 1, -1, -1},
      {"third quadrant ccw", {-1, 0}, {0, -1}, SENSE_CCW, {0, 0}, 0, 0, -1, -1},
      {"second quadrant to fourth ccw", {0, 1}, {0.6, -0.8}, SENSE_CCW, {0, 0}, 1, 0.6, -1, -1},
      {"offset centre cw", {10, 6}, {6, 10}, SENSE_CW, {6, 6}, 10, 10, 2, 2},
  };
  for (const ArcCase& c : cases) {
    TArcData arc;
    arc.nSense = c.sense;
    arc.fCx = c.centre.x;
    arc.fCy = c.centre.y;
    const TBoundRect r = ArcBoundRect(c.start, c.end, arc);
    EXPECT_NEAR(r.fMaxY, c.maxY, 1e-9) << c.name;
    EXPECT_NEAR(r.fMaxX, c.maxX, 1e-9) << c.name;
    EXPECT_NEAR(r.fMinY, c.minY, 1e-9) << c.name;
    EXPECT_NEAR(r.fMinX, c.minX, 1e-9) << c.name;
  }
}

TEST(ArcBoundRectTest, ALineGivesTheEmptyRectangle) {
  // The bounds stay inverted, maximum below minimum, because a line returns before any point
  // widens them.
  const TBoundRect r = ArcBoundRect({0, 0}, {5, 5}, TArcData{});
  EXPECT_EQ(r.fMaxY, -1e10);
  EXPECT_EQ(r.fMaxX, -1e10);
  EXPECT_EQ(r.fMinY, 1e10);
  EXPECT_EQ(r.fMinX, 1e10);
}

TEST(ArcBoundRectTest, PolarAngleUsesTheRoundedConstants) {
  EXPECT_EQ(PolarAngle(0, 0, 1, 0), 0);
  EXPECT_EQ(PolarAngle(0, 0, 0, 1), std::asin(1.0));
  EXPECT_EQ(PolarAngle(0, 0, -1, 0), 3.1415926535898);
  EXPECT_EQ(PolarAngle(0, 0, 0, -1), 3.1415926535898 + std::asin(1.0));
  // These two compare with M_PI, which differs slightly from the rounded constants, so they need a
  // tolerance where the axis angles match exactly.
  EXPECT_NEAR(PolarAngle(1, 1, 2, 0), 6.2831853071796 - M_PI / 4, 1e-12);
  EXPECT_NEAR(PolarAngle(0, 0, -1, 1), 3.1415926535898 - M_PI / 4, 1e-12);
  EXPECT_EQ(PolarAngle(3, 3, 3, 3), 0);
}

TEST(ArcBoundRectTest, AnEndExactlyAtTheTopDoesNotCountAsPassed) {
  // asin(1) is a little below the rounded constant, so the top is not "passed" and
  // only the end point bounds it.
  TArcData arc;
  arc.nSense = SENSE_CCW;
  const TBoundRect r = ArcBoundRect({1, 0}, {0, 1}, arc);
  EXPECT_EQ(r.fMaxY, 1);
  EXPECT_EQ(r.fMinX, 0);
}

}  // namespace
