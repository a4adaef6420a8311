/*
 * Checks the cell grid of the run dialogs through its public calls: sizing, colours, clicks and
 * the processing order of numbering mode. Each test sizes its own grid, then paints or clicks
 * cells and reads the results back. Colour calls take 0-based grid cells while clicks take device
 * cells from the top left, and the pitch signs link the two.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/process/block_select_grid.h"

namespace {

using namespace grid_colour;

TEST(BlockSelectGrid, SizesOutsideOneTo160AreRefusedAndChangeNothing) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(4, 3, 1, 1));
  struct Case {
    int columns, rows;
  } refused[] = {{0, 5}, {161, 1}, {5, 0}, {1, 161}, {-1, 2}};
  for (const Case& c : refused) {
    EXPECT_FALSE(grid.SetGrid(c.columns, c.rows, -1, -1)) << c.columns << "x" << c.rows;
    EXPECT_EQ(grid.Columns(), 4);
    EXPECT_EQ(grid.Rows(), 3);
    // The refused calls pass a pitch of -1, so a pitch still at 1 shows that the whole call was
    // dropped and not just its counts.
    EXPECT_EQ(grid.PitchX(), 1);
  }
  EXPECT_TRUE(grid.SetGrid(160, 160, 0, 0));
}

TEST(BlockSelectGrid, GrowingTwoByTwoToThreeByThreeTurnsOnlyTheNewCornerMagenta) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(2, 2, 0, 0));
  // The loops run past the 2 x 2 size on purpose: entries outside the grid are stored too, and
  // green there shows whether growth repaints them. Cell (2,0) has an old row and (0,2) an old
  // column, so (2,2) alone turns magenta.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) grid.SetCellColour(c, r, kLeftOut);
  ASSERT_TRUE(grid.SetGrid(3, 3, 0, 0));
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(grid.GetCellColour(c, r), c == 2 && r == 2 ? kToProcess : kLeftOut) << c + 1 << "," << r + 1;
}

TEST(BlockSelectGrid, CellsOutsideTheGridAreWhite) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(3, 2, 0, 0));
  EXPECT_EQ(grid.GetCellColour(3, 0), kOutside);
  EXPECT_EQ(grid.GetCellColour(-1, 0), kOutside);
  EXPECT_EQ(grid.GetCellColour(0, 2), kOutside);
  EXPECT_EQ(grid.GetCellColour(2, 1), kToProcess);
}

TEST(BlockSelectGrid, ClicksFollowThePitchSigns) {
  struct Case {
    // Worked on 3 x 2 cells: a negative X pitch mirrors device column 2 to 3 - 1 - 2 = 0, and a Y
    // pitch of zero or more mirrors device row 1 to 2 - 1 - 1 = 0.
    double pitchX, pitchY;
    int deviceColumn, deviceRow;  // from the top left
    int column, row;              // grid cell toggled
  } cases[] = {
      {-1, 0, 2, 1, 0, 0},   // negative X: the rightmost column is column 1; Y 0: bottom row is row 1
      {1, 0, 0, 1, 0, 0},    // positive X: the leftmost column is column 1
      {1, -1, 0, 0, 0, 0},   // negative Y: the top row is row 1
      {1, 5, 1, 0, 1, 1},    // positive Y: the top row is the last row
  };
  for (const Case& c : cases) {
    CBlockSelectGrid grid;
    ASSERT_TRUE(grid.SetGrid(3, 2, c.pitchX, c.pitchY));
    ASSERT_TRUE(grid.ClickDeviceCell(c.deviceColumn, c.deviceRow));
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 2; ++row)
        EXPECT_EQ(grid.GetCellColour(col, row), col == c.column && row == c.row ? kLeftOut : kToProcess)
            << "pitch " << c.pitchX << "," << c.pitchY << " cell " << col << "," << row;
  }
}

TEST(BlockSelectGrid, PlainClicksToggleAndBlueGoesBackToMagenta) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(2, 1, 1, -1));
  grid.SetCellColour(1, 0, kFinished);
  EXPECT_TRUE(grid.ClickDeviceCell(0, 0));
  EXPECT_EQ(grid.GetCellColour(0, 0), kLeftOut);
  EXPECT_TRUE(grid.ClickDeviceCell(0, 0));
  EXPECT_EQ(grid.GetCellColour(0, 0), kToProcess);
  EXPECT_TRUE(grid.ClickDeviceCell(1, 0));
  EXPECT_EQ(grid.GetCellColour(1, 0), kToProcess);
  EXPECT_FALSE(grid.ClickDeviceCell(2, 0)) << "outside the cells";
}

TEST(BlockSelectGrid, ResetColoursKeepsGreenEverywhere) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(2, 2, 0, 0));
  grid.SetCellColour(0, 0, kFinished);
  grid.SetCellColour(1, 1, kLeftOut);
  // Outside the current size, in rows that a later growth leaves alone.
  grid.SetCellColour(50, 1, kLeftOut);
  grid.SetCellColour(60, 0, kFinished);
  grid.ResetColours();
  EXPECT_EQ(grid.GetCellColour(0, 0), kToProcess);
  EXPECT_EQ(grid.GetCellColour(1, 1), kLeftOut);
  // Cells outside the grid read as white, so columns 50 and 60 can be checked only after growing.
  // Growth from 2 x 2 leaves rows 0 and 1 alone, so the magenta at (60,0) must come from
  // ResetColours.
  ASSERT_TRUE(grid.SetGrid(61, 61, 0, 0));
  EXPECT_EQ(grid.GetCellColour(50, 1), kLeftOut);
  EXPECT_EQ(grid.GetCellColour(60, 0), kToProcess);
}

// Turns blocks into job numbers, counted row by row from 1 for a job three columns wide: row 2,
// column 2 gives (2 - 1) * 3 + 2 = 5.
std::vector<int> Numbers(const CBlockSelectGrid::BlockList& list) {
  std::vector<int> out;
  for (const auto& b : list) out.push_back((b->m_nRow - 1) * 3 + b->m_nColumn);
  return out;
}

TEST(BlockSelectGrid, NumberingModeBuildsTheOrderFromTheChosenBlocks) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(3, 2, 1, -1));  // row 1 at the top
  grid.SetNumberingMode(true);
  CBlockSelectGrid::BlockList blocks;
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) {
      shared_ptr_s<DVBlock> b(new DVBlock);
      b->m_nRow = r;
      b->m_nColumn = c;
      blocks.push_back(b);
    }
  std::vector<int> order;
  grid.onOrderChanged = [&](const CBlockSelectGrid::BlockList& list) { order = Numbers(list); };
  grid.ResetBlockLists(blocks, 3, 2);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 2; ++r) grid.SetCellColour(c, r, kLeftOut);

  // Block 5 sits at grid column 2, row 2: the second device row from the top.
  ASSERT_TRUE(grid.ClickDeviceCell(1, 1));
  // The chosen block leads and the rest follow in a serpentine: row 1 left to right, then row 2
  // right to left without block 5.
  EXPECT_EQ(order, (std::vector<int>{5, 1, 2, 3, 6, 4}));
  EXPECT_EQ(grid.GetCellColour(1, 1), kToProcess);
  EXPECT_EQ(grid.LastNumber(), 1);
  const int expected[6] = {2, 3, 4, 6, 1, 5};  // the number each block 1..6 shows
  for (int k = 0; k < 6; ++k) {
    int chosen = 0, rest = 0;
    grid.CellNumbers(k % 3, k / 3, &chosen, &rest);
    EXPECT_EQ(chosen ? chosen : rest, expected[k]) << "block " << k + 1;
  }

  // A second click on a chosen block takes it back out, so it returns to its serpentine place
  // between 6 and 4.
  ASSERT_TRUE(grid.ClickDeviceCell(1, 1));
  EXPECT_TRUE(grid.Chosen().empty());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 6, 5, 4}));
  EXPECT_EQ(grid.GetCellColour(1, 1), kLeftOut);
}

TEST(BlockSelectGrid, NumberingClicksBeyondTheBlocksAreIgnored) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(3, 2, 1, -1));
  grid.SetNumberingMode(true);
  shared_ptr_s<DVBlock> only(new DVBlock);
  only->m_nRow = only->m_nColumn = 1;
  int changes = 0;
  grid.onOrderChanged = [&](const CBlockSelectGrid::BlockList&) { ++changes; };
  grid.ResetBlockLists({only}, 3, 2);
  EXPECT_FALSE(grid.ClickDeviceCell(2, 1));
  // The one change comes from ResetBlockLists; the click on a cell without a block hands out no
  // order.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(grid.GetCellColour(2, 1), kToProcess);
}

}  // namespace
