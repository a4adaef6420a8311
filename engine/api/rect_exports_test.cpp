/*
 * Tests the rectangle exports on a block supplied by the shared fixture: adding and announcing,
 * reading the outline back, and refusing bad handles or buffers.
 */
#include <gtest/gtest.h>

#include "engine/api/block_api_test_fixture.h"
#include "engine/entities/rect.h"

namespace {

using gx::test::gAddedEvents;

class RectExportsTest : public gx::test::BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    RegisterRectEntity();
  }
};

TEST_F(RectExportsTest, AddedRectangleIsAnnouncedOnceWithItsExtents) {
  GXHANDLE h = gxBlockAddRect(Model(), 5, 5, 4, 2, 0, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(gAddedEvents, 1);
  auto* r = As<GxDbRect>(h);
  EXPECT_EQ(r->TypeCode(), gx::kTypeRect);
  EXPECT_TRUE(r->flags & gx::kEntFilled);
  // Centre 5 less half the width of 4 gives 3; below, centre 5 plus half the height of 2 gives 6.
  EXPECT_EQ(r->extents.xMin, 3);
  EXPECT_EQ(r->extents.yMax, 6);
  EXPECT_EQ(gxBlockAddRect(nullptr, 0, 0, 1, 1, 0, 0), nullptr);
}

TEST_F(RectExportsTest, RoundedRectangleComesBackWithQuarterBulges) {
  GXHANDLE h = gxBlockAddRect2(Model(), 0, 0, 4, 2, 0.5, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(As<GxDbRect>(h)->cx, 2);
  double xs[8], ys[8], bulges[8];
  ASSERT_EQ(gxRectGetPolyline(h, xs, ys, bulges), 8);
  // The outline starts on the bottom side, one radius of 0.5 in from the corner at 0, 0.
  EXPECT_DOUBLE_EQ(xs[0], 0.5);
  EXPECT_DOUBLE_EQ(ys[0], 0);
  // Corner arcs alternate with straight sides; a quarter arc has a bulge of tan(90/4 degrees) =
  // 0.41421356, negative for clockwise.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bulges[i], i % 2 == 0 ? -0.41421356 : 0.0) << i;
  // A radius beyond half the smaller side is clamped before the rectangle is shown.
  GXHANDLE big = gxBlockAddRect2(Model(), 0, 0, 4, 2, 5, 0);
  EXPECT_EQ(As<GxDbRect>(big)->radius, 1);
}

TEST_F(RectExportsTest, OutlineOfOtherHandlesIsRefused) {
  double xs[8], ys[8], bulges[8];
  GXHANDLE circle = gxBlockAddCircle(Model(), 0, 0, 1, 0);
  EXPECT_EQ(gxRectGetPolyline(gx::HandleOf(circle), xs, ys, bulges), 0);
  EXPECT_EQ(gxRectGetPolyline(nullptr, xs, ys, bulges), 0);
  GXHANDLE sharp = gxBlockAddRect(Model(), 0, 0, 2, 1, 0, 0);
  EXPECT_EQ(gxRectGetPolyline(sharp, xs, ys, bulges), 4);
  EXPECT_EQ(gxRectGetPolyline(sharp, nullptr, ys, bulges), 0);
}

}  // namespace
