#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "engine/database/engine_context.h"
#include "engine/database/image_filling.h"
#include "engine/geometry/grid.h"
#include "engine/database/palette.h"
#include "engine/view/printer.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

// Its extents follow the paper rectangle, so UpdateExtents has to be called again after a test has
// changed the info.
class TestViewport : public GxDbEntity, public GxViewportSource {
 public:
  explicit TestViewport(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeViewport) {}
  GxViewportInfo GetViewportInfo() const override { return info; }
  double UpdateExtents() override {
    extents = info.paperRect;
    return GxDbEntity::UpdateExtents();
  }
  GxViewportInfo info;
};

// Has no extents computation of its own; the test sets the extents by hand.
class TestScreenText : public GxDbEntity, public GxScreenTextSource {
 public:
  explicit TestScreenText(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeText) {}
  GxScreenTextInfo GetScreenText() const override { return info; }
  GxScreenTextInfo info;
};

// Sits at the fixed point (20, 20). While `loaded` is null it acts as a reference whose drawing is
// not there; the test owns the drawing it points to.
class TestXref : public GxDbEntity, public GxXrefSource {
 public:
  explicit TestXref(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeXref) {}
  GxDrawing* LoadedDrawing() const override { return loaded; }
  CGePoint Insertion() const override { return {20, 20}; }
  GxDrawing* loaded = nullptr;
};

// The window is declared after the drawing and is therefore destroyed before it, so it never
// outlives the block it shows.
class EntityDrawersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    win.SetPixelSize(100, 100, false);
    win.lineweightMode = 0;
  }
  // Fits 100 by 100 units onto 100 by 100 pixels, which makes one drawing unit one pixel. The
  // recorder is cleared last, so a test sees only what it paints afterwards.
  void Show(GxDbBlock* b) {
    win.SetBlock(b, false);
    win.SetViewLock(false);
    win.ZoomBox({0, 0, 100, 100});
    dc.Clear();
  }
  template <class T>
  T* Append(GxDbBlock* b) {
    // The block takes ownership and the returned pointer only borrows. UpdateExtents runs while
    // the data still has its defaults, so a test that changes the data later must set the extents
    // again.
    auto* e = static_cast<T*>(b->AppendEntity(std::make_unique<T>(b)));
    e->UpdateExtents();
    return e;
  }
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

// The viewport's own layer record has to hide layer "0" although the layer itself is on. The
// second half turns the viewport active and expects the closed frame to give way to single
// inverting edges.
TEST_F(EntityDrawersTest, ViewportLayerRecordHidesALayerInThatViewportOnly) {
  GxDbLayer* zero = drawing.Layers().Find(u"0");
  ASSERT_NE(zero, nullptr);
  GxDbLayer* other = drawing.Layers().Add(u"other", gx::PaletteColor(2), nullptr, gx::kLweightDefault);
  ASSERT_NE(other, nullptr);
  TestPoly::Add(ms, {{0, 0}, {10, 10}})->layer = zero;
  TestPoly::Add(ms, {{0, 10}, {10, 0}})->layer = other;
  GxDbBlock* layout = drawing.Blocks().AddPaperBlock(u"P");
  ASSERT_NE(layout, nullptr);
  auto* vp = Append<TestViewport>(layout);
  vp->info.paperRect = {10, 10, 60, 60};
  vp->info.modelCentre = {5, 5};
  vp->info.zoom = 0.2;  // 10 model units fill 50 paper units
  vp->info.layers = {{zero->Id(), false}};
  vp->UpdateExtents();
  Show(layout);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto lines = dc.Of(Op::kPolyline);
  // The visible model line and the viewport frame; layer "0" stays hidden.
  ASSERT_EQ(lines.size(), 2u);
  // The model centre (5, 5) lands on the paper centre (35, 35) at scale 1 / 0.2 = 5. The model
  // point (0, 10) therefore comes to x = 35 - 25 = 10 and y = 35 + 25 = 60.
  EXPECT_EQ(lines[0]->points.front(), win.WorldToPixel(10, 60));
  EXPECT_EQ(lines[0]->points.back(), win.WorldToPixel(60, 10));
  EXPECT_EQ(lines[1]->points.size(), 5u);

  vp->info.active = true;
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  lines = dc.Of(Op::kPolyline);
  // The four edges arrive as separate strokes in place of the one closed frame: 1 + 4 = 5.
  ASSERT_EQ(lines.size(), 5u);  // model line + four inverting edges
  EXPECT_EQ(lines[1]->rop, GxRasterOp::kNotXorPen);
  EXPECT_EQ(lines[1]->pen.style, GxPenStyle::kDot);
}

// The same entity is painted twice. With imagesViaBitmap off, its alpha of 128 is ignored and the
// fill is opaque; with it on, the alpha reaches the brush.
TEST_F(EntityDrawersTest, TranslucentFillBlendsOnlyWithImageComposition) {
  auto* e = TestPoly::Add(ms, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true);
  e->flags |= gx::kEntFilled;
  e->fillColor = gx::PaletteColor(5);
  e->fillAlpha = 128;
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto fills = dc.Of(Op::kFillPath);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->brush.alpha, 255);
  EXPECT_EQ(fills[0]->brush.color, PaletteEntry(5));
  win.imagesViaBitmap = true;
  win.ResetEntityBrush();
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(dc.Of(Op::kFillPath)[0]->brush.alpha, 128);
}

// The entity carries palette colour 1, so a white pen can come only from the output mode.
TEST_F(EntityDrawersTest, MaskOutputDrawsEveryEntityWhite) {
  TestPoly::Add(ms, {{10, 10}, {50, 50}})->color = gx::PaletteColor(1);
  Show(ms);
  win.outputMode = 2;
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  win.outputMode = 0;
  ASSERT_EQ(dc.Of(Op::kPolyline).size(), 1u);
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->pen.color, 0xFFFFFFu);
}

TEST_F(EntityDrawersTest, ScreenTextChoosesItsFontByHeight) {
  auto* t = Append<TestScreenText>(ms);
  // A height of -5 is not below the limit of -5 in DrawScreenText, so the default font size stays.
  // The 4 is the alignment, and the offsets 2 and 3 move the text 2 pixels right and 3 up.
  t->info = {{30, 30}, -5, 0.0, 4, 2, 3, u"abc"};
  t->extents = {30, 30, 30, 30};
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto texts = dc.Of(Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  const GxPixel p = win.WorldToPixel(30, 30);
  EXPECT_EQ(texts[0]->points[0], (GxPixel{p.x + 2, p.y - 3}));
  EXPECT_EQ(texts[0]->text, u"abc");
}

// Checks both branches of DrawXref with one entity. Without a drawing there are two strokes for
// the mark and the label. With one loaded, the mark and label are gone and the line from its model
// space takes their place.
TEST_F(EntityDrawersTest, UnloadedXrefShowsAMarkAndItsLabel) {
  auto* x = Append<TestXref>(ms);
  x->extents = {20, 20, 20, 20};
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto texts = dc.Of(Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, u"XREF");
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 2u);  // the plus mark

  GxDrawing other;
  other.InitNew();
  TestPoly::Add(other.ModelSpace(), {{0, 0}, {5, 0}});
  x->loaded = &other;
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_TRUE(dc.Of(Op::kText).empty());
  ASSERT_EQ(dc.Of(Op::kPolyline).size(), 1u);
  // The line starts at the origin of the other drawing, which the reference moves to its insertion
  // point (20, 20).
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->points.front(), win.WorldToPixel(20, 20));
}

// The third number of a grip selects its shape: 0 is drawn with 4 corners, 4 with 8 and 6 as a
// triangle. The polygons come in the order in which the grips were added.
TEST_F(EntityDrawersTest, HostGripsDrawByKindAndTheHostMaySkipThem) {
  Show(ms);
  EXPECT_FALSE(win.AddHostGrip({0, 0, 7, {0, 0}, {0, 0}, 0}));
  ASSERT_TRUE(win.AddHostGrip({1, 0, 0, {50, 50}, {50, 50}, 0}));
  ASSERT_TRUE(win.AddHostGrip({1, 1, 4, {20, 20}, {20, 20}, 0}));
  ASSERT_TRUE(win.AddHostGrip({1, 2, 6, {80, 80}, {70, 80}, 0}));
  win.DrawGrips(dc);
  auto polys = dc.Of(Op::kPolygon);
  ASSERT_EQ(polys.size(), 3u);
  EXPECT_EQ(polys[0]->points.size(), 4u);
  EXPECT_EQ(polys[1]->points.size(), 8u);
  EXPECT_EQ(polys[2]->points.size(), 3u);
  const GxPixel m = win.WorldToPixel(80, 80);
  // The triangle's first point is its tip, 8 pixels to the right of the grip's position.
  EXPECT_EQ(polys[2]->points[0], (GxPixel{m.x + 8, m.y}));  // tip ahead along angle 0

  GxEvent* ev = GetEventRec(165);
  // The handler answers 1 for the grip of kind 4 and 0 for the others. An answer of 1 makes the
  // window leave that grip out, so two of the three polygons remain.
  ev->proc = [](GxEvent* e) { e->returnCode = e->ints[1] == 4 ? 1 : 0; };
  dc.Clear();
  win.DrawGrips(dc);
  EXPECT_EQ(dc.Of(Op::kPolygon).size(), 2u);
  ev->proc = nullptr;
  win.ClearHostGrips();
  EXPECT_TRUE(win.HostGrips().empty());
}

// The paper frame turns with the window's paper, whatever the printer's orientation.
TEST_F(EntityDrawersTest, PrintPreviewTurnsThePaperFrameAsTheWindowsPaperLies) {
  Show(ms);
  // The printer is a single shared object. It starts here from its defaults and is reset at the
  // end, so the margins do not reach other tests.
  ThePrinter() = CPrinter{};
  ThePrinter().SetMargins(5, 5, 5, 5);
  struct Case {
    const char* what;
    double paperWidth, paperHeight;
    bool printerLandscape;
    double right, top;  // of the paper frame, in drawing units
  };
  // Print window 0..50 at scale 1: portrait paper hangs from 5 above its top,
  // landscape paper stands on 5 below its bottom, both start 5 left of it.
  const Case cases[] = {{"portrait paper, landscape printer", 100, 200, true, 95, 55},
                        {"landscape paper, portrait printer", 200, 100, false, 195, 95}};
  // The left edge is 0 - 5 = -5 in both cases. Portrait paper ends at -5 + 100 = 95 with its top
  // at 50 + 5 = 55; landscape paper ends at -5 + 200 = 195 with its top at -5 + 100 = 95.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(win.SetPaperSize(c.paperWidth, c.paperHeight));
    GxPrintRequest req;
    req.window = {0, 0, 50, 50};
    req.scale = 1;
    // The printer is set the other way round from the paper, so a frame that followed the printer
    // would fail the check.
    req.landscape = c.printerLandscape;
    win.SetPrintPreview(true, &req, nullptr);
    dc.Clear();
    win.Paint(dc);
    const auto lines = dc.Of(Op::kPolyline);
    ASSERT_EQ(lines.size(), 3u);
    // Both start beyond any real pixel, so the first corner replaces them. Pixel y grows
    // downwards, which makes the smallest y the top of the frame.
    int right = -100000, top = 100000;
    for (const GxPixel& p : lines[0]->points) {
      right = std::max(right, p.x);
      top = std::min(top, p.y);
    }
    EXPECT_EQ(right, win.WorldToPixel(c.right, 0).x);
    EXPECT_EQ(top, win.WorldToPixel(0, c.top).y);
    win.SetPrintPreview(false);
  }
  ThePrinter() = CPrinter{};
}

// The frames come in a fixed order: the thick paper frame, a dotted one, and the blue print window
// whose first point is the window's lower-left corner. Switching the preview off has to remove all
// three.
TEST_F(EntityDrawersTest, PrintPreviewDrawsThreeFramesAndItsHint) {
  Show(ms);
  ThePrinter() = CPrinter{};
  ThePrinter().SetMargins(5, 5, 5, 5);
  GxPrintRequest req;
  req.window = {0, 0, 50, 50};
  req.scale = 1;
  win.SetPrintPreview(true, &req, nullptr);
  dc.Clear();
  win.Paint(dc);
  auto lines = dc.Of(Op::kPolyline);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->pen.width, 3);
  EXPECT_EQ(lines[1]->pen.style, GxPenStyle::kDot);
  EXPECT_EQ(lines[2]->pen.color, MakeRgb(0, 0, 255));
  EXPECT_EQ(lines[2]->points[0], win.WorldToPixel(0, 0));
  ASSERT_EQ(dc.Of(Op::kText).size(), 1u);

  // The paper frame is the window's paper, here 100 by 200 mm: from 5 left of the
  // print window to 95, and from 55 down to -145.
  ASSERT_TRUE(win.SetPaperSize(100, 200));
  dc.Clear();
  win.Paint(dc);
  lines = dc.Of(Op::kPolyline);
  ASSERT_EQ(lines.size(), 3u);
  int right = -100000, top = 100000;
  // Only right and top are measured: -5 + 100 = 95 across, and 50 + 5 = 55 up.
  for (const GxPixel& p : lines[0]->points) {
    right = std::max(right, p.x);
    top = std::min(top, p.y);
  }
  EXPECT_EQ(right, win.WorldToPixel(95, 0).x);
  EXPECT_EQ(top, win.WorldToPixel(0, 55).y);

  // The hint stands on white over the grey of the window.
  TestApp();  // texts need the application's fonts
  // The hint's white ground is judged by actual pixels, so this part paints through Qt into an
  // image instead of the recorder.
  QImage img(100, 100, QImage::Format_ARGB32);
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are read.
    QPainter painter(&img);
    GxQtPaintDevice qdc(painter, 100, 100);
    win.Paint(qdc);
  }
  int white = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) white += img.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
  EXPECT_GT(white, 50);
  win.SetPrintPreview(false);
  dc.Clear();
  win.Paint(dc);
  EXPECT_TRUE(dc.Of(Op::kPolyline).empty());
}

}  // namespace

namespace {

// A plain object, not an entity: it goes into the block's list of active viewports and is drawn by
// DrawActiveVports instead of the entity loop.
class TestActVport : public CQvObject, public GxActVportSource {
 public:
  GxActVportInfo GetActVportInfo() const override { return info; }
  GxActVportInfo info;
};

// In model space one record gives two polylines, the first 3 pixels wide, and six filled marks.
// The same window showing a paper layout must record no call at all.
TEST_F(EntityDrawersTest, ActiveViewportFramesShowInModelSpaceOnly) {
  auto* rec = new TestActVport;
  rec->info.corners[0] = {10, 10};
  rec->info.corners[1] = {40, 10};
  rec->info.corners[2] = {40, 30};
  rec->info.corners[3] = {10, 30};
  rec->info.centre = {25, 20};
  rec->info.rotationHandle = {25, 35};
  rec->info.pivot = {25, 20};
  rec->info.box = {10, 10, 40, 35};
  ms->activeViewports.Append(rec);
  Show(ms);
  EXPECT_TRUE(win.HasActiveVports());
  win.DrawActiveVports(dc);
  ASSERT_EQ(dc.Of(Op::kPolyline).size(), 2u);
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->pen.width, 3);
  EXPECT_EQ(dc.Of(Op::kPolygon).size(), 6u);
  GxDbBlock* layout = drawing.Blocks().AddPaperBlock(u"L");
  Show(layout);
  win.DrawActiveVports(dc);
  EXPECT_TRUE(dc.calls.empty());
}

// The visibility of nodes and labels depends on the cell diagonal in pixels. At 3 units per pixel
// it is 70.7 / 3 = 23.6, below 30, so neither shows. At 1 it is 70.7 and only the node shows. At
// 0.5 it is 141, above 90, and the label joins it.
TEST_F(EntityDrawersTest, GridObjectShowsNodesFromThirtyAndLabelsFromNinetyPixels) {
  GxGrid grid;
  ASSERT_TRUE(grid.Set(0, 0, 100, 100, 2, 2));  // cells of 50 units
  struct Case {
    double scale;  // units per pixel
    std::size_t nodes;
    std::size_t labels;
  };
  // Diagonal of a 50-unit cell: 70.7 units.
  const Case cases[] = {{3.0, 0, 0}, {1.0, 1, 0}, {0.5, 1, 1}};
  for (const Case& c : cases) {
    win.SetPixelSize(100, 100, false);
    // The view is centred on (50, 50) and 100 times the scale wide, so on 100 pixels one pixel
    // covers exactly `scale` units.
    win.ZoomBox({50 - 50 * c.scale, 50 - 50 * c.scale, 50 + 50 * c.scale, 50 + 50 * c.scale});
    dc.Clear();
    win.DrawGridObject(dc, grid, false, 0xFF, 0xFF00);
    EXPECT_EQ(dc.Of(Op::kFillRect).size(), c.nodes) << c.scale;  // only the centre node is strictly inside
    EXPECT_EQ(dc.Of(Op::kText).size(), c.labels) << c.scale;
    EXPECT_FALSE(dc.Of(Op::kPolyline).empty());
  }
  // The recorder still holds the calls of the last case, the only one with a label. The centre
  // node is the second in each direction, counted from 0, hence "1, 1".
  ASSERT_FALSE(dc.Of(Op::kText).empty());
  EXPECT_EQ(dc.Of(Op::kText)[0]->text, u"1, 1");
}

}  // namespace

namespace {

// The corners run lower left, lower right, upper right, upper left, the order in which DrawWinText
// measures its box.
class TestWinText : public GxDbEntity, public GxWinTextSource {
 public:
  explicit TestWinText(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeTextWin) {}
  GxWinTextInfo GetWinText() const override { return info; }
  GxWinTextInfo info;
};

// Each entry of `pieces` gives one short stroke with that colour index. Piece i starts at x = 10 +
// 10 * i, and the first index past the end returns false, which ends the loop in DrawMText.
class TestMText : public GxDbEntity, public GxMTextSource {
 public:
  explicit TestMText(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeMText) {}
  bool TessellatePiece(int i, GxPaintBuf& buf, int& colorIndex) const override {
    if (i >= static_cast<int>(pieces.size())) return false;
    colorIndex = pieces[static_cast<std::size_t>(i)];
    const CGePoint seg[2] = {{10.0 + i * 10, 10}, {15.0 + i * 10, 20}};
    buf.AddRun(seg, 2, 0);
    return true;
  }
  std::vector<int> pieces;
};

// Starts without pixels and without a host number, the state in which DrawRaster shows only lines.
class TestImage : public GxDbEntity, public GxRasterSource {
 public:
  explicit TestImage(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeImageRef) {}
  GxRasterInfo GetRasterInfo() const override { return info; }
  GxRasterInfo info;
};

// Follows one text through zoom, alignment and panning. While panning the text itself is left out
// and its box is drawn instead.
TEST_F(EntityDrawersTest, OutlineTextScalesItsFontWithTheViewAndFramesWhilePanning) {
  auto* t = Append<TestWinText>(ms);
  t->info.insertion = {20, 20};
  t->info.corners[0] = {20, 20};
  t->info.corners[1] = {60, 20};
  t->info.corners[2] = {60, 30};
  t->info.corners[3] = {20, 30};
  t->info.height = 10;
  t->info.heightRatio = 1.0;
  t->info.widthFactor = 2.0;
  t->info.text = u"Hi";
  t->info.faceName = u"Sans";
  t->extents = {20, 20, 60, 30};
  t->UpdateExtents();
  Show(ms);
  // 50 units on 100 pixels make the font 10 / 0.5 = 20 pixels high, and the width factor of 2
  // makes it 20 * 2 = 40 wide.
  win.ZoomBox({0, 0, 50, 50});  // half a unit per pixel
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto texts = dc.Of(Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->font.heightPx, 20);
  EXPECT_EQ(texts[0]->font.widthPx, 40);
  EXPECT_EQ(texts[0]->face, u"Sans");
  EXPECT_TRUE(dc.Of(Op::kPolyline).empty());
  const GxPixel origin = win.WorldToPixel({20, 20});
  EXPECT_EQ(texts[0]->points.at(0).x, origin.x);
  EXPECT_EQ(texts[0]->points.at(0).y, origin.y);

  // A centred text is drawn from its box, not from its insertion point.
  t->info.insertion = {40, 20};
  // The box stays where it was although insertion and alignment change, so the text must still
  // start at the same pixel.
  t->info.align = 1;
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  texts = dc.Of(Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->points.at(0).x, origin.x);

  win.panning = true;
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  win.panning = false;
  EXPECT_TRUE(dc.Of(Op::kText).empty());
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 1u);
}

// Index 257 resolves to the entity's own colour 3, 1 to palette colour 1, and 7 to fixed white.
// The change of colour between pieces must not merge their strokes, so four polylines are
// expected.
TEST_F(EntityDrawersTest, MultilineTextPiecesTakeTheirOwnColours) {
  auto* t = Append<TestMText>(ms);
  t->pieces = {257, 1, 7, 256};
  t->color = gx::PaletteColor(3);
  t->extents = {10, 10, 50, 20};
  t->UpdateExtents();
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto lines = dc.Of(Op::kPolyline);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]->pen.color, PaletteEntry(3));
  EXPECT_EQ(lines[1]->pen.color, PaletteEntry(1));
  EXPECT_EQ(lines[2]->pen.color, 0xFFFFFFu);
}

// A 20 by 10 picture the host keeps as its number 42, its lower-left corner at `at`.
TestImage* AddHostPicture(GxDbBlock* b, CGePoint at) {
  auto* img = static_cast<TestImage*>(b->AppendEntity(std::make_unique<TestImage>(b)));
  img->info.corner = at;
  img->info.width = 20;
  img->info.height = 10;
  img->info.hostImage = 42;
  // TestImage does not work out its extents from the info, so they are filled in by hand to match
  // the corner and size.
  img->extents = {at.x, at.y, at.x + 20, at.y + 10};
  img->UpdateExtents();
  return img;
}

TEST_F(EntityDrawersTest, PictureTheHostKeepsIsDrawnByTheHost) {
  TestImage* img = AddHostPicture(ms, {10, 10});
  // Static, so that the handler can reach it without capturing anything.
  static int hostImage = 0;
  GxEvent* ev = GetEventRec(141);
  ASSERT_NE(ev, nullptr);
  ev->proc = [](GxEvent* e) { hostImage = e->ints[5]; };
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  // The handler is taken off before the checks, so that neither the second paint nor a later test
  // calls it.
  ev->proc = nullptr;
  EXPECT_EQ(hostImage, 42);
  EXPECT_TRUE(dc.Of(Op::kImage).empty());
  // Without pixels and without a host number: frame and diagonals.
  img->info.hostImage = 0;
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  // One closed frame and two diagonals make three strokes.
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 3u);
}

// A drag preview still asks the host for the picture it keeps, upright or turned
// by a block reference, and outlines it.
TEST_F(EntityDrawersTest, APreviewAsksTheHostForItsPictureAndOutlinesIt) {
  GxDbBlock* def = drawing.Blocks().AddNamed(u"Held");
  AddHostPicture(def, {0, 0});
  TestRef* ref = TestRef::Add(ms, def, {30, 30});
  static int asked = 0;
  GxEvent* ev = GetEventRec(141);
  ASSERT_NE(ev, nullptr);
  ev->proc = [](GxEvent*) { ++asked; };
  Show(ms);
  // The two angles, in radians, reach different branches of DrawRaster: 0 the axis-parallel one
  // and 0.5 the turned one. Each must raise the event exactly once and add one outline.
  for (const double rotation : {0.0, 0.5}) {
    SCOPED_TRACE(rotation);
    ref->info.rotation = rotation;
    asked = 0;
    dc.Clear();
    // DrawEntity is called directly because the preview flag is its argument; a normal paint would
    // not test the preview.
    win.DrawEntity(dc, ref, true, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dc.Of(Op::kPolyline).size(), 1u) << "the outline";
  }
  ev->proc = nullptr;
}

}  // namespace

namespace {

// Hands out a copy of the info that points at its own cells, so a test can go on adding cells
// between paints. The count passed to SetDrawnCount is kept for the checks.
class TestPtArray : public GxDbEntity, public GxPointArraySource {
 public:
  explicit TestPtArray(GxDbBlock* b) : GxDbEntity(b, 0, 304) {}
  GxPointArrayInfo GetPointArrayInfo() const override {
    GxPointArrayInfo i = info;
    i.cells = &cells;
    return i;
  }
  void SetDrawnCount(std::int64_t n) override { drawn = n; }
  GxPointArrayInfo info;
  std::vector<GxPointArrayCell> cells;
  std::int64_t drawn = 0;
};

TEST(PointZLabelTest, TrailingZerosGoAndZeroDecimalsRoundAwayFromZero) {
  struct Case {
    double z;
    int decimals;
    const char16_t* text;
  };
  // 12 keeps one zero after the point, halves round away from zero on both sides, and 20 decimals
  // are cut to 8, which rounds 0.123456789 to 0.12345679.
  const Case cases[] = {{12.5, 3, u"12.5"}, {12, 3, u"12.0"}, {-2.5, 0, u"-3"}, {2.5, 0, u"3"},
                        {0.123456789, 20, u"0.12345679"}, {-0.25, 2, u"-0.25"}};
  for (const Case& c : cases) EXPECT_EQ(FormatPointZ(c.z, c.decimals), c.text) << c.z;
}

// Paints the same 33 points twice, first with thinning and labels off and then with both on, and
// compares the count reported back by the drawer.
TEST_F(EntityDrawersTest, PointArrayThinsCrowdedPointsAndLabelsCloseOnes) {
  auto* a = Append<TestPtArray>(ms);
  GxPointArrayCell cell;
  cell.bounds = {0, 0, 100, 100};
  // The points lie one unit apart from x = 1 to 33, all strictly inside the view, so none is lost
  // at the edge.
  for (int i = 0; i < 33; ++i) cell.points.push_back({1.0 + i, 50.0, 7.25});
  a->cells.push_back(cell);
  a->cells.push_back({{200, 200, 300, 300}, {{250, 250, 1}}});  // outside the view
  a->info.mode = 0;
  a->extents = {0, 0, 100, 100};
  a->UpdateExtents();
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(a->drawn, 33);
  EXPECT_TRUE(dc.Of(Op::kText).empty());
  a->info.density1 = 0.5;  // density distance below the pixel size: one point in 11
  // At one unit per pixel a threshold of 1 is just enough for labels, as equality counts. One
  // point in 11 remains, which gives 33 / 11 = 3 points and as many labels.
  a->info.labelThreshold = 1;
  drawing.linearPrec = 3;
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(a->drawn, 3);
  ASSERT_EQ(dc.Of(Op::kText).size(), 3u);
  EXPECT_EQ(dc.Of(Op::kText)[0]->text, u"7.25");
}

}  // namespace

namespace {

// The reference is turned by 0.5 radians, so DrawRaster takes its branch for turned pictures. An
// ordinary picture without pixels leaves a closed outline there, without diagonals, while an ECW
// picture returns before anything is drawn.
TEST_F(EntityDrawersTest, EcwInsideATurnedReferenceIsNotDrawn) {
  GxDbBlock* def = drawing.Blocks().AddNamed(u"R");
  auto* ecw = static_cast<TestImage*>(def->AppendEntity(std::make_unique<TestImage>(def)));
  ecw->info.corner = {0, 0};
  ecw->info.width = 10;
  ecw->info.height = 10;
  auto* ref = TestRef::Add(ms, def, {50, 50});
  ref->info.rotation = 0.5;
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  ASSERT_EQ(dc.Of(Op::kPolyline).size(), 1u);  // the outline of the turned picture
  EXPECT_EQ(dc.Of(Op::kPolyline)[0]->points.size(), 5u);
  dc.Clear();
  // The same picture as an ECW image (121): nothing.
  ecw->flags |= gx::kEntErased;
  struct EcwImage : TestImage {
    // Only the kind differs from TestImage, so the changed result can come from nothing but the
    // type check.
    explicit EcwImage(GxDbBlock* b) : TestImage(b) { kind = gx::kTypeEcw; }
  };
  auto* e121 = static_cast<EcwImage*>(def->AppendEntity(std::make_unique<EcwImage>(def)));
  e121->info = ecw->info;
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_TRUE(dc.Of(Op::kPolyline).empty());
  EXPECT_TRUE(dc.Of(Op::kImage).empty());
}

}  // namespace

namespace {

// Delivers an outline together with the mode that tells the window to draw the listed dashes. The
// outline itself must not appear among the strokes.
class TestHatch : public GxDbEntity, public GxHatchDashSource {
 public:
  explicit TestHatch(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeHatch) {}
  void Tessellate(GxPaintBuf& buf) const override {
    const CGePoint outline[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    buf.AddRun(outline, 4, kRunClosed);
    buf.mode = GxPaintBuf::kModeHatchDashes;
  }
  const std::vector<GxHatchDash>& HatchDashes() const override { return dashes; }
  std::vector<GxHatchDash> dashes;
};

TEST_F(EntityDrawersTest, FillingLinesCoverTheClosedOutline) {
  GxDbFilling* f = drawing.Fillings().AddFilling(u"F", 101);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->SetLine(0, 10, 0.0, 0.0));
  auto* e = TestPoly::Add(ms, {{10, 10}, {90, 10}, {90, 90}, {10, 90}}, true);
  e->filling = f;
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto lines = dc.Of(Op::kPolyline);
  // The outline, then seven lines at y = 20 .. 80 from edge to edge.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1]->points[0], win.WorldToPixel(10, 20));
  EXPECT_EQ(lines[1]->points[1], win.WorldToPixel(90, 20));
  ASSERT_TRUE(f->SetLine(1, 10, 1.5707963267948966, 0.0));
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 15u);
}

// A dash carries its own bounds, by which the third one is left out as it lies outside the view.
// The second is a dot, drawn as a stroke from its pixel to the next one diagonally, so that it has
// some length.
TEST_F(EntityDrawersTest, HatchDashesAreDrawnDirectlyAndCulled) {
  auto* h = Append<TestHatch>(ms);
  h->dashes.push_back({false, {1, 1}, {9, 1}, {1, 1, 9, 1}});
  h->dashes.push_back({true, {5, 5}, {5, 5}, {5, 5, 5, 5}});
  h->dashes.push_back({false, {500, 500}, {600, 500}, {500, 500, 600, 500}});  // off the view
  h->extents = {0, 0, 10, 10};
  h->UpdateExtents();
  Show(ms);
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  auto lines = dc.Of(Op::kPolyline);
  ASSERT_EQ(lines.size(), 2u);
  const GxPixel p = win.WorldToPixel(5, 5);
  EXPECT_EQ(lines[1]->points, (std::vector<GxPixel>{p, {p.x + 1, p.y + 1}}));
}

}  // namespace

namespace {

// Offers each vertex as a grip under its index. A key outside the list returns false, which tells
// the caller that there are no more grips.
class TestVertexPoly : public TestPoly, public GxVertexListSource {
 public:
  explicit TestVertexPoly(GxDbBlock* b) : TestPoly(b) { kind = gx::kTypePolyline; }
  std::vector<CGePoint> VertexPoints() const override { return points; }
  bool GetGrip(int key, GxGrip& g) const override {
    if (key < 0 || key >= static_cast<int>(points.size())) return false;
    g.point = points[static_cast<std::size_t>(key)];
    return true;
  }
};

TEST_F(EntityDrawersTest, SingleSelectedPolylineShowsSpacedVertexNumbers) {
  auto* p = static_cast<TestVertexPoly*>(ms->AppendEntity(std::make_unique<TestVertexPoly>(ms)));
  // Vertices 1 and 2 are 5 units apart, which is 5 pixels in this view; the other gaps are at
  // least 35.
  p->points = {{10, 10}, {50, 10}, {55, 10}, {90, 10}, {90, 90}};
  p->UpdateExtents();
  ms->UpdateExtents(p);
  auto* other = TestPoly::Add(ms, {{10, 50}, {20, 50}});
  Show(ms);
  ASSERT_TRUE(ms->SelectEntity(p, true));
  ASSERT_FALSE(ms->Selection().grips.empty());
  dc.Clear();
  win.Paint(dc);
  auto texts = dc.Of(Op::kText);
  // Vertex 2 lies 5 pixels after vertex 1: too close to be labelled.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0]->text, u"0");
  // With number 2 left out, the third text written is "3": the labels keep the vertex index and
  // are not counted anew.
  EXPECT_EQ(texts[2]->text, u"3");
  // With two selected entities no numbers are written.
  ASSERT_TRUE(ms->SelectEntity(other, true));
  dc.Clear();
  win.Paint(dc);
  EXPECT_TRUE(dc.Of(Op::kText).empty());
}

}  // namespace
