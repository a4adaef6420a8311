/*
 * Checks the exported curve functions on small figures whose results can be worked out by hand:
 * points on lines, construction line directions, and closed or self-crossing polylines. The tests
 * build entities through the exports or the fixture's helpers, then compare returned values and
 * the entities left in the block. Refused input is tested beside the valid cases, because a
 * refusal must leave the drawing or the error code as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/drawing.h"
#include "engine/entities/xline.h"
#include "shared/geometry/ge_constants.h"

namespace {

class CurveExportsTest : public gx::test::BlockApiTest {
 protected:
  // Collects from the given entity to the end of the block. The cast is unchecked, so only
  // polylines may follow; this holds while the split results are the newest entities.
  std::vector<GxDbPolyline*> PolylinesAfter(GXHANDLE first) {
    std::vector<GxDbPolyline*> out;
    for (GxDbEntity* e = As(first); e; e = GxDbBlock::NextOf(e)) out.push_back(static_cast<GxDbPolyline*>(e));
    return out;
  }
};

TEST_F(CurveExportsTest, PointsOfALine) {
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 10, 0);
  struct Case {
    int flags;
    double value;
    CGePoint want;
  };
  // Flags 2 | 8 start at the middle (5,0), and -2 goes left to (5,2). Adding 1 makes the value a
  // share of the length: 0.1 * 10 = 1, to the right, gives (5,-1).
  for (const Case& c : {Case{0, 4, {4, 0}}, Case{1, 1.5, {15, 0}}, Case{1, -0.5, {-5, 0}}, Case{2, 3, {0, -3}},
                        Case{2 | 4, 3, {10, -3}}, Case{2 | 8, -2, {5, 2}}, Case{2 | 8 | 1, 0.1, {5, -1}}}) {
    double x = 0, y = 0;
    ASSERT_EQ(gxLineGetPoint(line, c.flags, c.value, &x, &y), 1) << c.flags;
    EXPECT_NEAR(x, c.want.x, 1e-12) << c.flags << " " << c.value;
    EXPECT_NEAR(y, c.want.y, 1e-12) << c.flags << " " << c.value;
  }
  // Not a line: refused, the error code left alone.
  gxBlockGetFirstEnt(Model());
  double x = 0, y = 0;
  EXPECT_EQ(gxLineGetPoint(gxBlockAddCircle(Model(), 0, 0, 1, 0), 0, 1, &x, &y), 0);
  int notAnObject = 0;
  gxGetErrorStr();
  gxBlockUpdate(Model(), 0, line);
  EXPECT_EQ(gxLineGetPoint(&notAnObject, 0, 1, &x, &y), 0);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

TEST_F(CurveExportsTest, ConstructionLineDirectionFromAVector) {
  GXHANDLE x = gxBlockAddXline(Model(), 0, 0, 0, 0);
  EXPECT_EQ(gxXlinePutDir(x, 0, -2), 1);
  // The vector (0,-2) points straight down, which is stored as 270 degrees and not as -90; its
  // length does not matter.
  EXPECT_NEAR(As<GxDbXline>(x)->angle, 3 * ge::kHalfPi, 1e-12);
  EXPECT_EQ(gxXlinePutDir(x, 0, 0), 0);
  EXPECT_NEAR(As<GxDbXline>(x)->angle, 3 * ge::kHalfPi, 1e-12);
  EXPECT_EQ(gxXlinePutDir(gxBlockAddLine(Model(), 0, 0, 1, 1), 1, 0), 0);
}

TEST_F(CurveExportsTest, OppositePointOfAClosedPolyline) {
  GXHANDLE rect = Pline({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, true);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Distance 5 along the outline is (5,0) on the bottom side, and straight across the rectangle
  // lies (5,4).
  ASSERT_EQ(gxPlineGetPointOpp(rect, 5, &x1, &y1, nullptr, &x2, &y2), 1);
  EXPECT_NEAR(x1, 5, 1e-9);
  EXPECT_NEAR(y1, 0, 1e-9);
  EXPECT_NEAR(x2, 5, 1e-9);
  EXPECT_NEAR(y2, 4, 1e-9);
  GXHANDLE open = Pline({{0, 0}, {10, 0}});
  EXPECT_EQ(gxPlineGetPointOpp(open, 5, &x1, &y1, nullptr, &x2, &y2), 0);
}

TEST_F(CurveExportsTest, SelfCrossingPolylinesSplitIntoTheirLoops) {
  // A figure of eight: one crossing at (5, 5), two closed loops.
  GXHANDLE eight = Pline({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true);
  gxPropPutStr(eight, 5045, u"eight");
  GXHANDLE first = gxPlineSplitBySI(eight, 1, 0);
  ASSERT_NE(first, nullptr);
  std::vector<GxDbPolyline*> made = PolylinesAfter(first);
  ASSERT_EQ(made.size(), 2u);
  double area = 0;
  for (GxDbPolyline* p : made) {
    EXPECT_TRUE(p->IsClosed());
    EXPECT_EQ(p->Count(), 3u);
    // Each loop is a triangle with base 10 and height 5, so 25 + 25 = 50. The absolute value is
    // needed because the two loops run in opposite directions.
    area += std::fabs(p->ComputeArea());
    EXPECT_TRUE(p->flags & gx::kEntSelected);
    EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(static_cast<CQvObject*>(p)), 5045)), u"eight");
  }
  EXPECT_NEAR(area, 50.0, 1e-9);
  EXPECT_FALSE(As(eight)->IsErased());

  // An open outline with one loop: the loop and the rest of the path.
  GXHANDLE open = Pline({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}});
  first = gxPlineSplitBySI(open, 0, 1);
  ASSERT_NE(first, nullptr);
  made = PolylinesAfter(first);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[0]->IsClosed());
  EXPECT_FALSE(made[1]->IsClosed());
  EXPECT_EQ(made[1]->First()->Point(), CGePoint(0, 0));
  EXPECT_EQ(made[1]->Last()->Point(), CGePoint(5, -5));
  // The last argument was 1 here, so the source is erased; with 0 above it stayed.
  EXPECT_TRUE(As(open)->IsErased());

  // Nothing crosses: nothing is made.
  GXHANDLE plain = Pline({{0, 0}, {10, 0}, {10, 10}}, true);
  const int before = EntityCount(true);
  EXPECT_EQ(gxPlineSplitBySI(plain, 1, 1), nullptr);
  EXPECT_EQ(EntityCount(true), before);
  // The source survives despite the erase argument, since no pieces replace it.
  EXPECT_FALSE(As(plain)->IsErased());
}

TEST_F(CurveExportsTest, SegmentResolutionsFallBackToValidValues) {
  GXHANDLE p = Pline({{0, 0}, {1, 0}});
  drawing->circleRes = 100;
  drawing->splineRes = 20;
  EXPECT_EQ(gxPlineGetSeg(p), 0);
  // The value 100 is replaced by 64 in the drawing itself, while the valid 20 is kept.
  EXPECT_EQ(drawing->circleRes, 64);
  EXPECT_EQ(drawing->splineRes, 20);
  EXPECT_EQ(gxPlineGetSeg(nullptr), 0);
}

TEST_F(CurveExportsTest, ContainPointAnswersInsideOrOutside) {
  GXHANDLE square = Pline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
  EXPECT_EQ(gxPlineContainPoint(square, 2, 2), 1);
  EXPECT_EQ(gxPlineContainPoint(square, 5, 2), 0);
  // A line is no polyline and gives 0, the same answer as a point outside.
  EXPECT_EQ(gxPlineContainPoint(gxBlockAddLine(Model(), 0, 0, 4, 4), 2, 2), 0);
}

}  // namespace
