/*
 * Exercises GxGrid through its public calls: cell limits, the identity mapping of a fresh grid,
 * node edits that show only after UpdateQuads, the border rule, the radial profile and the
 * destination file. The fixture resets the geometry context before each test, so no test inherits
 * what an earlier one left there.
 */
#include "engine/geometry/grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shared/geometry/ge_context.h"

namespace {

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(GridTest, CellCountLimits) {
  GxGrid g;
  EXPECT_FALSE(g.Set(0, 0, 10, 10, 0, 1));
  EXPECT_FALSE(g.Set(0, 0, 10, 10, 257, 1));
  // Both refusals come before any successful Set, so the extents are still those of a default
  // grid.
  EXPECT_TRUE(g.Extents().IsEmpty());
  EXPECT_TRUE(g.Set(0, 0, 10, 10, 256, 1));
  // Valid counts do not save a rectangle of zero height.
  EXPECT_FALSE(g.Set(0, 0, 10, 0, 2, 2));
  EXPECT_TRUE(GxGrid::IsGrid(&g));
}

TEST_F(GridTest, UndistortedGridMapsPointsToThemselves) {
  GxGrid g;
  ASSERT_TRUE(g.Set(0, 0, 20, 10, 2, 1));
  double x, y;
  for (std::int64_t c = 0; c <= 2; ++c) {
    ASSERT_TRUE(g.GetNode(false, c, 1, x, y));
    // Two columns over a width of 20 put the nodes at 0, 10 and 20.
    EXPECT_EQ(x, 10.0 * c);
    EXPECT_EQ(y, 10);
  }
  // Two columns have nodes 0 to 2, so 3 is the first index out of range.
  EXPECT_FALSE(g.GetNode(false, 3, 0, x, y));
  EXPECT_FALSE(g.GetNode(false, -1, 0, x, y));
  ASSERT_TRUE(g.Trans(13, 4, x, y));
  EXPECT_NEAR(x, 13, 1e-12);
  EXPECT_NEAR(y, 4, 1e-12);
  // Moving a node changes nothing until the quads are rebuilt.
  ASSERT_TRUE(g.SetDestNode(2, 1, 22, 12));
  ASSERT_TRUE(g.Trans(20, 10, x, y));
  EXPECT_NEAR(x, 20, 1e-12);
  ASSERT_TRUE(g.UpdateQuads());
  ASSERT_TRUE(g.Trans(20, 10, x, y));
  EXPECT_NEAR(x, 22, 1e-12);
  EXPECT_NEAR(y, 12, 1e-12);
}

TEST_F(GridTest, BorderIsMappedButHasNoCell) {
  GxGrid g;
  ASSERT_TRUE(g.Set(0, 0, 20, 10, 2, 1));
  double x, y;
  std::int64_t c = -1, r = -1;
  EXPECT_TRUE(g.Trans(0, 0, x, y));
  EXPECT_TRUE(g.Trans(20, 10, x, y));
  EXPECT_FALSE(g.Trans(20.1, 10, x, y));
  EXPECT_FALSE(g.GetCell(0, 5, c, r));
  // Cells are 10 wide, so x = 15 falls in the second one.
  ASSERT_TRUE(g.GetCell(15, 5, c, r));
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 0);
}

TEST_F(GridTest, RadialDestinationKeepsTheCentre) {
  GxGrid g;
  EXPECT_FALSE(g.SetRadialDest());
  ASSERT_TRUE(g.Set(-10, -10, 20, 20, 2, 2));
  ASSERT_TRUE(g.SetRadialDest());
  double x, y;
  ASSERT_TRUE(g.GetNode(true, 1, 1, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ASSERT_TRUE(g.GetNode(true, 2, 1, x, y));
  EXPECT_GT(x, 10);  // pulled outwards on the sine profile
}

TEST_F(GridTest, DestinationFileFillsFromTheLastNode) {
  auto dir = std::filesystem::temp_directory_path() / "cv_grid_test";
  std::filesystem::create_directories(dir / "D");
  // Has to be set before the load, which finds drive d: as the folder D below this directory.
  setenv("CORVANE_DATA", dir.c_str(), 1);
  GxGrid g;
  ASSERT_TRUE(g.Set(0, 0, 10, 10, 1, 1));  // 4 nodes: 8 lines
  {
    // The inner scope closes the stream, so the lines are on disk before they are read.
    std::ofstream f(dir / "D" / "MASTER.txt");
    // x series: nodes (1,1) (1,0) (0,1) (0,0); then the y series in the same order.
    f << "11\n10.5\n0.5\n-1\n12\n-2\n9\nnot a number\n";
  }
  ASSERT_TRUE(g.LoadDestFile());
  double x, y;
  ASSERT_TRUE(g.GetNode(true, 1, 1, x, y));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 12);
  ASSERT_TRUE(g.GetNode(true, 0, 0, x, y));
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, 0);  // a line without a number gives 0
  {
    std::ofstream f(dir / "D" / "MASTER.txt");
    f << "1\n2\n3\n";
  }
  // Three lines are too few for the eight that 4 nodes need.
  EXPECT_FALSE(g.LoadDestFile());
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(g.LoadDestFile());
  unsetenv("CORVANE_DATA");
}

}  // namespace
