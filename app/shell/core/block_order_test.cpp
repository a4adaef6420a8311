/*
 * Checks the block orders by moving numbered blocks and reading where the numbers end up. Each
 * plan is made from the centres of the present list and applied to numbers and centres together,
 * so a second plan with direction 0 can be tried on the result and must restore 1, 2, 3 and so on.
 * Cut orders, fly-cut orders and the inputs that must change nothing are covered in turn.
 */
#include "app/shell/core/block_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/shell/core/logger.h"

namespace {

// Blocks numbered 1..R*K in grid order, each at its grid cell (10 mm pitch).
struct Grid {
  int rows, cols;
  std::vector<int> numbers;
  std::vector<TBlockCentre> centres;
  // Fills row by row from the bottom, the grid order that the plans start from: in a 2 x 3 grid
  // block 4 is the first of the upper row, at (10, 20).
  Grid(int r, int k) : rows(r), cols(k) {
    for (int row = 1; row <= r; ++row)
      for (int col = 1; col <= k; ++col) {
        numbers.push_back(int(numbers.size()) + 1);
        centres.push_back({col * 10.0, row * 10.0});
      }
  }
  // The centres must move with the numbers, since GetFlyBlockOrder recognises the present order
  // from the centres in list order.
  void Apply(const std::vector<int>& order) {
    ReorderBlocks(numbers, order);
    ReorderBlocks(centres, order);
  }
};

class BlockOrderTest : public ::testing::Test {
 protected:
  // PlanBlockOrder logs a warning when the list does not fill the grid, which one of the tests
  // provokes on purpose.
  void SetUp() override { CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF); }
  void TearDown() override { CLogger::DestroyInstance(); }
};

TEST_F(BlockOrderTest, EveryCutOrderOfATwoByThreeGridAndBack) {
  // Indexed by CutOrder; the last entry, 8, leaves the list alone. Order 2 runs even columns
  // upwards, so column 1 goes down (4, 1), column 2 up (2, 5) and column 3 down (6, 3).
  const std::vector<std::vector<int>> expected = {
      {1, 2, 3, 6, 5, 4}, {1, 4, 5, 2, 3, 6}, {4, 1, 2, 5, 6, 3}, {4, 5, 6, 3, 2, 1}, {3, 2, 1, 4, 5, 6},
      {3, 6, 5, 2, 1, 4}, {6, 3, 2, 5, 4, 1}, {6, 5, 4, 1, 2, 3}, {1, 2, 3, 4, 5, 6}};
  for (int order = 0; order <= 8; ++order) {
    Grid g(2, 3);
    TBlockOrderSettings s;
    s.CutOrder = order;
    g.Apply(PlanBlockOrder(1, true, 2, 3, g.centres, s).order);
    EXPECT_EQ(g.numbers, expected[size_t(order)]) << "order " << order;
    g.Apply(PlanBlockOrder(0, true, 2, 3, g.centres, s).order);
    EXPECT_EQ(g.numbers, (std::vector<int>{1, 2, 3, 4, 5, 6})) << "order " << order;
  }
}

// An even column count is needed here: order 5 starts at column 2, which runs down (4, 2) because
// its number is even. Were the direction taken from the place in the visit, the first column would
// run up and give 2, 4, 3, 1.
TEST_F(BlockOrderTest, ColumnDirectionFollowsTheColumnNumber) {
  Grid g(2, 2);
  TBlockOrderSettings s;
  s.CutOrder = 5;
  g.Apply(PlanBlockOrder(1, true, 2, 2, g.centres, s).order);
  EXPECT_EQ(g.numbers, (std::vector<int>{4, 2, 1, 3}));
}

TEST_F(BlockOrderTest, InverseHoldsForOtherGridShapes) {
  for (int rows = 1; rows <= 4; ++rows)
    for (int cols = 1; cols <= 5; ++cols)
      for (int order = 0; order <= 7; ++order) {
        Grid g(rows, cols);
        TBlockOrderSettings s;
        s.CutOrder = order;
        g.Apply(PlanBlockOrder(1, true, rows, cols, g.centres, s).order);
        // Sorting shows that the order is a permutation: no block is lost or repeated, whatever
        // the shape.
        std::vector<int> sorted = g.numbers;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, Grid(rows, cols).numbers);
        g.Apply(PlanBlockOrder(0, true, rows, cols, g.centres, s).order);
        EXPECT_EQ(g.numbers, Grid(rows, cols).numbers) << rows << "x" << cols << " order " << order;
      }
}

TEST_F(BlockOrderTest, FlyCutOrderComesFromTheFlySettings) {
  TBlockOrderSettings s;
  s.CutOrder = 0;  // not used with fly-cut
  s.UseOnTheFly = 1;
  s.SupportFlyCut = 1;
  struct Case {
    int prior;
    std::vector<int> expected;
    int recognised;
  };
  for (const Case& c : {Case{0, {1, 4, 5, 2, 3, 6}, kFlyColumnsAlternating}, Case{1, {1, 2, 3, 6, 5, 4}, kFlyRowsAlternating}}) {
    Grid g(2, 3);
    s.BlockMoveOrderXOrYPrior = c.prior;
    EXPECT_EQ(GetFlyBlockOrder(true, 2, 3, g.centres), kFlyRowsLeftToRight);
    g.Apply(PlanBlockOrder(1, true, 2, 3, g.centres, s).order);
    EXPECT_EQ(g.numbers, c.expected);
    EXPECT_EQ(GetFlyBlockOrder(true, 2, 3, g.centres), c.recognised);
    // The way back is not an inverted visit here but a conversion chosen from the recognised
    // order, so it depends on the moved centres.
    g.Apply(PlanBlockOrder(0, true, 2, 3, g.centres, s).order);
    EXPECT_EQ(g.numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  }
  // Without the machine's support the ordinary cut order applies.
  s.SupportFlyCut = 0;
  Grid g(2, 3);
  g.Apply(PlanBlockOrder(1, true, 2, 3, g.centres, s).order);
  EXPECT_EQ(g.numbers, (std::vector<int>{1, 2, 3, 6, 5, 4}));
}

TEST_F(BlockOrderTest, FlyCutConversionsThatAreNotSupported) {
  Grid oneRow(1, 4);
  std::vector<int> order;
  EXPECT_EQ(GetFlyBlockOrder(true, 1, 4, oneRow.centres), kFlySingleLine);
  // A single line counts as being in any target order, so the call succeeds with the identity.
  EXPECT_EQ(SetFlyBlockOrder(true, 1, 4, oneRow.centres, kFlyColumnsAlternating, order), 1);
  oneRow.Apply(order);
  EXPECT_EQ(oneRow.numbers, (std::vector<int>{1, 2, 3, 4}));

  Grid g(2, 3);
  // `order` still holds the four positions of the previous call; the failing call has to clear it.
  EXPECT_EQ(SetFlyBlockOrder(false, 2, 3, g.centres, 1, order), 0);
  EXPECT_TRUE(order.empty());
  g.Apply(ProcessingOrder(2, 3, 1));  // columns alternating
  g.Apply(ProcessingOrder(2, 3, 0));  // no longer a fly-cut order we convert from
  // The list is now 1, 4, 5, 6, 3, 2. GetFlyBlockOrder compares only a few centres near the start
  // and still reports alternating columns (1 and 4 share x, 4 and 5 share y); there is no
  // conversion from those to alternating rows, so the result is 0.
  EXPECT_EQ(SetFlyBlockOrder(true, 2, 3, g.centres, kFlyRowsAlternating, order), 0);
  EXPECT_TRUE(order.empty());
}

TEST_F(BlockOrderTest, EmptyOrMismatchedListsAreLeftAlone) {
  TBlockOrderSettings s;
  s.CutOrder = 3;
  const TBlockOrderChange empty = PlanBlockOrder(1, true, 2, 3, {}, s);
  EXPECT_TRUE(empty.notSplit);
  EXPECT_TRUE(empty.order.empty());
  s.UseOnTheFly = s.SupportFlyCut = 1;
  // The empty list is caught before the fly-cut settings are looked at.
  EXPECT_TRUE(PlanBlockOrder(1, true, 2, 3, {}, s).notSplit);

  Grid g(2, 3);
  s = TBlockOrderSettings{};
  s.CutOrder = 3;
  EXPECT_FALSE(PlanBlockOrder(1, false, 2, 3, g.centres, s).notSplit);  // not block mode
  EXPECT_TRUE(PlanBlockOrder(1, false, 2, 3, g.centres, s).order.empty());
  EXPECT_TRUE(PlanBlockOrder(1, true, 3, 3, g.centres, s).order.empty());  // 6 blocks, 9 cells

  std::vector<int> list{1, 2, 3};
  ReorderBlocks(list, {2, 1});  // plan of another size
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
}

}  // namespace
