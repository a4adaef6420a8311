/*
 * Checks the box tree from its curve numbering up to polyline input. Node counts, leaf positions
 * and the order of a small search are compared directly, since callers may depend on them, while a
 * random test compares larger trees with a plain scan. Most cases follow the required order of
 * adding all boxes, building, then searching with reused result and stack vectors.
 */
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "app/cam/segment_index.h"

namespace {

// The small cells fix the curve's first turns and the large ones its quadrant order. Cell (32768,
// 32768) has digit 2 at the top bit and zeros after it, giving 2 · 2^30 = 2147483648.
TEST(HilbertIndexTest, ReferenceCells) {
  struct Case {
    std::uint32_t x, y, d;
  } cases[] = {{0, 0, 0},           {1, 0, 1},          {1, 1, 2},
               {0, 1, 3},           {0, 2, 4},          {2, 0, 14},
               {0, 65535, 1431655765u}, {32768, 32768, 2147483648u}, {65535, 65535, 2863311530u},
               {65535, 0, 4294967295u}};
  for (const Case& c : cases) EXPECT_EQ(HilbertIndex(c.x, c.y), c.d) << c.x << "," << c.y;
}

// The counts sit on both sides of a full group: 16 items need just a root, while 17 need two
// parents and a root, 20 nodes in all. Likewise 257 gives 257 + 17 + 2 + 1 = 277.
TEST(SegmentIndexTest, LevelsAndNodeCounts) {
  struct Case {
    std::uint64_t items, nodes;
    std::size_t levels;
  } cases[] = {{1, 2, 2}, {16, 17, 2}, {17, 20, 3}, {256, 273, 3}, {257, 277, 4}};
  for (const Case& c : cases) {
    CSegmentIndex index(c.items);
    EXPECT_EQ(index.NodeCount(), c.nodes) << c.items;
    EXPECT_EQ(index.LevelCount(), c.levels) << c.items;
  }
}

TEST(SegmentIndexTest, SmallIndexKeepsOrderAndFindsTouchingBoxes) {
  CSegmentIndex index(3);
  index.AddBox(0, 0, 1, 1);
  index.AddBox(5, 5, 6, 6);
  index.AddBox(1, 0, 2, 1);
  index.Build();
  std::vector<std::uint64_t> found, stack;
  index.Search({1, 0.5, 1, 0.5}, found, stack);  // touches boxes 0 and 2 along an edge
  EXPECT_EQ(found, (std::vector<std::uint64_t>{0, 2}));
  index.Search({10, 10, 11, 11}, found, stack);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(index.ItemAt(1), 1u);  // 16 items or fewer are not sorted
}

// A search must report exactly the boxes a plain scan finds, whatever the tree's shape.
TEST(SegmentIndexTest, SearchMatchesBruteForce) {
  // The fixed seed gives the same engine output on each run.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(0, 100), size(0, 3);
  // These sizes give trees of 2, 3, 4 and 5 levels, with the smallest left unsorted.
  for (const std::uint64_t n : {5u, 17u, 300u, 5000u}) {
    std::vector<TBox> boxes;
    CSegmentIndex index(n);
    for (std::uint64_t i = 0; i < n; ++i) {
      const double x = pos(rng), y = pos(rng);
      boxes.push_back({x, y, x + size(rng), y + size(rng)});
      index.AddBox(boxes.back());
    }
    index.Build();
    std::vector<std::uint64_t> found, stack;
    for (int q = 0; q < 50; ++q) {
      const double x = pos(rng), y = pos(rng);
      const TBox box{x, y, x + 8, y + 5};
      index.Search(box, found, stack);
      std::vector<std::uint64_t> expected;
      for (std::uint64_t i = 0; i < n; ++i) {
        const TBox& b = boxes[i];
        if (!(box.maxX < b.minX || box.maxY < b.minY || box.minX > b.maxX || box.minY > b.maxY)) expected.push_back(i);
      }
      // Matches arrive in tree order, while the scan lists them by ascending index.
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << n;
    }
  }
}

TEST(SegmentIndexTest, VerticalLineOrderedAlongTheCurveColumn) {
  // Zero width: every item has hx 0, so the Hilbert order along x = 0 is the y order.
  CSegmentIndex index(40);
  // Item k starts at y = 39 - k, so the lowest 16 boxes are items 24 to 39.
  for (int i = 39; i >= 0; --i) index.AddBox(0, i, 0, i + 0.5);
  index.Build();
  std::vector<std::uint64_t> found, stack;
  index.Search({-1, -1, 1, 100}, found, stack);
  EXPECT_EQ(found.size(), 40u);
  // The first leaf group holds the 16 lowest items (added last).
  for (std::uint64_t p = 0; p < 16; ++p) EXPECT_GE(index.ItemAt(p), 24u);
}

TEST(SegmentIndexTest, StopsWhenTheVisitorSaysSo) {
  CSegmentIndex index(30);
  for (int i = 0; i < 30; ++i) index.AddBox(i, 0, i + 1, 1);
  index.Build();
  std::vector<std::uint64_t> stack;
  int calls = 0;
  // All 30 boxes match and fill two leaf groups, so a count of 3 shows that the stop ends the
  // whole search and not just one group.
  index.SearchWith({0, 0, 30, 1}, [&calls](std::uint64_t) { return ++calls < 3; }, stack);
  EXPECT_EQ(calls, 3);
}

TEST(SegmentIndexTest, PolylineSegmentsIncludeTheClosingOne) {
  const TBulgePolyline square{true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  const CSegmentIndex index = IndexPolylineSegments(square);
  EXPECT_EQ(index.ItemCount(), 4u);
  std::vector<std::uint64_t> found, stack;
  // The left side at x = 0 is the closing segment, item 3. This box ends at x = -0.5 and misses
  // it; the next one reaches x = 0 and touches it.
  index.Search({-1, 4, -0.5, 6}, found, stack);
  EXPECT_TRUE(found.empty());
  index.Search({-1, 4, 0, 6}, found, stack);
  EXPECT_EQ(found, (std::vector<std::uint64_t>{3}));
}

}  // namespace
