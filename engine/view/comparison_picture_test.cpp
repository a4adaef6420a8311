/*
 * Checks when a window paints a comparison picture beneath its entities, together with the banner.
 * A stub picture leaves a mark in a known colour, and each test paints the window into a recording
 * device and sorts the recorded calls into three flags. The tests set the window's state first and
 * paint afterwards, because the flags describe a single paint.
 */
#include <gtest/gtest.h>

#include "engine/database/engine_context.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

class MarkPicture : public GxBigRasterPicture {
 public:
  void Draw(GxPaintDevice& dc, const GxExtents& view, GxWindow&) const override {
    ++draws;
    lastView = view;
    dc.FillRect({0, 0, 1, 1}, 0x123456);
  }
  // Mutable because Draw is const, yet has to leave a trace the tests can read.
  mutable int draws = 0;
  mutable GxExtents lastView;
};

class ComparisonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    TestPoly::Add(ms, {{0, 0}, {50, 50}});
    win.SetPixelSize(100, 100, false);
    win.SetBlock(ms, false);
    // Shows 100 x 100 units on 100 x 100 pixels, so the polyline from (0,0) to (50,50) is in view.
    win.ZoomBox({0, 0, 100, 100});
  }
  // The calls of one paint: the picture's mark, the entity's polyline and the banner.
  struct Seen {
    bool picture, entity, banner;
  };
  Seen PaintOnce() {
    // A new device for each call keeps the marks of an earlier paint out of the flags.
    GxRecordingPaintDevice dc(100, 100);
    win.Paint(dc);
    Seen s{false, false, false};
    for (const auto& c : dc.calls) {
      if (c.op == Op::kFillRect && c.color == 0x123456) s.picture = true;
      if (c.op == Op::kPolyline) s.entity = true;
      if (c.op == Op::kText && c.text == u"Press <Space> to switch visibility of original drawing") s.banner = true;
    }
    return s;
  }
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  MarkPicture picture;
};

TEST_F(ComparisonTest, PictureLiesUnderTheEntitiesAndSpaceHidesTheOriginal) {
  Seen s = PaintOnce();
  EXPECT_FALSE(s.picture);
  EXPECT_FALSE(s.banner);
  win.SetComparisonPicture(&picture);
  s = PaintOnce();
  EXPECT_TRUE(s.picture && s.entity && s.banner);
  EXPECT_EQ(picture.lastView, win.VisibleRect());
  win.ToggleComparisonOriginal();
  s = PaintOnce();
  EXPECT_TRUE(s.picture && s.banner);
  EXPECT_FALSE(s.entity);
  win.ToggleComparisonOriginal();
  EXPECT_TRUE(PaintOnce().entity);
}

TEST_F(ComparisonTest, NoPictureWhileComparingOrOutsideModelSpace) {
  win.SetComparisonPicture(&picture);
  win.ToggleComparisonOriginal();
  win.comparisonRunning = true;
  Seen s = PaintOnce();
  EXPECT_FALSE(s.picture || s.banner);
  EXPECT_TRUE(s.entity);  // the hidden original only counts over the picture
  win.comparisonRunning = false;
  GxDbBlock* named = drawing.Blocks().AddNamed(u"B");
  TestPoly::Add(named, {{0, 0}, {5, 5}});
  win.SetBlock(named, false);
  s = PaintOnce();
  EXPECT_FALSE(s.picture || s.banner);
  EXPECT_TRUE(s.entity);
  // Zero over both paints: the picture was not even asked to draw, which a missing mark alone
  // would not prove.
  EXPECT_EQ(picture.draws, 0);
}

}  // namespace
