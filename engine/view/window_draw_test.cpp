/*
 * Tests how a window turns entities, points, pictures and linetypes into device calls. A test
 * fills model space or a named block, or calls one drawing method directly, and then reads the
 * recorded calls by kind, checking their pens and pixel points. The usual order is SetBlock,
 * ZoomBox, a cleared recording and then the drawing call, so that the scale is known and older
 * calls do not count. The library settings, the glyph provider and the event records are shared by
 * the whole process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/api/library_settings.h"
#include "engine/view/glyph_provider.h"
#include "engine/view/line_pen.h"
#include "engine/database/palette.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

class WindowDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    // The pixel size is set before the zoom, as the scale follows from both: 100 units over 100
    // pixels make one unit per pixel, so lengths in most tests read directly as pixels.
    win.SetPixelSize(100, 100, false);
    win.SetExtents({0, 0, 100, 100});
    win.ZoomBox({0, 0, 100, 100});  // one unit per pixel
    win.lineweightMode = 0;
  }
  // The pointers lead to recorded calls, so they have to be fetched again after the recording is
  // cleared.
  std::vector<const GxRecordingPaintDevice::Call*> Polylines() const { return dc.Of(Op::kPolyline); }

  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(WindowDrawTest, EntitySmallerThanThreePixelsIsOneDotAtItsExtentsCentre) {
  // The entity is 1.5 units wide, thus 1.5 pixels, below the limit of 3. Its centre is 10 + 1.5 /
  // 2 = 10.75, and a dot is recorded as a polyline to the next pixel down and right.
  TestPoly::Add(ms, {{10, 10}, {11.5, 11.5}});
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  dc.Clear();
  ASSERT_TRUE(win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true));
  auto lines = Polylines();
  ASSERT_EQ(lines.size(), 1u);
  const GxPixel c = win.WorldToPixel(10.75, 10.75);
  EXPECT_EQ(lines[0]->points, (std::vector<GxPixel>{c, {c.x + 1, c.y + 1}}));

  // With an explicit block the limit is 0.1 pixel: drawn in full.
  dc.Clear();
  ASSERT_TRUE(win.DrawEntities(dc, 0, nullptr, ms, nullptr, true));
  lines = Polylines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->points.front(), win.WorldToPixel(10, 10));
  EXPECT_EQ(lines[0]->points.back(), win.WorldToPixel(11.5, 11.5));
}

TEST_F(WindowDrawTest, EntitiesOutsideTheViewAreCulledAndAnEmptyListDrawsNothing) {
  ASSERT_TRUE(win.SetBlock(ms, false));
  // Starting at -1 shows that the count is really written, even for an empty list.
  int skipped = -1;
  EXPECT_TRUE(win.DrawEntities(dc, 0, &skipped, nullptr, nullptr, true));
  EXPECT_EQ(skipped, 0);
  EXPECT_TRUE(dc.calls.empty());
  TestPoly::Add(ms, {{500, 500}, {600, 600}});
  EXPECT_TRUE(win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true));
  EXPECT_TRUE(Polylines().empty());
}

// Undo gives the drawing its lineweight display back behind the window's back: the
// next paint draws by what the drawing now has, not by the window's old copy.
TEST_F(WindowDrawTest, APaintTakesTheDrawingsLineweightDisplayAfterItChanged) {
  drawing.lwDisplayMode = 2;
  drawing.lwScale = 0.25;
  ASSERT_TRUE(win.SetBlock(ms, false));
  ASSERT_EQ(win.lineweightMode, 2);
  // Changed on the drawing only: SetBlock has already taken its copy, so the new values can reach
  // the window only through Paint.
  drawing.lwDisplayMode = 0;
  drawing.lwScale = 0.5;
  win.Paint(dc);
  EXPECT_EQ(win.lineweightMode, 0);
  EXPECT_DOUBLE_EQ(win.lineweightPixel, 0.5);
}

TEST_F(WindowDrawTest, SelectedEntityIsDrawnOnceInTheSecondPassWithADottedPen) {
  auto* a = TestPoly::Add(ms, {{10, 10}, {90, 10}});
  auto* b = TestPoly::Add(ms, {{10, 50}, {90, 50}});
  b->flags |= gx::kEntSelected;
  a->color = gx::PaletteColor(3);
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  dc.Clear();
  win.Paint(dc);
  auto lines = Polylines();
  // Exactly two polylines: a selected entity drawn in the first pass as well would make a third.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->points.front(), win.WorldToPixel(10, 10));
  EXPECT_EQ(lines[1]->points.front(), win.WorldToPixel(10, 50));
  EXPECT_EQ(lines[1]->pen.style, GxPenStyle::kDot);
  EXPECT_EQ(lines[0]->pen.color, PaletteEntry(3));
}

TEST_F(WindowDrawTest, PenByEntitySelectionDotsTheEntityInItsOwnColour) {
  auto* b = TestPoly::Add(ms, {{10, 50}, {90, 50}});
  b->flags |= gx::kEntSelected;
  b->color = gx::PaletteColor(3);
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  EngineCtx().selOptions.penMode = 1;  // "pen by entity" of the selection options
  dc.Clear();
  win.Paint(dc);
  // Put back before the checks, so that a failing ASSERT cannot leave the option changed.
  EngineCtx().selOptions.penMode = 0;
  auto lines = Polylines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->points.front(), win.WorldToPixel(10, 50));
  EXPECT_EQ(lines[0]->pen.style, GxPenStyle::kDot);
  EXPECT_EQ(lines[0]->pen.color, PaletteEntry(3)) << "not the selection line colour";
  // Makes sure that the selection colour differs from palette entry 3; otherwise the check before
  // it would prove nothing.
  EXPECT_NE(lines[0]->pen.color, static_cast<GxRgb>(EngineCtx().selOptions.colorLine1) & 0xFFFFFF);
}

TEST_F(WindowDrawTest, ByBlockColourFollowsTheReferenceAndIsForegroundAtTopLevel) {
  GxDbBlock* def = drawing.Blocks().AddNamed(u"B");
  ASSERT_NE(def, nullptr);
  auto* inner = TestPoly::Add(def, {{0, 0}, {20, 0}});
  inner->color = gx::kColorByBlock;
  auto* top = TestPoly::Add(ms, {{0, 80}, {50, 80}});
  top->color = gx::kColorByBlock;
  auto* ref = TestRef::Add(ms, def, {10, 20});
  ref->color = gx::PaletteColor(1);
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.foreground = MakeRgb(1, 2, 3);
  win.ZoomBox({0, 0, 100, 100});
  dc.Clear();
  ASSERT_TRUE(win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true));
  auto lines = Polylines();
  ASSERT_EQ(lines.size(), 2u);
  // Colour by block means the window's foreground for an entity that lies directly in model space,
  // and the reference's colour for one inside a block. The inner line from (0, 0) to (20, 0) is
  // moved by the insert point (10, 20).
  EXPECT_EQ(lines[0]->pen.color, MakeRgb(1, 2, 3));
  EXPECT_EQ(lines[1]->pen.color, PaletteEntry(1));
  EXPECT_EQ(lines[1]->points.front(), win.WorldToPixel(10, 20));  // through the insert transform
  EXPECT_EQ(lines[1]->points.back(), win.WorldToPixel(30, 20));
}

TEST_F(WindowDrawTest, ArrayReferenceDrawsTheBlockOnceAndFramesTheOtherInstances) {
  GxDbBlock* def = drawing.Blocks().AddNamed(u"A");
  TestPoly::Add(def, {{0, 0}, {2, 2}});
  auto* ref = TestRef::Add(ms, def, {5, 5});
  ref->info.rows = 3;
  ref->info.columns = 4;
  ref->info.rowSpacing = 10;
  ref->info.columnSpacing = 10;
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto lines = Polylines();
  // 3 rows by 4 columns are 12 instances: one drawn from the block's content, the other 11 as
  // dotted frames in palette colour 8.
  ASSERT_EQ(lines.size(), 12u);
  int frames = 0;
  for (const auto* l : lines)
    if (l->pen.style == GxPenStyle::kDot && l->pen.color == PaletteEntry(8)) ++frames;
  EXPECT_EQ(frames, 11);
}

TEST_F(WindowDrawTest, LineweightPixelWidthsFollowTheDisplayMode) {
  auto* e = TestPoly::Add(ms, {{10, 10}, {90, 90}});
  e->lineweight = 250;
  win.ZoomBox({0, 0, 10, 10});  // 0.1 drawing units per pixel
  ASSERT_DOUBLE_EQ(win.Scale(), 0.1);
  struct Case {
    int mode;
    std::int16_t weight;
    int pixels;
  };
  drawing.defaultLineweight = 50;
  // Of these cases only weight 250 in mode 1 widens the pen. Mode 0 ignores the weight, and the
  // default weight, set to 50 above, still comes out as one pixel.
  const Case cases[] = {{1, 250, 3}, {0, 250, 1}, {1, 0, 1}, {1, gx::kLweightByBlock, 1}, {1, gx::kLweightDefault, 1}};
  for (const Case& c : cases) {
    win.lineweightMode = c.mode;
    e->lineweight = c.weight;
    EXPECT_EQ(win.LineweightPixels(e->lineweight, e), c.pixels) << c.mode << " " << c.weight;
  }
  win.lineweightMode = 1;
  e->lineweight = 250;
  win.ResetEntityPen();
  win.SetEntityPen(dc, e);
  EXPECT_EQ(dc.Pen().width, 3);
  win.lineweightMode = 2;
  win.lineweightPixel = 0.1;
  EXPECT_EQ(win.LineweightPixels(250, e), 2);  // 2.5 + 0.49 truncates to 2
}

TEST_F(WindowDrawTest, ForegroundColourCodeFollowsTheWindowAndPrintingMakesItBlack) {
  const std::int32_t fg = static_cast<std::int32_t>(0x80000007u);
  win.foreground = MakeRgb(9, 9, 9);
  // The foreground code follows the window, a value without the top bit is the colour itself, and
  // palette codes go through the table.
  EXPECT_EQ(win.ResolveColor(fg, nullptr), MakeRgb(9, 9, 9));
  EXPECT_EQ(win.ResolveColor(0x123456, nullptr), 0x123456u);
  EXPECT_EQ(win.ResolveColor(gx::PaletteColor(5), nullptr), PaletteEntry(5));
  EXPECT_EQ(win.ResolveColor(static_cast<std::int32_t>(0x80000102u), nullptr), 0xFFFFFFu);
  auto* e = TestPoly::Add(ms, {{10, 10}, {90, 90}});
  e->color = fg;
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  win.printing = true;
  dc.Clear();
  win.Paint(dc);
  win.printing = false;
  ASSERT_EQ(Polylines().size(), 1u);
  // Black, although the window's foreground is still (9, 9, 9): printing overrides the foreground
  // code.
  EXPECT_EQ(Polylines()[0]->pen.color, 0u);
}

TEST_F(WindowDrawTest, DashPatternContinuesAcrossAVertex) {
  GxLinePen pen;
  pen.AddDash(1);
  pen.AddGap(0.5);
  pen.SumLength();
  win.ZoomBox({0, 0, 10, 10});  // 0.1 per pixel
  const CGePoint run[3] = {{0, 5}, {0.7, 5}, {0.7, 8}};
  win.DrawRunWithPen(dc, pen, 1.0, run, 3, false);
  auto lines = Polylines();
  ASSERT_GE(lines.size(), 3u);
  // 0.7 of the dash before the vertex and the remaining 0.3 after it, then a
  // 0.5 gap and the next dash.
  EXPECT_EQ(lines[0]->points, (std::vector<GxPixel>{win.WorldToPixel(0, 5), win.WorldToPixel(0.7, 5)}));
  EXPECT_EQ(lines[1]->points, (std::vector<GxPixel>{win.WorldToPixel(0.7, 5), win.WorldToPixel(0.7, 5.3)}));
  // The gap runs from 5.3 to 5.8 and a full dash of 1 follows, ending at 6.8.
  EXPECT_EQ(lines[2]->points, (std::vector<GxPixel>{win.WorldToPixel(0.7, 5.8), win.WorldToPixel(0.7, 6.8)}));
}

TEST_F(WindowDrawTest, ClosedRunEndingInAGapGetsAFinalDash) {
  GxLinePen pen;
  pen.AddDash(1);
  pen.AddGap(3);
  pen.SumLength();
  win.ZoomBox({0, 0, 10, 10});
  // The closed square is 8 units round and the pattern 4 long, so the walk ends at (1, 1) at the
  // end of a second gap. Left open it is 6 long and ends at (1, 3), 2 units into the pattern and
  // again in a gap.
  const CGePoint sq[4] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  win.DrawRunWithPen(dc, pen, 1.0, sq, 4, true);
  auto lines = Polylines();
  ASSERT_FALSE(lines.empty());
  // The walk back to the first vertex ends inside a gap: element 0 covers it.
  EXPECT_EQ(lines.back()->points.back(), win.WorldToPixel(1, 1));
  dc.Clear();
  win.DrawRunWithPen(dc, pen, 1.0, sq, 4, false);
  for (const auto* l : Polylines()) EXPECT_NE(l->points.back(), win.WorldToPixel(1, 1));
}

TEST_F(WindowDrawTest, FilledEntityWithALinetypeIsDrawnWithThePatternUnfilledOneSolid) {
  GxDbLinetype* lt = drawing.Linetypes().Add(u"DASHED", u"10,-10", u"dashed");
  ASSERT_NE(lt, nullptr);
  ASSERT_EQ(lt->LinetypeKind(), 0);
  auto* e = TestPoly::Add(ms, {{0, 50}, {100, 50}});
  e->linetype = lt;
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  dc.Clear();
  win.DrawBlock(dc);
  EXPECT_EQ(Polylines().size(), 1u);  // solid: not filled
  // The same entity is drawn again with only this flag changed, so the flag alone accounts for the
  // fill and the dashes.
  e->flags |= gx::kEntFilled;
  dc.Clear();
  win.DrawBlock(dc);
  EXPECT_EQ(dc.Of(Op::kFillPath).size(), 1u);
  EXPECT_GE(Polylines().size(), 5u);  // dashes of 10 along 100 units and back
}

TEST_F(WindowDrawTest, LongPolylineIsCutAfter64000Points) {
  std::vector<CGePoint> pts;
  win.SetPixelSize(1000, 1000, false);
  win.ZoomBox({0, 0, 1000, 1000});
  // The points fill 70 rows of 1000, 10 units apart, all within the view, so the cut comes from
  // the number of points and not from clipping.
  for (int i = 0; i < 70000; ++i) pts.push_back({static_cast<double>(i % 1000), static_cast<double>(i / 1000) * 10});
  win.DrawPolylinePts(dc, pts.data(), static_cast<int>(pts.size()), false);
  // The 6000 points beyond the limit are dropped; they do not start a second polyline.
  ASSERT_EQ(Polylines().size(), 1u);
  EXPECT_EQ(Polylines()[0]->points.size(), 64000u);
  // The same through an entity and the batch.
  dc.Clear();
  TestPoly::Add(ms, pts);
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 1000, 1000});
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  ASSERT_EQ(Polylines().size(), 1u);
  EXPECT_EQ(Polylines()[0]->points.size(), 64000u);
  // One point: a dot; a closed polyline already ending on its start gets no extra point.
  dc.Clear();
  win.DrawPolylinePts(dc, pts.data(), 1, false);
  const GxPixel p = win.WorldToPixel(pts[0]);
  EXPECT_EQ(Polylines()[0]->points, (std::vector<GxPixel>{p, {p.x + 1, p.y + 1}}));
  dc.Clear();
  const CGePoint tri[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  win.DrawPolylinePts(dc, tri, 4, true);
  EXPECT_EQ(Polylines()[0]->points.size(), 4u);
}

TEST_F(WindowDrawTest, PointModesDrawTheirMarks) {
  win.settings.pointSizeInPixels = true;
  const CGePoint at{50, 50};
  const GxPixel p = win.WorldToPixel(at);
  win.DrawPoint(dc, at, 34, -5);  // circle + plus, half size 2
  auto ellipses = dc.Of(Op::kEllipse);
  ASSERT_EQ(ellipses.size(), 1u);
  // The right and lower ends lie at +3 where the left and upper ones lie at -2, the far end being
  // one pixel beyond the mark's half size. The arms below follow the same rule.
  EXPECT_EQ(ellipses[0]->rect, (GxPixelRect{p.x - 2, p.y - 2, p.x + 3, p.y + 3}));
  auto lines = Polylines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->points, (std::vector<GxPixel>{{p.x - 2, p.y}, {p.x + 3, p.y}}));
  EXPECT_EQ(lines[1]->points, (std::vector<GxPixel>{{p.x, p.y - 2}, {p.x, p.y + 3}}));

  // Size 0 without the pixel switch: 0.9 percent of the window height, halved, at least 1.
  win.settings.pointSizeInPixels = false;
  dc.Clear();
  // 0.9 percent of 100 pixels is 0.9, half of it 0.45, which is raised to 1; the left arm
  // therefore starts one pixel from the centre.
  win.DrawPoint(dc, at, 2, 0);
  EXPECT_EQ(Polylines()[0]->points.front(), (GxPixel{p.x - 1, p.y}));
  // Mode 1 draws nothing, mode 0 one dot; special mode 10000 sets 21 pixels.
  dc.Clear();
  win.DrawPoint(dc, at, 1, 5);
  EXPECT_TRUE(dc.calls.empty());
  win.DrawPoint(dc, at, 10000, 5);
  EXPECT_EQ(dc.Of(Op::kPixel).size(), 21u);
}

TEST_F(WindowDrawTest, PointEntityIsDrawnThroughItsInterface) {
  // The block takes over the entity; the plain pointer it returns is only for setting the fields.
  auto* pt = static_cast<TestPoint*>(ms->AppendEntity(std::make_unique<TestPoint>(ms)));
  pt->info.position = {30, 30};
  pt->info.mode = 3;
  pt->info.size = 4;  // drawing units: 4 pixels, half size 2
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto lines = Polylines();
  ASSERT_EQ(lines.size(), 2u);
  const GxPixel p = win.WorldToPixel(30, 30);
  EXPECT_EQ(lines[0]->points, (std::vector<GxPixel>{{p.x - 2, p.y - 2}, {p.x + 3, p.y + 3}}));
}

TEST_F(WindowDrawTest, DottedLineSetsEverySeventhPixelAndEndsOnItsEnd) {
  // From 10 in steps of 7 come 10, 17 and 24; the next, 31, is past the end, so the end pixel 30
  // is set by itself.
  win.DrawDottedLinePx(dc, {10, 10}, {30, 10}, 0xFF);
  auto px = dc.Of(Op::kPixel);
  ASSERT_EQ(px.size(), 4u);
  EXPECT_EQ(px[0]->points[0].x, 10);
  EXPECT_EQ(px[1]->points[0].x, 17);
  EXPECT_EQ(px[2]->points[0].x, 24);
  EXPECT_EQ(px[3]->points[0].x, 30);
  dc.Clear();
  // This line lies wholly to the left of the picture, so no pixel may be set.
  win.DrawDottedLinePx(dc, {-20, 10}, {-6, 10}, 0xFF);
  EXPECT_TRUE(dc.calls.empty());
}

TEST_F(WindowDrawTest, ConstructionLinesAndRaysAreClippedToTheView) {
  EXPECT_TRUE(win.DrawXline(dc, {50, 50}, 0.0, false));
  ASSERT_EQ(Polylines().size(), 1u);
  // Crossings come in edge order (right edge before left).
  EXPECT_EQ(Polylines()[0]->points[0], win.WorldToPixel(100, 50));
  EXPECT_EQ(Polylines()[0]->points[1], win.WorldToPixel(0, 50));
  dc.Clear();
  // The line leaves through two corners, where two edges meet at each, and must still give just
  // one segment.
  EXPECT_TRUE(win.DrawXline(dc, {50, 50}, std::atan(1.0), false));  // diagonal, corner to corner
  EXPECT_EQ(Polylines().size(), 1u);
  dc.Clear();
  // As a ray the line starts at its own base point instead of at the left edge.
  EXPECT_TRUE(win.DrawXline(dc, {50, 50}, 0.0, true));
  EXPECT_EQ(Polylines()[0]->points[0], win.WorldToPixel(50, 50));
  dc.Clear();
  // The base point lies right of the view and the angle 0 leads further right, so nothing is
  // crossed and the result is false.
  EXPECT_FALSE(win.DrawXline(dc, {150, 50}, 0.0, true));  // ray pointing away
  EXPECT_FALSE(win.DrawXline(dc, {50, 150}, 0.0, false));  // outside vertically
}

TEST_F(WindowDrawTest, MissingPictureDrawsItsFrameAndDiagonals) {
  win.DrawImageRect(dc, nullptr, {10, 10}, 20, 10, false);
  // The frame and two diagonals, drawn even though the frame flag is false.
  EXPECT_EQ(Polylines().size(), 3u);
}

TEST_F(WindowDrawTest, ClipOutlineLimitsThePictureAndBecomesItsFrame) {
  const std::uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  const GxImageView image{pixels, 2, 2, 2};
  const CGePoint tri[3] = {{10, 10}, {30, 10}, {10, 30}};
  const GxClipOutline clip{tri, 3, true};

  win.DrawImageRect(dc, &image, {10, 10}, 20, 20, false, &clip);
  auto images = dc.Of(Op::kImage);
  ASSERT_EQ(images.size(), 1u);
  const std::vector<GxPixel> want = {win.WorldToPixel(tri[0]), win.WorldToPixel(tri[1]), win.WorldToPixel(tri[2])};
  EXPECT_EQ(images[0]->clipPolygon, want);
  EXPECT_TRUE(dc.clipStack.empty());  // the clip is given back
  EXPECT_TRUE(Polylines().empty());  // no frame asked for

  // With the frame flag the outline (closed) is the frame, not the rectangle.
  dc.Clear();
  win.DrawImageRect(dc, &image, {10, 10}, 20, 20, true, &clip);
  auto lines = Polylines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->points.size(), 4u);
  EXPECT_EQ(lines[0]->points.front(), lines[0]->points.back());

  // A missing picture with a four-corner outline shows the outline and its diagonals.
  const CGePoint quad[4] = {{10, 10}, {30, 10}, {30, 20}, {10, 20}};
  const GxClipOutline box{quad, 4, true};
  dc.Clear();
  // Position and size are zero, so the frame and diagonals can only come from the outline.
  win.DrawImageRect(dc, nullptr, {0, 0}, 0, 0, false, &box);
  EXPECT_TRUE(dc.Of(Op::kImage).empty());
  EXPECT_EQ(Polylines().size(), 3u);
}

TEST_F(WindowDrawTest, WaitingWheelOrKeyEndsALongWalk) {
  // Entities a tenth of a pixel wide each become one dot, so dots can be counted as entities.
  for (int i = 0; i < 60000; ++i) TestPoly::Add(ms, {{10, 10}, {10.1, 10.1}});
  ASSERT_TRUE(win.SetBlock(ms, false));
  win.ZoomBox({0, 0, 100, 100});
  // An interval of zero keeps the test independent of the machine's speed, as no time has to pass
  // before the check is asked.
  win.interruptIntervalMs = 0;
  static GxWindow::Interrupt answer = GxWindow::kKeepDrawing;
  // The check is a lambda without captures, so it reads the answer from a static variable that the
  // loop below changes.
  win.interruptCheck = [](GxWindow*) { return answer; };
  struct Case {
    GxWindow::Interrupt answer;
    bool finished;
    std::size_t dots;
  };
  // Dots go through the batch, which draws them before its 64000 points fill up
  // (31999 two-point dots at a time); a key drops what is still batched.
  const Case cases[] = {{GxWindow::kKeepDrawing, true, 60000}, {GxWindow::kWheelWaiting, false, 50001},
                        {GxWindow::kNavKeyWaiting, false, 31999}};
  for (const Case& c : cases) {
    answer = c.answer;
    dc.Clear();
    EXPECT_EQ(win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true), c.finished);
    // With the wheel waiting, all 50001 dots walked so far are drawn. With a key only the first
    // full batch of 31999 has reached the device, and the other 18002 are dropped.
    EXPECT_EQ(Polylines().size(), c.dots) << c.answer;
  }
  win.interruptCheck = nullptr;
}

TEST_F(WindowDrawTest, WatermarkIsWrittenExceptInPreviewWindows) {
  // The settings are global, so a copy is kept and written back before the last check.
  const gx::LibrarySettings kept = gx::Library();
  gx::Library().emptyViewText = u"DRAFT COPY OF A VERY LONG WATERMARK TEXT";
  win.Paint(dc);
  auto texts = dc.Of(Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  // The text is longer than 31 characters and is cut to that length.
  EXPECT_EQ(texts[0]->text.size(), 31u);
  dc.Clear();
  win.previewMode = true;
  win.Paint(dc);
  gx::Library() = kept;
  EXPECT_TRUE(dc.Of(Op::kText).empty());
}

// A stroke font of one vertical stroke per character, one unit wide.
bool BarGlyphs(GxDrawing*, const GxGlyphRequest& r, std::vector<std::vector<CGePoint>>& outlines, double& advance) {
  // Answers only the request the watermark makes, a font name and no text style, and refuses
  // others.
  if (r.fontName != u"complex" || r.textStyle) return false;
  outlines = {{r.at, {r.at.x, r.at.y + r.height}}};
  advance = 1.0;
  return true;
}

TEST_F(WindowDrawTest, WatermarkIsStrokedInTheComplexFontAtTheLibraryHeightAndColour) {
  const gx::LibrarySettings kept = gx::Library();
  RegisterGlyphProvider(&BarGlyphs);
  gx::Library().emptyViewTextHeight = 20;
  gx::Library().emptyViewTextColor = static_cast<std::int32_t>(MakeRgb(0, 128, 255));
  gx::Library().emptyViewText = u"ABCD";
  win.Paint(dc);
  RegisterGlyphProvider(nullptr);
  gx::Library() = kept;
  EXPECT_TRUE(dc.Of(Op::kText).empty());
  std::vector<const GxRecordingPaintDevice::Call*> bars;
  for (const auto* c : Polylines())
    if (c->pen.color == MakeRgb(0, 128, 255)) bars.push_back(c);
  // Other polylines may be recorded too, so the strokes are picked out by colour. Four advances of
  // 20 make 80 pixels, so the text starts at 50 - 40 = 10; the baseline is at 50 + 20 / 2 = 60 and
  // the strokes reach up to 40.
  ASSERT_EQ(bars.size(), 4u);
  // Four 20-pixel strokes 20 pixels apart, centred on the 100 x 100 picture.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(bars[i]->points.size(), 2u);
    EXPECT_EQ(bars[i]->points[0].x, 10 + 20 * i);
    EXPECT_EQ(bars[i]->points[0].y, 60);
    EXPECT_EQ(bars[i]->points[1].y, 40);
    EXPECT_EQ(bars[i]->pen.width, 1);
  }
}

TEST_F(WindowDrawTest, HostPaintStageZeroCanSuppressEntities) {
  TestPoly::Add(ms, {{10, 10}, {90, 90}});
  ASSERT_TRUE(win.SetBlock(ms, false));
  static int stages = 0;
  GxEvent* ev = GetEventRec(102);
  ASSERT_NE(ev, nullptr);
  // The handler finds the stage in ints[0] and returns 1 at stage 0 to keep the entities from
  // being drawn. Having no captures, it counts in a static variable, which is reset just before
  // the paint.
  ev->proc = [](GxEvent* e) {
    ++stages;
    e->returnCode = e->ints[0] == 0 ? 1 : 0;
  };
  stages = 0;
  dc.Clear();
  win.Paint(dc);
  // Suppressing the entities does not end the paint: the handler is still called for a second
  // stage.
  EXPECT_EQ(stages, 2);
  EXPECT_TRUE(Polylines().empty());
  // The event record outlives the test, so the handler is taken off again; later paints would
  // otherwise call it.
  ev->proc = nullptr;
}

}  // namespace
