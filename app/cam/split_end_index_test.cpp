#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/split_end_index.h"

namespace {

using split_index::CPointGrid;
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

TEST(PointGridTest, NearHoldsEveryItemWithinTheReachWhilePointsKeepComing) {
  // Points are added between the lookups too, as joined and moved contours are: first
  // a few (searched one by one), then many (sorted in). Every item with a point within
  // the reach must come back, ascending and once.
  struct Case {
    double cell, reach;
  } cases[] = {{0.002, 0.0005}, {0.0001, 0.0005}, {1.0, 0.3}};
  for (const Case& c : cases) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-0.02, 0.02);
    CPointGrid grid(c.cell);
    std::vector<TPoint2d> points;
    std::vector<int> owner;
    std::vector<int> near;
    for (int round = 0; round < 6; ++round) {
      const int adds = round == 0 ? 400 : round % 2 ? 5 : 60;
      for (int k = 0; k < adds; ++k) {
        const TPoint2d p{coord(rng), coord(rng)};
        const int item = static_cast<int>(points.size()) / 2;
        points.push_back(p);
        owner.push_back(item);
        grid.Add(p, item);
      }
      for (int q = 0; q < 200; ++q) {
        const TPoint2d p{coord(rng), coord(rng)};
        grid.Near(p, c.reach, near);
        ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
        ASSERT_EQ(std::adjacent_find(near.begin(), near.end()), near.end());
        for (std::size_t i = 0; i < points.size(); ++i) {
          if (Distance(points[i], p) > c.reach) continue;
          EXPECT_TRUE(std::binary_search(near.begin(), near.end(), owner[i]))
              << "cell " << c.cell << " round " << round << " item " << owner[i];
        }
      }
    }
  }
}

TEST(PointGridTest, PointsThatAreNotNumbersStayApart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CPointGrid grid(0.002);
  grid.Add({0, 0}, 0);
  grid.Add({nan, 0}, 1);
  std::vector<int> near;
  grid.Near({0, 0}, 0.0005, near);
  EXPECT_EQ(near, std::vector<int>{0});
  // A lookup at a point that is not a number ends and finds no finite point.
  grid.Near({nan, nan}, 0.0005, near);
  EXPECT_EQ(std::count(near.begin(), near.end(), 0), 0);
}

}  // namespace
