#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/split_end_index.h"

namespace {

using split_index::PointsMayMeet;
using split_index::TItemPoint;

TEST(PointsMayMeetTest, OnlyPointsOfTwoItemsWithinTheReachMeet) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<TItemPoint> points;
    bool mayMeet;
  } cases[] = {
      {"nothing", {}, false},
      {"one item's own two ends", {{0, 0, 0}, {0.0001, 0, 0}}, false},
      {"far apart", {{0, 0, 0}, {5, 0, 0}, {1, 0, 1}, {3, 3, 1}}, false},
      // The meeting pair comes last in x order, after pairs that do not meet.
      {"last pair in x", {{9, 0, 2}, {0, 0, 0}, {1, 1, 0}, {4, 0, 1}, {8.0004, 0, 1}, {8, 0, 2}}, true},
      {"first pair in x", {{0, 0, 0}, {0.0004, 0.0003, 1}, {5, 5, 0}, {9, 9, 1}}, true},
      {"near in x, far in y", {{0, 0, 0}, {0, 1, 1}, {0.0001, 2, 2}}, false},
      {"near in y, far in x", {{0, 0, 0}, {1, 0, 1}}, false},
      {"on the reach", {{0, 0, 0}, {0.0005, 0, 1}}, true},
      {"not a number", {{0, 0, 0}, {nan, 5, 1}}, true},
      {"infinite", {{inf, 0, 0}, {0, 0, 1}}, true},
  };
  for (Case& c : cases) EXPECT_EQ(PointsMayMeet(c.points, 0.0005), c.mayMeet) << c.name;
}

TEST(PointsMayMeetTest, ManyPointsOnOneColumnGiveUpAsMayMeet) {
  // The ends of parallel tracks stacked on one x, none meeting: the sweep would compare
  // every pair, so it stops and leaves the answer to the exact tests.
  std::vector<TItemPoint> points;
  for (int i = 0; i < 2000; ++i) points.push_back({3, i * 1.0, i});
  EXPECT_TRUE(PointsMayMeet(points, 0.0005));
  std::vector<TItemPoint> few;
  for (int i = 0; i < 4; ++i) few.push_back({3, i * 1.0, i});
  EXPECT_FALSE(PointsMayMeet(few, 0.0005));
}

}  // namespace
