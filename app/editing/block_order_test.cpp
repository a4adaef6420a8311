#include "app/editing/block_order.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/cam/block_data.h"
#include "app/cam/drill.h"

namespace {

shared_ptr_s<DVBlock> BlockAt(double x, double y) {
  shared_ptr_s<DVBlock> b(new DVBlock());
  b->m_fCenterX = x;
  b->m_fCenterY = y;
  return b;
}

TEST(BlockOrder, CutOrderWalksOfAThreeByTwoGrid) {
  // Positions of a grid of 2 rows and 3 columns, bottom row first, left to right:
  //   4 5 6
  //   1 2 3
  const std::vector<int> expected[] = {
      {1, 2, 3, 6, 5, 4},  // 0 rows from the bottom, serpentine
      {1, 4, 5, 2, 3, 6},  // 1 columns from the left, first one up
      {4, 1, 2, 5, 6, 3},  // 2 columns from the left, first one down
      {4, 5, 6, 3, 2, 1},  // 3 rows from the top
      {3, 2, 1, 4, 5, 6},  // 4 rows from the bottom, first one right to left
      {3, 6, 5, 2, 1, 4},  // 5 columns from the right, first one up
      {6, 3, 2, 5, 4, 1},  // 6 columns from the right, first one down
      {6, 5, 4, 1, 2, 3},  // 7 rows from the top, first one right to left
      {1, 2, 3, 4, 5, 6},  // 8 the grid's order
  };
  for (int order = 0; order <= 8; ++order) EXPECT_EQ(CutOrderWalk(2, 3, order), expected[order]) << order;
}

TEST(BlockOrder, AnArraySortsFromTheBottomRowAndTakesTheCutOrder) {
  // A 3 x 4 array of blocks handed over in a scrambled order.
  DVBlockList blocks;
  const int scrambled[] = {7, 2, 11, 0, 5, 9, 1, 4, 10, 3, 8, 6};
  for (int i : scrambled) {
    shared_ptr_s<DVBlock> b = BlockAt(10.0 * (i % 4), 10.0 * (i / 4));
    b->m_nColumn = i + 100;  // the numbers stay with the list positions
    blocks.Append(b);
  }
  SortBlocksByPosition(blocks);
  for (int p = 1; p <= 12; ++p) {
    EXPECT_EQ(blocks(p)->m_fCenterX, 10.0 * ((p - 1) % 4)) << p;
    EXPECT_EQ(blocks(p)->m_fCenterY, 10.0 * ((p - 1) / 4)) << p;
    EXPECT_EQ(blocks(p)->m_nColumn, scrambled[p - 1] + 100) << p;
  }
  ASSERT_TRUE(ApplyCutOrderToGrid(blocks, 3, 4, 0));
  EXPECT_EQ(blocks(5)->m_fCenterX, 30) << "the second row runs right to left";
  EXPECT_EQ(blocks(5)->m_fCenterY, 10);
  EXPECT_FALSE(ApplyCutOrderToGrid(blocks, 1, 1, 0)) << "a grid that does not fit leaves the list";
  EXPECT_EQ(blocks.Length(), 12);
}

TEST(BlockOrder, ARingAndItsInnerCircleEndInOneBlock) {
  DVBlockList blocks;
  shared_ptr_s<DVBlock> ring = BlockAt(5, 5);
  shared_ptr_s<DVBlock> inner = BlockAt(5.005, 5);
  shared_ptr_s<DVBlock> apart = BlockAt(20, 5);
  Handle(DVDrill) a = new DVDrill();
  Handle(DVDrill) b = new DVDrill();
  Handle(DVDrill) c = new DVDrill();
  AttachDrillToBlock(a, *ring);
  AttachDrillToBlock(b, *inner);
  AttachDrillToBlock(c, *apart);
  blocks.Append(ring);
  blocks.Append(inner);
  blocks.Append(apart);
  MergeSameCentreBlocks(blocks);
  ASSERT_EQ(blocks.Length(), 3) << "the emptied block stays";
  EXPECT_EQ(ring->m_seqDrill.Length(), 2);
  EXPECT_TRUE(inner->m_seqDrill.IsEmpty());
  EXPECT_EQ(apart->m_seqDrill.Length(), 1);
  EXPECT_EQ(b->m_pOwnerBlock, ring.get());
  EXPECT_EQ(b->m_nOwnerKind, 0);
}

TEST(BlockOrder, AChosenCellFindsTheBlockTheCutOrderPutThere) {
  // 3 columns, 2 rows, cut order 0: the cell at column 0, row 1 holds block 6.
  EXPECT_EQ(BlockPositionOfCell(0, 1, 3, 2, 0), 6);
  EXPECT_EQ(BlockPositionOfCell(2, 0, 3, 2, 0), 3);
  // The column walks by formula: c even c*nr + r + 1.
  EXPECT_EQ(BlockPositionOfCell(0, 1, 3, 2, 1), 2);
  EXPECT_EQ(BlockPositionOfCell(1, 1, 3, 2, 1), 3);
  EXPECT_EQ(BlockPositionOfCell(0, 1, 3, 2, 2), 1);
  EXPECT_EQ(BlockPositionOfCell(0, 1, 3, 2, 8), 4);
  // Every order is a one-to-one map of the cells onto the list.
  for (int order = 0; order <= 8; ++order) {
    std::vector<int> seen;
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 3; ++c) seen.push_back(BlockPositionOfCell(c, r, 3, 2, order));
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6})) << order;
  }
  EXPECT_EQ(BlockPositionOfCell(3, 0, 3, 2, 0), 0) << "outside the grid";
}

}  // namespace
