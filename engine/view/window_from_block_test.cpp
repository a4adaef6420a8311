/*
 * Checks what a window takes over from the block it shows: colours, lineweight display, scale
 * limits, fixed extents and settings records. The tests set fields of the fixture's drawing, call
 * SetBlock, or UpdateFromBlock when the block is already shown, and then read the window. The
 * settings records are reached by pointer, so a change in the drawing shows there without another
 * call.
 */
#include <gtest/gtest.h>

#include "engine/database/engine_context.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

class FromBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    win.SetPixelSize(200, 100, false);
    // Seven different colours, so a value taken from the wrong field fails a comparison.
    drawing.modelBackground = 0x010203;
    drawing.modelCursor = 0x040506;
    drawing.color7 = 0x070809;
    drawing.layoutBackground = 0x111111;
    drawing.layoutCursor = 0x222222;
    drawing.layoutForeground = 0x333333;
    drawing.paperColor = 0x444444;
  }
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  // Declared after the drawing and so destroyed before it, while the block it may still show
  // exists.
  GxWindow win;
};

TEST_F(FromBlockTest, ColoursFollowModelSpaceOrLayout) {
  ASSERT_TRUE(win.SetBlock(ms, false));
  EXPECT_EQ(win.background, 0x010203u);
  EXPECT_EQ(win.cursorColor, 0x040506u);
  EXPECT_EQ(win.foreground, 0x070809u);
  // Read before any layout is shown; the last check needs it to prove that 0x444444 came from the
  // layout and was not there from the start.
  const GxRgb paperBefore = win.paperColor;

  GxDbBlock* sheet = drawing.Blocks().AddPaperBlock(u"Sheet");
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(win.SetBlock(sheet, false));
  EXPECT_EQ(win.background, 0x111111u);
  EXPECT_EQ(win.cursorColor, 0x222222u);
  EXPECT_EQ(win.foreground, 0x333333u);
  EXPECT_EQ(win.paperColor, 0x444444u);
  EXPECT_EQ(win.furtherColor, 0x444444u);

  // Back in model space the paper colour is left as the layout set it.
  ASSERT_TRUE(win.SetBlock(ms, false));
  EXPECT_EQ(win.background, 0x010203u);
  EXPECT_EQ(win.paperColor, 0x444444u);
  EXPECT_NE(paperBefore, 0x444444u);
}

TEST_F(FromBlockTest, LineweightDisplayTakesOnlyValidValues) {
  struct Case {
    int mode;
    double pixel;
    int wantMode;
    double wantPixel;
  };
  // The rows run in order on one window, so a refused row expects the last accepted one: rows 3
  // and 4 both still give 1 and 2.0.
  const Case cases[] = {
      {0, 0.5, 0, 0.5},
      {1, 2.0, 1, 2.0},
      {3, 0.0, 1, 2.0},  // out of range: the window keeps what it had
      {-1, -4.0, 1, 2.0},
      {2, 0.1, 2, 0.1},
  };
  for (const Case& c : cases) {
    drawing.lwDisplayMode = c.mode;
    drawing.lwScale = c.pixel;
    win.SetBlock(ms, false);
    EXPECT_EQ(win.lineweightMode, c.wantMode) << c.mode;
    EXPECT_DOUBLE_EQ(win.lineweightPixel, c.wantPixel) << c.mode;
  }
}

TEST_F(FromBlockTest, ScaleLimitsComeFromTheDrawing) {
  drawing.minPixelSize = 0.01;
  drawing.scaleLimit = 5.0;
  win.SetBlock(ms, false);
  EXPECT_DOUBLE_EQ(win.MinScale(), 0.01);
  EXPECT_DOUBLE_EQ(win.ScaleLimit(), 5.0);

  // A minimum below 1e-10 leaves the window's; a limit below the minimum is refused.
  drawing.minPixelSize = 1e-12;
  // 0.001 lies above the drawing's 1e-12 but below the 0.01 the window kept, so the refusal shows
  // that the window's own minimum is the one compared.
  drawing.scaleLimit = 0.001;
  win.UpdateFromBlock();
  EXPECT_DOUBLE_EQ(win.MinScale(), 0.01);
  EXPECT_DOUBLE_EQ(win.ScaleLimit(), 5.0);

  // 0 removes the limit.
  drawing.scaleLimit = 0.0;
  win.UpdateFromBlock();
  EXPECT_DOUBLE_EQ(win.ScaleLimit(), 0.0);
}

TEST_F(FromBlockTest, FixedExtentsOnlyInModelSpaceWhileSwitchedOn) {
  drawing.fixedExtents = {0, 0, 400, 100};
  win.SetBlock(ms, false);
  EXPECT_TRUE(win.FixedExtents().IsEmpty());

  drawing.fixedExtentsOn = true;
  win.UpdateFromBlock();
  EXPECT_EQ(win.FixedExtents(), (GxExtents{0, 0, 400, 100}));
  // The height needs only 100 / 100 = 1, so the larger ratio, the width's, decides.
  EXPECT_DOUBLE_EQ(win.FixedScale(), 2.0);  // 400 wide on 200 pixels

  GxDbBlock* sheet = drawing.Blocks().AddPaperBlock(u"Sheet");
  // The switch is still on here, so it is the paper block alone that empties the extents.
  win.SetBlock(sheet, false);
  EXPECT_TRUE(win.FixedExtents().IsEmpty());
  EXPECT_EQ(win.FixedScale(), 0.0);

  drawing.fixedExtentsOn = false;
  win.SetBlock(ms, false);
  EXPECT_TRUE(win.FixedExtents().IsEmpty());
}

TEST_F(FromBlockTest, SettingsRecordsAreTheDrawingsWhileABlockIsShown) {
  // Saved before SetBlock redirects the pointer, to prove later that the same record comes back.
  GxGridPrm* own = win.gridPrm;
  ms->usesFillAlpha = 1;
  win.SetBlock(ms, false);
  EXPECT_EQ(win.gridPrm, &drawing.grid);
  EXPECT_EQ(win.osnapPrm, &drawing.osnap);
  EXPECT_EQ(win.polarPrm, &drawing.polar);
  EXPECT_EQ(win.orthoPrm, &drawing.ortho);
  EXPECT_TRUE(win.imagesViaBitmap);

  win.SetBlock(nullptr, false);
  EXPECT_EQ(win.gridPrm, own);
  EXPECT_NE(win.osnapPrm, &drawing.osnap);
  EXPECT_NE(win.polarPrm, &drawing.polar);
  EXPECT_NE(win.orthoPrm, &drawing.ortho);
}

TEST_F(FromBlockTest, OrthoFlagFollowsTheShownDrawing) {
  GxDrawing other;
  other.InitNew();
  drawing.ortho.on = 1;
  // This must come before SetBlock; afterwards the same expression would write to the drawing's
  // record.
  win.orthoPrm->on = 0;  // the window's own record
  win.SetBlock(ms, false);
  EXPECT_EQ(win.orthoPrm->on, 1);
  drawing.ortho.on = 0;  // a change in the drawing is seen at once
  EXPECT_EQ(win.orthoPrm->on, 0);
  other.ortho.on = 1;
  win.SetBlock(other.ModelSpace(), false);
  EXPECT_EQ(win.orthoPrm, &other.ortho);
  // Also detaches the window from the local drawing, which is destroyed before the fixture's
  // window.
  win.SetBlock(nullptr, false);
  EXPECT_EQ(win.orthoPrm->on, 0);  // back to the window's own
}

TEST_F(FromBlockTest, PolarAlignTestReadsTheShownDrawingsTrackingPoints) {
  // Both records are on and valid, so only the differing track points tell which one was read.
  win.polarPrm->on = 1;
  win.polarPrm->trackValid = 1;  // the window's own record: a horizontal line at 0
  drawing.polar.on = 1;
  drawing.polar.trackValid = 1;
  drawing.polar.trackPoints[0] = {1, 0};
  drawing.polar.trackPoints[1] = {1, 9};
  win.SetBlock(ms, false);
  double first = 0.0;
  double second = 0.0;
  ASSERT_TRUE(win.PolarAlignTest(4.0, first, second));
  EXPECT_DOUBLE_EQ(first, 4.0);  // the drawing's line is vertical
  EXPECT_DOUBLE_EQ(second, 0.0);
}

}  // namespace
