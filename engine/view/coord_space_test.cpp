/*
 * Checks the view transform, its limits, history, magnifier, lock and saved state through the
 * public interface. The fixture gives each test a fresh 200 x 100 pixel window showing the world
 * box 0..400 by 0..200, which is scale 2, and the expected numbers follow from that. Most box
 * values are chosen with the window's 2:1 aspect, so that the visible rectangle equals the box
 * asked for and can be compared directly.
 */
#include "engine/view/coord_space.h"

#include <gtest/gtest.h>

namespace {

// Supplies the pure virtual OnViewChanged and counts its calls, which shows whether a request got
// as far as UpdateView.
class TestSpace : public CCoordSpace {
 public:
  void OnViewChanged() override { ++changes; }
  int changes = 0;
};

class CoordSpaceTest : public ::testing::Test {
 protected:
  // The history tag is shared by all windows and outlives a test, so it is reset first. The pixel
  // size precedes SetExtents because the zoom-out limit is computed from it.
  void SetUp() override {
    CCoordSpace::ResetHistoryTag();
    ASSERT_TRUE(cs.SetPixelSize(200, 100, false));
    cs.SetExtents({0, 0, 400, 200});
    cs.ZoomBox({0, 0, 400, 200});
  }
  TestSpace cs;
};

TEST_F(CoordSpaceTest, TransformsRoundTripAndKeepTheVisibleRectangleInvariant) {
  EXPECT_DOUBLE_EQ(cs.Scale(), 2.0);
  EXPECT_EQ(cs.VisibleRect(), (GxExtents{0, 0, 400, 200}));
  EXPECT_EQ(cs.WorldToPixel(0, 200), (GxPixel{0, 0}));
  EXPECT_EQ(cs.WorldToPixel(399, 1), (GxPixel{200, 100}));  // 199.5 rounds up
  const CGePoint w = cs.PixelToWorld(50, 25);
  EXPECT_DOUBLE_EQ(w.x, 100);
  EXPECT_DOUBLE_EQ(w.y, 150);
  // A view box of another aspect: the larger ratio wins, centre kept.
  cs.ZoomBox({0, 0, 100, 100});
  EXPECT_DOUBLE_EQ(cs.Scale(), 1.0);
  EXPECT_EQ(cs.VisibleRect(), (GxExtents{-50, 0, 150, 100}));
  EXPECT_DOUBLE_EQ(cs.OriginX(), -50);
  EXPECT_DOUBLE_EQ(cs.OriginY(), 100);
}

TEST_F(CoordSpaceTest, EmptyBoxShowsTheWorldExtentsAndNothingWhenTheyAreEmptyToo) {
  cs.ZoomBox({10, 10, 30, 20});
  cs.ZoomBox({});
  EXPECT_EQ(cs.VisibleRect(), (GxExtents{0, 0, 400, 200}));
  cs.SetExtents({});
  // SetView returns before UpdateView when both boxes are empty, so the counter must not move.
  const int before = cs.changes;
  cs.ZoomBox({});
  EXPECT_EQ(cs.changes, before);
  EXPECT_EQ(cs.VisibleRect(), (GxExtents{0, 0, 400, 200}));
  EXPECT_FALSE(cs.SetView({}, true));
}

TEST_F(CoordSpaceTest, ZoomRectSortsItsCorners) {
  cs.ZoomRect(300, 150, 100, 50);
  const GxExtents a = cs.VisibleRect();
  cs.ZoomRect(100, 50, 300, 150);
  EXPECT_EQ(cs.VisibleRect(), a);
  EXPECT_EQ(a, (GxExtents{100, 50, 300, 150}));
}

TEST_F(CoordSpaceTest, MinimumScaleClampKeepsTheCentreAcrossAResize) {
  ASSERT_TRUE(cs.SetMinScale(0.01));
  cs.ZoomBox({49.9, 29.95, 50.1, 30.05});  // asks for 0.001 per pixel
  EXPECT_DOUBLE_EQ(cs.Scale(), 0.01);
  EXPECT_NEAR(cs.VisibleRect().Centre().x, 50, 1e-9);
  EXPECT_NEAR(cs.VisibleRect().Centre().y, 30, 1e-9);
  // The clamp left a 2 x 1 view; over 300 pixels that is about 0.0067 per pixel, so the minimum
  // clamps again.
  ASSERT_TRUE(cs.SetPixelSize(300, 300, true));
  EXPECT_NEAR(cs.VisibleRect().Centre().x, 50, 1e-9);
  EXPECT_NEAR(cs.VisibleRect().Centre().y, 30, 1e-9);
  EXPECT_DOUBLE_EQ(cs.Scale(), 0.01);
}

TEST_F(CoordSpaceTest, ZoomByStopsAtTheZoomOutLimitOrTheScaleLimit) {
  // Zoom-out limit: 30 x max(400/200, 200/100) = 60 units per pixel.
  cs.ZoomBy(0.0001);
  EXPECT_NEAR(cs.Scale(), 60, 1e-9);
  ASSERT_TRUE(cs.SetScaleLimit(5));
  // Goes back to scale 2, below the new limit, so that the next zoom is what runs into it.
  cs.ZoomBox({0, 0, 400, 200});
  cs.ZoomBy(0.0001);
  EXPECT_NEAR(cs.Scale(), 5, 1e-9);
  EXPECT_FALSE(cs.SetScaleLimit(1e-11));
  EXPECT_TRUE(cs.SetScaleLimit(0));
}

TEST_F(CoordSpaceTest, ZoomByAboutAPointKeepsThatPointOnItsPixel) {
  const GxPixel before = cs.WorldToPixel(100, 50);
  // The new box is x 50..250 and y 25..125, so the point stays on pixel (50, 75).
  cs.ZoomBy(2, true, 100, 50);
  EXPECT_DOUBLE_EQ(cs.Scale(), 1.0);
  EXPECT_EQ(cs.WorldToPixel(100, 50), before);
}

TEST_F(CoordSpaceTest, FixedExtentsStopPanningAtTheirEdges) {
  const GxExtents fixed{0, 0, 400, 200};
  cs.SetFixedExtents(&fixed);
  EXPECT_DOUBLE_EQ(cs.FixedScale(), 2.0);
  cs.ZoomBox({0, 0, 100, 50});  // smaller than the fixed box: must stay inside
  // Asks for x -1000..-900, which FixedShift moves back by 1000.
  cs.Pan(-1000, 0);
  EXPECT_DOUBLE_EQ(cs.VisibleRect().xMin, 0);
  cs.Pan(0, 1000);
  EXPECT_DOUBLE_EQ(cs.VisibleRect().yMax, 200);
  // Asks for scale 20. The clamp to 2 gives x -200..200 about the centre, and the shift then moves
  // that to 0..400.
  cs.ZoomBox({-1000, -1000, 1000, 1000});  // clamped to the fixed scale
  EXPECT_DOUBLE_EQ(cs.Scale(), 2.0);
  cs.SetFixedExtents(nullptr);
  EXPECT_DOUBLE_EQ(cs.FixedScale(), 0);
}

TEST_F(CoordSpaceTest, HistoryKeepsFiftyEntriesAndDropsTheOldest) {
  // Each box has the window's aspect, so the visible xMin equals i and no push is dropped as a
  // duplicate.
  for (int i = 0; i < 51; ++i) {
    cs.ZoomBox({double(i), 0, double(i) + 200, 100});
    cs.PushZoomHistory(0);
  }
  ASSERT_EQ(cs.HistoryCount(), 50u);
  EXPECT_DOUBLE_EQ(cs.HistoryEntry(0).xMin, 1);  // entry 0 was dropped
  EXPECT_DOUBLE_EQ(cs.HistoryEntry(49).xMin, 50);
  cs.PushZoomHistory(0);  // unchanged view adds nothing
  EXPECT_EQ(cs.HistoryCount(), 50u);
  cs.ZoomBox({0, 0, 10, 5});
  cs.ZoomPrevious();
  EXPECT_DOUBLE_EQ(cs.VisibleRect().xMin, 50);
  EXPECT_EQ(cs.HistoryCount(), 49u);
  cs.ClearZoomHistory();
  const GxExtents v = cs.VisibleRect();
  cs.ZoomPrevious();
  EXPECT_EQ(cs.VisibleRect(), v);
}

TEST_F(CoordSpaceTest, ConsecutiveTaggedPushesRecordOnce) {
  cs.PushZoomHistory(0);
  cs.ZoomBy(1.5);
  cs.PushZoomHistory(7);
  cs.ZoomBy(1.5);
  cs.PushZoomHistory(7);
  // The untagged push and the first push of 7 are stored; the second 7 is skipped although the
  // view changed.
  EXPECT_EQ(cs.HistoryCount(), 2u);
  cs.ZoomBy(1.5);
  cs.PushZoomHistory(0);
  cs.ZoomBy(1.5);
  cs.PushZoomHistory(7);
  // The untagged push ended the run, so 7 is recorded again.
  EXPECT_EQ(cs.HistoryCount(), 4u);
}

TEST_F(CoordSpaceTest, LockedViewIgnoresEveryZoomAndPan) {
  cs.PushZoomHistory(0);
  cs.ZoomBox({0, 0, 100, 50});
  // Two entries exist before the lock, so the final count of 1 shows that ZoomPrevious took one.
  cs.PushZoomHistory(0);
  cs.SetViewLock(true);
  const GxExtents v = cs.VisibleRect();
  cs.ZoomExtents();
  cs.Pan(10, 10);
  cs.ZoomBy(2);
  EXPECT_TRUE(cs.BeginMagnifier(4));  // the mode switches, the view does not move
  EXPECT_EQ(cs.VisibleRect(), v);
  EXPECT_TRUE(cs.EndMagnifier());
  cs.ZoomPrevious();
  EXPECT_EQ(cs.VisibleRect(), v);
  EXPECT_EQ(cs.HistoryCount(), 1u);  // the entry is still consumed
}

TEST_F(CoordSpaceTest, PixelSizeOutsideTheRangeIsRefused) {
  for (unsigned bad : {0u, 9u, 1000000001u}) {
    EXPECT_FALSE(cs.SetPixelSize(bad, 100, true)) << bad;
    EXPECT_FALSE(cs.SetPixelSize(100, bad, true)) << bad;
  }
  EXPECT_EQ(cs.PixelWidth(), 200u);
  EXPECT_EQ(cs.PixelHeight(), 100u);
  // The lower bound itself is accepted.
  EXPECT_TRUE(cs.SetPixelSize(10, 10, false));
}

TEST_F(CoordSpaceTest, MagnifierRestoresTheViewItKept) {
  const GxExtents v = cs.VisibleRect();
  EXPECT_FALSE(cs.BeginMagnifier(1.5));
  const CGePoint at{100, 100};
  ASSERT_TRUE(cs.BeginMagnifier(4, &at));
  // Factor 4 turns 400 x 200 into 100 x 50, centred on (100, 100).
  EXPECT_EQ(cs.VisibleRect(), (GxExtents{50, 75, 150, 125}));
  EXPECT_FALSE(cs.BeginMagnifier(4));
  cs.PushZoomHistory(0);  // no history while magnifying
  EXPECT_EQ(cs.HistoryCount(), 0u);
  EXPECT_TRUE(cs.EndMagnifier());
  EXPECT_EQ(cs.VisibleRect(), v);
  EXPECT_FALSE(cs.EndMagnifier());
}

TEST_F(CoordSpaceTest, SavedStateIsOneLevelDeep) {
  EXPECT_FALSE(cs.RestoreState());
  ASSERT_TRUE(cs.SaveState());
  EXPECT_FALSE(cs.SaveState());
  // Pixel size and view both change, so the restore has to bring back both.
  cs.SetPixelSize(40, 40, false);
  cs.ZoomBox({5, 5, 6, 6});
  ASSERT_TRUE(cs.RestoreState());
  EXPECT_EQ(cs.PixelWidth(), 200u);
  EXPECT_EQ(cs.VisibleRect(), (GxExtents{0, 0, 400, 200}));
}

TEST_F(CoordSpaceTest, ScrollCodesPanByLinesPagesAndThumbDelta) {
  struct Case {
    bool vertical;
    int code;
    int delta;
    double dx, dy;
  };
  // At scale 2 a line is 16 * 2 = 32 units and a page 64 * 2 = 128, while the thumb cases double
  // delta. Code 9 is out of range and moves nothing.
  const Case cases[] = {{true, 0, 0, 0, 32}, {true, 3, 0, 0, -128}, {true, 5, 10, 0, -20},
                        {false, 1, 0, 32, 0}, {false, 2, 0, -128, 0}, {false, 4, 7, 14, 0}, {false, 9, 0, 0, 0}};
  for (const Case& c : cases) {
    // Every case starts from the same view at (0, 0), so xMin and yMin equal the shift.
    cs.ZoomBox({0, 0, 400, 200});
    cs.Scroll(c.vertical, c.code, c.delta);
    EXPECT_DOUBLE_EQ(cs.VisibleRect().xMin, c.dx) << c.code;
    EXPECT_DOUBLE_EQ(cs.VisibleRect().yMin, c.dy) << c.code;
  }
}

}  // namespace
