/*
 * Drives the grid and quadrilateral exports as a host would, through handles and return codes. The
 * grid tests follow the working order of the object: lay it out, move nodes, rebuild the cells,
 * then transform points. The quadrilateral tests check the mapping in both directions and which
 * corner sets are refused. Both groups also check that deleted handles and handles of the other
 * kind are turned away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "engine/api/grid_quad_exports.h"
#include "engine/api/prop_dispatch.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/core/object_registry.h"

namespace {

using gx::ObjectKind;

class GridExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handlers are process-wide, so TearDown removes them again. No put handler is given,
    // which is why a write to a grid property is refused.
    gx::SetPropHandlers(gx::PropOwner::kGrid, gx::GetGridProp, nullptr);
    grid = gxGridCreate();
    ASSERT_NE(grid, nullptr);
  }
  void TearDown() override {
    gxGridDelete(grid);
    gx::SetPropHandlers(gx::PropOwner::kGrid, nullptr, nullptr);
  }
  GXHANDLE grid = nullptr;
};

TEST_F(GridExportsTest, SetLaysOutTheRegularNodes) {
  ASSERT_EQ(gxGridSet(grid, 0, 0, 100, 50, 4, 5), 1);
  struct Case {
    int which, column, row;
    double x, y;
  } const cases[] = {{0, 1, 1, 25, 10}, {0, 4, 5, 100, 50}, {1, 1, 1, 25, 10}, {0, 0, 0, 0, 0}, {1, 2, 3, 50, 30}};
  // Four columns over 100 and five rows over 50 give cells of 25 by 10, so node (1, 1) lies at
  // (25, 10). Nodes number one more than cells each way, which makes (4, 5) the top right corner.
  // Before any move, the destination nodes (which = 1) equal the regular ones.
  for (const Case& c : cases) {
    double x = -1, y = -1;
    ASSERT_EQ(gxGridGetNode(grid, c.which, c.column, c.row, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
  }
  double x, y;
  EXPECT_EQ(gxGridGetNode(grid, 0, 5, 0, &x, &y), 0);  // column beyond the last node
  EXPECT_EQ(gxGridGetNode(grid, 0, 0, 6, &x, &y), 0);
  EXPECT_EQ(gxGridGetNode(grid, 0, 0, 0, nullptr, &y), 0);
}

TEST_F(GridExportsTest, BadLayoutLeavesTheGridNotSet) {
  ASSERT_EQ(gxGridSet(grid, 0, 0, 100, 50, 4, 5), 1);
  struct Case {
    double w, h;
    int columns, rows;
  } const bad[] = {{100, 50, 257, 5}, {100, 50, 0, 5}, {100, 50, 4, -1}, {0, 50, 4, 5}, {100, -1, 4, 5}};
  // Each case breaks one argument: too many columns, no columns, negative rows, zero width,
  // negative height. A refused layout does not keep the previous one: the grid drops to not set,
  // and nodes, transform, update and distortion all fail until the next good layout.
  for (const Case& c : bad) {
    EXPECT_EQ(gxGridSet(grid, 0, 0, c.w, c.h, c.columns, c.rows), 0);
    double x, y;
    EXPECT_EQ(gxGridGetNode(grid, 0, 0, 0, &x, &y), 0);
    EXPECT_EQ(gxGridTrans(grid, 1, 1, &x, &y), 0);
    EXPECT_EQ(gxGridUpdate(grid), 0);
    EXPECT_EQ(gxGridSetDest(grid, -1, 0, 0, 0), 0);
    // Restores a valid layout so that the next case starts from a set grid and its failure is its
    // own.
    ASSERT_EQ(gxGridSet(grid, 0, 0, 100, 50, 4, 5), 1);
  }
}

TEST_F(GridExportsTest, TransformFollowsTheMovedNodeInsideTheRectangleOnly) {
  ASSERT_EQ(gxGridSet(grid, 0, 0, 100, 50, 4, 5), 1);
  double x, y;
  // The point is the centre of cell (1, 1), which spans 25 to 50 by 10 to 20.
  ASSERT_EQ(gxGridTrans(grid, 37.5, 15, &x, &y), 1);  // undistorted: the point itself
  EXPECT_NEAR(x, 37.5, 1e-9);
  EXPECT_NEAR(y, 15, 1e-9);
  ASSERT_EQ(gxGridTrans(grid, 100, 50, &x, &y), 1);  // top right corner: the last cell
  EXPECT_NEAR(x, 100, 1e-9);
  EXPECT_NEAR(y, 50, 1e-9);
  // The outer edge belongs to the grid, but a thousandth beyond it does not.
  EXPECT_EQ(gxGridTrans(grid, 100.001, 5, &x, &y), 0);
  EXPECT_EQ(gxGridTrans(grid, 5, -0.001, &x, &y), 0);

  // Moves the node from (25, 10) by 2 both ways. Only the four cells that share it change, the
  // area from 0 to 50 by 0 to 20, so (75, 40) further down must map to itself.
  ASSERT_EQ(gxGridSetDest(grid, 1, 1, 27, 12), 1);
  // The cells keep their old shape until they are rebuilt.
  ASSERT_EQ(gxGridTrans(grid, 25, 10, &x, &y), 1);
  EXPECT_NEAR(x, 25, 1e-9);
  ASSERT_EQ(gxGridUpdate(grid), 1);
  ASSERT_EQ(gxGridTrans(grid, 25, 10, &x, &y), 1);
  EXPECT_NEAR(x, 27, 1e-9);
  EXPECT_NEAR(y, 12, 1e-9);
  ASSERT_EQ(gxGridTrans(grid, 75, 40, &x, &y), 1);  // a cell away from the node stays
  EXPECT_NEAR(x, 75, 1e-9);
  EXPECT_NEAR(y, 40, 1e-9);
  EXPECT_EQ(gxGridSetDest(grid, 5, 0, 1, 1), 0);
  // Of the negative columns only -1 and -2 have a meaning.
  EXPECT_EQ(gxGridSetDest(grid, -3, 0, 1, 1), 0);
}

TEST_F(GridExportsTest, CellsAreFoundStrictlyInside) {
  ASSERT_EQ(gxGridSet(grid, 0, 0, 100, 50, 4, 5), 1);
  int c = -1, r = -1;
  // With cells of 25 by 10, x = 30 falls in column 1 (25 to 50) and y = 25 in row 2 (20 to 30).
  ASSERT_EQ(gxGridGetCell(grid, 30, 25, &c, &r), 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 2);
  // Unlike gxGridTrans, which accepts points on the outer edge, the cell search refuses them.
  EXPECT_EQ(gxGridGetCell(grid, 0, 25, &c, &r), 0);  // on the left edge
  EXPECT_EQ(gxGridGetCell(grid, 50, 50, &c, &r), 0);  // on the top edge
}

TEST_F(GridExportsTest, RadialDistortionMovesNodesOutwardsOnly) {
  ASSERT_EQ(gxGridSet(grid, 0, 0, 100, 100, 4, 4), 1);
  ASSERT_EQ(gxGridSetDest(grid, -1, 0, 0, 0), 1);
  double x, y;
  ASSERT_EQ(gxGridGetNode(grid, 1, 2, 2, &x, &y), 1);  // the centre node stays
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 50);
  // The reach d is the corner distance plus one per cent: 70.711 becomes 71.418. The corner sits
  // at 1/1.01 of that reach, so its new distance is sin(pi / 2.02) times d, about 71.409, slightly
  // further out than before.
  const double d = std::hypot(50.0, 50.0) * 1.01;
  ASSERT_EQ(gxGridGetNode(grid, 1, 0, 0, &x, &y), 1);
  EXPECT_NEAR(std::hypot(x - 50, y - 50), std::sin(std::numbers::pi / 2.02) * d, 1e-9);
  for (int r = 0; r <= 4; ++r) {
    for (int c = 0; c <= 4; ++c) {
      double sx, sy, dx, dy;
      ASSERT_EQ(gxGridGetNode(grid, 0, c, r, &sx, &sy), 1);
      ASSERT_EQ(gxGridGetNode(grid, 1, c, r, &dx, &dy), 1);
      // The small slack absorbs rounding, which matters for the centre node, whose two distances
      // should both be zero.
      EXPECT_GE(std::hypot(dx - 50, dy - 50), std::hypot(sx - 50, sy - 50) - 1e-9);
    }
  }
}

TEST_F(GridExportsTest, NodeFileOrRadialFallback) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gx_grid_export_file";
  // A leftover directory from an interrupted run could still hold a node file and hide the
  // fallback case.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "D");
  setenv("CORVANE_DATA", dir.c_str(), 1);
  ASSERT_EQ(gxGridSet(grid, 0, 0, 10, 10, 1, 1), 1);
  // No file: the radial distortion stands in and the call still succeeds.
  ASSERT_EQ(gxGridSetDest(grid, -2, 0, 0, 0), 1);
  double x, y;
  ASSERT_EQ(gxGridGetNode(grid, 1, 0, 0, &x, &y), 1);
  // Node (0, 0) is checked by distance from the centre (5, 5): the fallback may push it outwards
  // but not pull it in.
  EXPECT_GT(std::hypot(x - 5, y - 5), std::hypot(5.0, 5.0) - 1e-9);
  {
    // Four x values then four y values, from the last column and the top row back.
    std::ofstream f(dir / "D" / "MASTER.txt");
    f << "11\n-1\n12\n-2\n13\n-3\n14\n-4\n";
  }
  ASSERT_EQ(gxGridSetDest(grid, -2, 0, 0, 0), 1);
  ASSERT_EQ(gxGridGetNode(grid, 1, 1, 1, &x, &y), 1);
  // A 1 by 1 grid has four nodes. The first x (11) and first y (13) go to node (1, 1), the last
  // ones (-2 and -4) to node (0, 0).
  EXPECT_DOUBLE_EQ(x, 11);
  EXPECT_DOUBLE_EQ(y, 13);
  ASSERT_EQ(gxGridGetNode(grid, 1, 0, 0, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, -2);
  EXPECT_DOUBLE_EQ(y, -4);
  unsetenv("CORVANE_DATA");
  std::filesystem::remove_all(dir);
}

TEST_F(GridExportsTest, PropertiesAndFreedHandles) {
  // The right edge is -10 + 100 = 90 and the top is 5 + 50.5 = 55.5; the fractional height shows
  // that the double reading is not cut.
  ASSERT_EQ(gxGridSet(grid, -10, 5, 100, 50.5, 4, 5), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(grid, 1882), -10);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(grid, 1883), 90);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(grid, 1884), 5);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(grid, 1885), 55.5);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(grid, 1887), 50.5);
  EXPECT_EQ(gxPropGetInt(grid, 1886), 100);
  EXPECT_EQ(gxPropGetInt(grid, 1888), 4);
  EXPECT_EQ(gxPropGetInt(grid, 1889), 5);
  // One past the last grid property, so it goes unanswered and reads as 0.
  EXPECT_EQ(gxPropGetInt(grid, 1890), 0);
  EXPECT_EQ(gxPropPutInt(grid, 1888, 7), 0);  // read-only

  GXHANDLE other = gxGridCreate();
  ASSERT_EQ(gxGridSet(other, 0, 0, 1, 1, 2, 2), 1);
  EXPECT_EQ(gxGridDelete(other), 1);
  EXPECT_FALSE(gx::IsLive(ObjectKind::kGrid, other));
  // A freed grid is refused everywhere; a property read answers 0.
  EXPECT_EQ(gxPropGetInt(other, 1888), 0);
  EXPECT_EQ(gxGridDelete(other), 0);
  EXPECT_EQ(gxGridSet(other, 0, 0, 1, 1, 1, 1), 0);
  EXPECT_EQ(gxGridSet(nullptr, 0, 0, 1, 1, 1, 1), 0);
  GXHANDLE quad = gxQuadCreate();
  EXPECT_EQ(gxPropGetInt(quad, 1888), 0) << "a quadrilateral is no grid";
  gxQuadDelete(quad);
}

class QuadExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { quad = gxQuadCreate(); }
  void TearDown() override { gxQuadDelete(quad); }
  GXHANDLE quad = nullptr;
};

TEST_F(QuadExportsTest, DefaultSquareMapsBothWays) {
  double x, y, u, v;
  // The default square runs from 0 to 100 both ways, so u = 0.25 gives x = 25 and v = 0.5 gives y
  // = 50.
  ASSERT_EQ(gxQuadTransUVtoXY(quad, 0.25, 0.5, &x, &y), 1);
  EXPECT_NEAR(x, 25, 1e-9);
  EXPECT_NEAR(y, 50, 1e-9);
  ASSERT_EQ(gxQuadTransXYtoUV(quad, 75, 10, &u, &v), 1);
  EXPECT_NEAR(u, 0.75, 1e-9);
  EXPECT_NEAR(v, 0.1, 1e-9);
  EXPECT_EQ(gxQuadContains(quad, 0, 0), 1);  // a corner is on the boundary
  EXPECT_EQ(gxQuadContains(quad, 100, 50), 1);
  EXPECT_EQ(gxQuadContains(quad, 100.01, 50), 0);
}

TEST_F(QuadExportsTest, RefusedCornersKeepTheOldOnes) {
  // The corner that (u, v) = (1, 1) maps to is the third one, here (12, 8). The loop uses it to
  // prove that these corners survive each refusal.
  ASSERT_EQ(gxQuadSet(quad, 0, 0, 10, 0, 12, 8, -1, 6), 1);
  struct Case {
    const char* name;
    double c[8];
  } const refused[] = {
      {"bow tie", {0, 0, 10, 10, 10, 0, 0, 10}},
      {"concave", {0, 0, 10, 0, 2, 2, 0, 10}},
      {"zero side", {0, 0, 0, 0, 10, 10, 0, 10}},
  };
  // In the bow tie two sides cross at (5, 5); in the concave case (2, 2) is dented inwards; in the
  // last case the first two corners coincide.
  for (const Case& c : refused) {
    EXPECT_EQ(gxQuadSet(quad, c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7]), 0) << c.name;
    double x, y;
    ASSERT_EQ(gxQuadTransUVtoXY(quad, 1, 1, &x, &y), 1);
    EXPECT_NEAR(x, 12, 1e-9) << c.name;
    EXPECT_NEAR(y, 8, 1e-9) << c.name;
  }
  // Clockwise corners are taken too.
  EXPECT_EQ(gxQuadSet(quad, 0, 0, 0, 10, 10, 10, 10, 0), 1);
}

TEST_F(QuadExportsTest, DeletedAndForeignHandlesAreRefused) {
  GXHANDLE q = gxQuadCreate();
  ASSERT_EQ(gxQuadDelete(q), 1);
  EXPECT_EQ(gxQuadDelete(q), 0);
  double x, y;
  EXPECT_EQ(gxQuadTransUVtoXY(q, 0, 0, &x, &y), 0);
  GXHANDLE g = gxGridCreate();
  // A live handle of the wrong kind must be refused without harm to its object, which is still
  // deleted as a grid below.
  EXPECT_EQ(gxQuadContains(g, 0, 0), 0);
  EXPECT_EQ(gxQuadDelete(g), 0);
  gxGridDelete(g);
  EXPECT_EQ(gxQuadSet(nullptr, 0, 0, 1, 0, 1, 1, 0, 1), 0);
  // The fixture's own quadrilateral is live, so the missing u pointer is the only reason for the
  // 0.
  EXPECT_EQ(gxQuadTransXYtoUV(quad, 1, 1, nullptr, &y), 0);
}

}  // namespace
