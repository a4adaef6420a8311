/*
 * Draws the window's primitives into a device that records its calls, then checks the kind, number
 * and points of what was recorded. The fixture maps a world square of 100 units to a window of 100
 * pixels, so a unit is about a pixel, and expected positions are mostly derived through
 * WorldToPixel. A test that draws several times clears the recorder in between, as calls pile up
 * otherwise. The library settings and drag options outlive a fixture, so tests that change them
 * put them back by hand.
 */
#include <gtest/gtest.h>

#include "engine/api/library_settings.h"
#include "engine/database/engine_context.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"
#include "shared/geometry/item_pline_list.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

class PrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    win.SetPixelSize(100, 100, false);
    win.SetExtents({0, 0, 100, 100});
    win.ZoomBox({0, 0, 100, 100});
  }
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(PrimitivesTest, PickBoxIsASquareOrADiamond) {
  const GxPixel p = win.WorldToPixel(50, 50);
  win.DrawPickBoxAt(dc, {50, 50}, 0);
  win.DrawPickBoxAt(dc, {50, 50}, 1);
  auto lines = dc.Of(Op::kPolyline);
  ASSERT_EQ(lines.size(), 2u);
  // The context starts with a pick box size of 4, and the diamond reaches 2 pixels further than
  // the square.
  EXPECT_EQ(lines[0]->points[0], (GxPixel{p.x - 4, p.y - 4}));
  EXPECT_EQ(lines[1]->points[0], (GxPixel{p.x - 6, p.y}));
  // Not put back here, since SetUp resets the engine context before the next test.
  EngineCtx().selOptions.pickBoxSize = 0;
  dc.Clear();
  win.DrawPickBoxAt(dc, {50, 50}, 0);
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->points, (std::vector<GxPixel>{p, {p.x + 1, p.y + 1}}));
}

TEST_F(PrimitivesTest, PointBufferOnOnePixelDrawsNothing) {
  // The points differ by at most 0.2 units and land on one pixel, so one pixel is left after
  // repeats are dropped, too few for a line.
  const CGePoint same[3] = {{10, 10}, {10.1, 10.1}, {10.2, 9.9}};
  win.DrawPtbuf(dc, same, 3, true);
  EXPECT_TRUE(dc.calls.empty());
  const CGePoint tri[3] = {{10, 10}, {20, 10}, {20, 20}};
  win.DrawPtbuf(dc, tri, 3, true);
  ASSERT_EQ(dc.calls.size(), 1u);
  EXPECT_EQ(dc.calls[0].points.size(), 4u);
  dc.Clear();
  win.DrawPointList(dc, tri, 3);  // never closed
  EXPECT_EQ(dc.calls[0].points.size(), 3u);
}

TEST_F(PrimitivesTest, MultipolygonFillsThroughOnePathOrOutlinesWhilePanning) {
  CItemPlineList mp;
  CItemPline* outer = mp.AddNew(0);
  for (CGePoint p : {CGePoint{10, 10}, {90, 10}, {90, 90}, {10, 90}}) outer->AddVertex(p);
  outer->SetClosed(true);
  CItemPline* hole = mp.AddNew(0);
  for (CGePoint p : {CGePoint{40, 40}, {60, 40}, {60, 60}}) hole->AddVertex(p);
  dc.SetBrush({0xFF, 0, 128});
  win.DrawMpgon(dc, mp, true, true);
  auto fills = dc.Of(Op::kFillPath);
  ASSERT_EQ(fills.size(), 1u);
  // The closed square repeats its first pixel, which makes 5; the open triangle is passed to the
  // fill with its 3 vertices.
  EXPECT_EQ(fills[0]->counts, (std::vector<int>{5, 3}));
  EXPECT_EQ(fills[0]->brush.alpha, 128);
  dc.Clear();
  win.panning = true;
  // No outline is asked for, yet lines are expected: while panning, the fill request alone brings
  // them.
  win.DrawMpgon(dc, mp, true, false);
  win.panning = false;
  EXPECT_TRUE(dc.Of(Op::kFillPath).empty());
  ASSERT_EQ(dc.Of(Op::kPolyline).size(), 2u);
  EXPECT_EQ(dc.Of(Op::kPolyline)[1]->points.size(), 4u);  // the open contour is closed too
  dc.Clear();
  win.DrawMpgonLines(dc, mp);
  EXPECT_EQ(dc.Of(Op::kPolyline)[1]->points.size(), 3u);
}

TEST_F(PrimitivesTest, ArrowHeadAndDirectionTriangle) {
  win.DrawArrowHead(dc, {50, 50}, 0.0);
  const GxPixel t = win.WorldToPixel(50, 50);
  ASSERT_EQ(dc.calls.size(), 1u);
  // One end of the base, the tip, the other end. The end at +7 is the lower one on the screen.
  EXPECT_EQ(dc.calls[0].points, (std::vector<GxPixel>{{t.x - 20, t.y + 7}, t, {t.x - 20, t.y - 7}}));
  dc.Clear();
  win.DrawDirTriangle(dc, {50, 50}, 0.0, 20);
  EXPECT_EQ(dc.calls[0].points[1], win.WorldToPixel(70, 50));
  // A quarter of the length 20 is 5, so the base runs from y = 55 to y = 45.
  EXPECT_EQ(dc.calls[0].points[0], win.WorldToPixel(50, 55));
}

TEST_F(PrimitivesTest, ImageWithoutPixelsBecomesASquareMark) {
  win.DrawImageAt(dc, nullptr, {50, 50}, 1.0, false);
  ASSERT_EQ(dc.Of(Op::kPolyline).size(), 2u);  // square (5 points) and the dot of mode 0
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->points.size(), 5u);
  const std::uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  const GxImageView img{px, 2, 2, 2};
  dc.Clear();
  win.DrawImageAt(dc, &img, {10, 10}, 3.0, true);
  ASSERT_EQ(dc.Of(Op::kImage).size(), 1u);
  const GxPixel ll = win.WorldToPixel(10, 10);
  // 2 image pixels at zoom 3 make 6 screen pixels, measured up and to the right from the lower
  // left corner.
  EXPECT_EQ(dc.Of(Op::kImage)[0]->rect, (GxPixelRect{ll.x, ll.y - 6, ll.x + 6, ll.y}));
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 1u);  // the frame
}

TEST_F(PrimitivesTest, SpecialPointMarksTakeTheirColoursFromTheLibrarySettings) {
  gx::LibrarySettings& lib = gx::Library();
  const auto keep10000 = lib.markColors10000, keep10001 = lib.markColors10001;
  lib.markColors10000 = {0x000011, 0x000022, 0x000033};  // centre, ring, inner
  // All six colours differ, so a mix-up of parts within a mark or between the two marks shows.
  lib.markColors10001 = {0x000044, 0x000055, 0x000066};
  const GxPixel p = win.WorldToPixel(50, 50);
  // Gives the colour of the first pixel recorded at this offset from the centre. Where none was
  // drawn the result equals none of the six colours, so the check fails.
  auto colourAt = [&](int dx, int dy) {
    for (const auto* c : dc.Of(Op::kPixel))
      if (c->points.front() == GxPixel{p.x + dx, p.y + dy}) return c->color;
    return GxRgb{0xFFFFFFFF};
  };
  win.DrawPoint(dc, {50, 50}, 10000, 0);
  EXPECT_EQ(colourAt(0, 0), 0x11u);
  EXPECT_EQ(colourAt(0, -2), 0x22u);
  EXPECT_EQ(colourAt(0, -1), 0x33u);
  // Without this the lookup would find the pixels of the first mark again.
  dc.Clear();
  win.DrawPoint(dc, {50, 50}, 10001, 0);
  EXPECT_EQ(colourAt(0, 0), 0x44u);
  EXPECT_EQ(colourAt(0, -2), 0x55u);
  EXPECT_EQ(colourAt(0, -1), 0x66u);
  // The checks above are EXPECTs, which don't end the test when they fail, so the settings are put
  // back in that case too.
  lib.markColors10000 = keep10000;
  lib.markColors10001 = keep10001;
}

TEST_F(PrimitivesTest, ADragShowsPicturesUnlessImageFramesAreAskedFor) {
  const std::uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  const GxImageView img{px, 2, 2, 2};
  // The images column holds for DrawImageRect, which swaps the picture for a frame. DrawImageAt
  // draws the picture in all three cases and only adds the frame, so just its frames are compared.
  struct Case {
    const char* what;
    bool panning, imageFrames;
    std::size_t images, frames;
  } const cases[] = {
      {"at rest", false, false, 1, 0},
      {"dragged, frames off (the default)", true, false, 1, 0},
      {"dragged with frames on", true, true, 0, 1},
  };
  for (const Case& c : cases) {
    win.panning = c.panning;
    SharedDragOptions().imageFrames = c.imageFrames;
    dc.Clear();
    win.DrawImageRect(dc, &img, {10, 10}, 20, 20, false, nullptr);
    EXPECT_EQ(dc.Of(Op::kImage).size(), c.images) << c.what;
    EXPECT_EQ(dc.Of(Op::kPolyline).size(), c.frames) << c.what;
    dc.Clear();
    win.DrawImageAt(dc, &img, {10, 10}, 3.0, false);
    EXPECT_EQ(dc.Of(Op::kPolyline).size(), c.frames) << c.what;
  }
  win.panning = false;
  SharedDragOptions().imageFrames = false;
}

TEST_F(PrimitivesTest, OutlineListSkipsConstructionItemsAndFillsFilledRegions) {
  CItemPlineList list;
  CItemPline* a = list.AddNew(0);
  a->AddVertex({10, 10});
  a->AddVertex({50, 10});
  CItemPline* construction = list.AddNew(279);
  construction->AddVertex({10, 20});
  construction->AddVertex({50, 20});
  CItemPline* region = list.AddNew(278);
  for (CGePoint p : {CGePoint{60, 60}, {80, 60}, {80, 80}}) region->AddVertex(p);
  // An ordinary item placed behind the region, to show that the fill takes it in and that it isn't
  // drawn as a line as well.
  CItemPline* after = list.AddNew(0);
  for (CGePoint p : {CGePoint{60, 10}, {80, 10}, {80, 30}}) after->AddVertex(p);
  win.DrawPlineList(dc, list, false);
  // The one line is the first item; the construction item is skipped and the last two go into the
  // fill.
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 1u);
  ASSERT_EQ(dc.Of(Op::kFillPath).size(), 1u);
  EXPECT_EQ(dc.Of(Op::kFillPath)[0]->counts.size(), 2u);  // the region and every item after it
  dc.Clear();
  win.DrawPlineList(dc, list, true);  // a preview draws every item as a line
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 4u);
  EXPECT_TRUE(dc.Of(Op::kFillPath).empty());
}

}  // namespace
