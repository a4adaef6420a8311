/*
 * Draws small scenes into a recording paint device and checks the recorded calls for pens,
 * rectangles and segment counts. The fixture starts each test with a reset engine, a new drawing
 * and a window of the same 100 by 100 pixels as the device. A test fills a block, calls Show to
 * select it, set the view and empty the recording, then draws and reads the calls back by kind.
 * Further draws in the same test clear the recording first, so that the counts belong to one draw.
 */
#include <gtest/gtest.h>

#include "engine/database/engine_context.h"
#include "engine/database/palette.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

// Keeps its viewport data in a public field, so a test can change the overrides between two draws
// without rebuilding the entity.
class SheetViewport : public GxDbEntity, public GxViewportSource {
 public:
  explicit SheetViewport(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeViewport) {}
  GxViewportInfo GetViewportInfo() const override { return info; }
  // Copies the paper rectangle into the extents before the base class runs, so it must be called
  // again after info.paperRect changes.
  double UpdateExtents() override {
    extents = info.paperRect;
    return GxDbEntity::UpdateExtents();
  }
  GxViewportInfo info;
};

class OverridesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    win.SetPixelSize(100, 100, false);
    // The window takes its lineweight display from the drawing it shows.
    drawing.lwDisplayMode = 2;
    drawing.lwScale = 0.25;
  }
  // Clears the recording last, so only what is drawn after this call is counted.
  void Show(GxDbBlock* b) {
    win.SetBlock(b, false);
    win.ZoomBox({0, 0, 100, 100});
    dc.Clear();
  }
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(OverridesTest, ViewportOverridesColourAndLineweightOfALayerInsideItOnly) {
  GxDbLayer* layer = drawing.Layers().Add(u"cut", gx::PaletteColor(1), nullptr, 25);
  ASSERT_NE(layer, nullptr);
  TestPoly* line = TestPoly::Add(ms, {{0, 0}, {10, 10}});
  line->layer = layer;
  // Colour and lineweight must both come from the layer, or an override on the layer would not
  // show on the line.
  line->color = gx::kColorByLayer;
  line->lineweight = gx::kLweightByLayer;
  GxDbBlock* sheet = drawing.Blocks().AddPaperBlock(u"Sheet");
  auto* vp = static_cast<SheetViewport*>(sheet->AppendEntity(std::make_unique<SheetViewport>(sheet)));
  vp->info.paperRect = {10, 10, 60, 60};
  // The midpoint of the line from (0,0) to (10,10), so the line passes through the middle of the
  // viewport.
  vp->info.modelCentre = {5, 5};
  vp->info.zoom = 0.2;
  GxVportLayerOverride o;
  o.layerId = layer->Id();
  o.color = static_cast<std::int32_t>(MakeRgb(1, 2, 3));
  o.lineweight = 1000;
  vp->info.overrides = {o};
  vp->UpdateExtents();

  // Model space comes first as the control: the override already exists, yet the layer's own
  // colour and weight must be used here.
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto lines = dc.Of(Op::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->pen.color, PaletteEntry(1));
  EXPECT_EQ(lines[0]->pen.width, 1);  // the layer's 0.025 mm stays thin

  Show(sheet);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  lines = dc.Of(Op::kPolyline);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0]->pen.color, MakeRgb(1, 2, 3));
  EXPECT_EQ(lines[0]->pen.width, 4);  // 1.00 mm

  // An override without a colour keeps the layer's.
  vp->info.overrides[0].color.reset();
  // Show is not repeated because block and view are unchanged, so the recording has to be emptied
  // by hand.
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  lines = dc.Of(Op::kPolyline);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0]->pen.color, PaletteEntry(1));
}

// The linetype appears as a side effect of drawing: it is absent at first and present after one
// DrawEntities call.
TEST_F(OverridesTest, DrawingGetsCustomDotOnceAndItsNamesakesDrawDotted) {
  ASSERT_EQ(drawing.Linetypes().Find(u"CustomDot"), nullptr);
  TestPoly* plain = TestPoly::Add(ms, {{0, 0}, {10, 10}});
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  GxDbLinetype* dot = drawing.Linetypes().Find(u"CustomDot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->Description(), u"Dot line");
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->pen.style, GxPenStyle::kSolid);

  GxDbLinetype* dots = drawing.Linetypes().Add(u"CustomDots", u"", u"");
  ASSERT_NE(dots, nullptr);
  plain->linetype = dots;
  dc.Clear();
  // The entity's linetype changed after the first draw, so the pen state is reset before the next
  // one.
  win.ResetEntityPen();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->pen.style, GxPenStyle::kDot);
  std::size_t n = 0;
  // Counts exact names only: "CustomDots" adds 0, so a total of 1 after two draws shows that the
  // second draw added no duplicate.
  for (GxDbTableRecord* r = drawing.Linetypes().First(); r; r = GxDbSymbolTable::NextOf(r))
    n += r->Name() == u"CustomDot" ? 1 : 0;
  EXPECT_EQ(n, 1u);

  // Gone between two walks (the dotted namesake no longer uses it): the next walk adds
  // it again.
  ASSERT_TRUE(drawing.Linetypes().Delete(drawing.Linetypes().Find(u"CustomDot")));
  ASSERT_EQ(drawing.Linetypes().Find(u"CustomDot"), nullptr);
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_NE(drawing.Linetypes().Find(u"CustomDot"), nullptr);
}

TEST_F(OverridesTest, TileIsStretchedAndFramedOrCrossedWhenItHasNoPixels) {
  Show(ms);
  const std::uint32_t px[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  const GxImageView tile{px, 2, 2, 2};
  win.DrawTile(dc, &tile, {10, 10, 30, 20}, false, 2.0);
  auto images = dc.Of(Op::kImage);
  ASSERT_EQ(images.size(), 1u);
  // World y grows upwards and pixel y downwards, so the top left pixel comes from xMin and yMax,
  // here (10,20), and the bottom right from (30,10).
  const GxPixel tl = win.WorldToPixel(10, 20);
  const GxPixel br = win.WorldToPixel(30, 10);
  EXPECT_EQ(images[0]->rect, (GxPixelRect{tl.x, tl.y, br.x, br.y}));
  EXPECT_TRUE(dc.Of(Op::kPolyline).empty());

  struct Case {
    bool pixels;
    std::size_t images, segments;
  };
  // With pixels there is one image and a frame of 4 segments; without them there is no image, and
  // two diagonals bring the total to 6.
  for (const Case c : {Case{true, 1, 4}, Case{false, 0, 6}}) {
    dc.Clear();
    win.DrawTile(dc, c.pixels ? &tile : nullptr, {10, 10, 30, 20}, true, 2.0);
    std::size_t segments = 0;
    // Starts far outside the view on both axes: the lower left corner has the smallest pixel x but
    // the largest pixel y.
    GxPixel lowLeft{1 << 20, -(1 << 20)};
    for (const auto* call : dc.Of(Op::kPolyline)) {
      // A polyline of n points has n - 1 segments, so the total does not depend on how the frame
      // is split into calls.
      segments += call->points.size() - 1;
      for (const GxPixel& p : call->points) {
        lowLeft.x = std::min(lowLeft.x, p.x);
        lowLeft.y = std::max(lowLeft.y, p.y);
      }
    }
    EXPECT_EQ(dc.Of(Op::kImage).size(), c.images);
    EXPECT_EQ(segments, c.segments) << c.pixels;
    // A border of 2.0 moves the corner out by 1.0 on each axis, from (10,10) to (9,9).
    EXPECT_EQ(lowLeft, win.WorldToPixel(9, 9)) << "grown by half the border";
  }
}

}  // namespace
