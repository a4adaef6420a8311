/*
 * Draws small surfaces into a recording paint device and checks the recorded calls. Layers are
 * told apart by kind of call, pen colour, width and number of points, with colour n of the drawing
 * code found at colors[n - 1] and flag n at display[n - 1]. Most tests use the fixture's own model
 * and call DrawTin directly. Those about repainting and window extents need the engine's global
 * surface, which they clear before and after use because it outlives a single test.
 */
#include "engine/view/tin_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/raster/bri_image.h"
#include "engine/tin/tin_labels.h"
#include "engine/tin/tin_model.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"

namespace {

using gx::tin::CTinModel;
using gx::tin::CTinTrian;
using Op = GxRecordingPaintDevice::Op;

// A 100 x 100 pixel view at one drawing unit per pixel over (0, 0)-(100, 100).
class TinDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    win.SetPixelSize(100, 100, false);
    win.SetExtents({0, 0, 100, 100});
    // The box is as many units wide as the window has pixels, so expected lengths in pixels equal
    // lengths in drawing units.
    win.ZoomBox({0, 0, 100, 100});
  }
  // Square corners and a raised centre, bounded by the corners and triangulated.
  void Square() {
    model.AddPointXYZ(10, 10, 0);
    model.AddPointXYZ(10, 90, 0);
    model.AddPointXYZ(90, 90, 0);
    model.AddPointXYZ(90, 10, 0);
    // The centre forms one triangle with each side of the square, hence the four triangles
    // expected below. Each has a box of 80 by 40 units, large enough on screen for an arrow.
    model.AddPointXYZ(50, 50, 10);
    model.UpdateExtents();
    ASSERT_TRUE(model.AutoBoundary(0));
    ASSERT_TRUE(model.Triangulate(nullptr, nullptr));
    ASSERT_EQ(model.TriangleCount(), 4u);
  }
  // Matches on both colour and width, since a layer may use one colour at two widths, as the
  // boundary does for its outline and marks. The results are pointers, to be used before `dc` is
  // cleared or drawn to again.
  std::vector<const GxRecordingPaintDevice::Call*> Lines(GxRgb color, int width) const {
    std::vector<const GxRecordingPaintDevice::Call*> out;
    for (const auto* c : dc.Of(Op::kPolyline))
      if (c->pen.color == color && c->pen.width == width) out.push_back(c);
    return out;
  }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    for (const auto* c : dc.Of(Op::kText)) out.push_back(c->text);
    return out;
  }

  GxWindow win;
  CTinModel model;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(TinDrawTest, TrianglesPointsAndBoundaryOfATriangulatedSquare) {
  Square();
  DrawTin(win, dc, model, nullptr);
  EXPECT_EQ(TinPointsInView(), 5u);
  EXPECT_EQ(TinTrianglesVisible(), 4u);
  // Every triangle outlined as a closed run of four pixels in colour 1.
  const auto outlines = Lines(model.colors[0], 1);
  ASSERT_EQ(outlines.size(), 4u);
  for (const auto* c : outlines) {
    ASSERT_EQ(c->points.size(), 4u);
    EXPECT_EQ(c->points.front(), c->points.back());
    // The raised centre is a corner of each triangle, so its pixel must turn up in each outline.
    EXPECT_NE(std::find(c->points.begin(), c->points.end(), win.WorldToPixel(50, 50)), c->points.end());
  }
  for (CTinTrian* t = model.FirstTrian(); t; t = t->NextTrian()) EXPECT_EQ(t->drawFlags & 1, 1);
  // The boundary: a closed 2-pixel outline through the four corners, each corner marked.
  const auto bnd = Lines(model.colors[6], 2);
  ASSERT_EQ(bnd.size(), 1u);
  // Four corners and the first one repeated to close the ring.
  EXPECT_EQ(bnd[0]->points.size(), 5u);
  EXPECT_EQ(bnd[0]->points.front(), win.WorldToPixel(10, 10));
  // Five 3 x 3 point squares and four boundary marks.
  EXPECT_EQ(dc.Of(Op::kPolygon).size(), 9u);
  // Point numbers and heights are on by default: "10.0" stands under the centre.
  const auto texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"10.0"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"0.0"), texts.end());
}

TEST_F(TinDrawTest, TrianglesOutsideTheViewAreNeitherMarkedNorDrawn) {
  Square();
  // The surface ends at 90 and the view starts at 200, so both the corner test and the box test
  // fail.
  win.ZoomBox({200, 200, 300, 300});
  DrawTin(win, dc, model, nullptr);
  EXPECT_EQ(TinPointsInView(), 0u);
  EXPECT_EQ(TinTrianglesVisible(), 0u);
  EXPECT_TRUE(Lines(model.colors[0], 1).empty());
  // The triangle layer still runs here and clears the flags of triangles it passes over.
  for (CTinTrian* t = model.FirstTrian(); t; t = t->NextTrian()) EXPECT_EQ(t->drawFlags, 0);
}

TEST_F(TinDrawTest, IsolinesWithLabelsOnlyWhenTheSurfaceHasHeight) {
  Square();
  ASSERT_GT(model.GenerateIsolines(), 0);
  model.display[10] = 1;  // isoline heights
  DrawTin(win, dc, model, nullptr);
  const std::size_t ordinary = Lines(model.colors[4], 1).size();
  const std::size_t bold = Lines(model.colors[5], 1).size();
  // Each isoline gives one polyline, in either the ordinary or the bold colour, so the two counts
  // add up to the number of isolines.
  EXPECT_EQ(ordinary + bold, model.IsolineCount());
  EXPECT_GE(bold, 1u);  // level 5 of the 0..10 surface
  const auto texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), u" 5.0 "), texts.end());
  // Each label in its isoline's colour: a bold level's in the bold colour.
  std::map<std::u16string, std::uint32_t> labelColor;
  // Maps each label text to the colour its isoline is drawn in. Label texts such as " 5.0 " carry
  // blanks at both ends, which keeps them apart from point heights such as "10.0".
  for (auto* iso = model.FirstIso(); iso; iso = iso->NextIso()) {
    const std::string t = gx::tin::TinIsolineLabelText(iso->level);
    labelColor[std::u16string(t.begin(), t.end())] = model.colors[iso->bold == 1 ? 5 : 4];
  }
  EXPECT_EQ(labelColor[u" 5.0 "], model.colors[5]);
  int labels = 0;
  for (const auto* c : dc.Of(Op::kText)) {
    const auto level = labelColor.find(c->text);
    if (level == labelColor.end()) continue;  // a point's text
    ++labels;
    EXPECT_EQ(c->color, level->second) << std::string(c->text.begin(), c->text.end());
  }
  // Without this the loop above would also pass if no label had been drawn at all.
  EXPECT_GT(labels, 0);

  // All heights equal: the isolines stay hidden though they are switched on.
  dc.Clear();
  // Only the stored height range is levelled. The isolines still exist, so their absence below
  // comes from the range check in DrawTin.
  model.extents[5] = model.extents[4];
  DrawTin(win, dc, model, nullptr);
  EXPECT_TRUE(Lines(model.colors[4], 1).empty());
  EXPECT_TRUE(Lines(model.colors[5], 1).empty());
}

// The colour fill outlines its tiles with a red 1-pixel pen only while the
// location-index grid is shown.
TEST_F(TinDrawTest, TheFillOutlinesItsTilesInRedWhileTheIndexGridShows) {
  Square();
  model.SetBandStep(2);
  CBriImage fill;
  ASSERT_TRUE(fill.CreateFromTin(model, model.extents[0], model.extents[1], model.extents[2], model.extents[3], 0.25));
  model.display[7] = 1;  // show the colour fill
  const GxRgb red = MakeRgb(255, 0, 0);
  auto redOutlines = [&] {
    int n = 0;
    // A tile outline is a rectangle closed on itself, hence five points. The index grid has five
    // as well but draws in colour 4, not in red.
    for (const auto* c : dc.Of(Op::kPolyline)) n += c->pen.color == red && c->pen.width == 1 && c->points.size() == 5;
    return n;
  };
  DrawTin(win, dc, model, &fill);
  EXPECT_EQ(redOutlines(), 0);
  dc.Clear();
  model.display[13] = 1;  // show the location-index grid
  // Same picture, same view: the grid flag alone makes DrawTin ask the fill for its tile outlines.
  DrawTin(win, dc, model, &fill);
  EXPECT_GT(redOutlines(), 0);
}

TEST_F(TinDrawTest, AShortBoundaryIsNotDrawnButEverythingElseIs) {
  model.AddPointXYZ(10, 10, 0);
  model.AddPointXYZ(90, 90, 5);
  // Two points fall short of the three that DrawTin needs before it draws a boundary.
  model.SetBoundaryPoints({model.FirstPoint(), model.FirstPoint()->NextPoint()}, true);
  DrawTin(win, dc, model, nullptr);
  EXPECT_TRUE(Lines(model.colors[6], 2).empty());
  // Just the squares of the two points; there are no triangles and no boundary marks.
  EXPECT_EQ(dc.Of(Op::kPolygon).size(), 2u);
}

TEST_F(TinDrawTest, AboveFiveHundredPointsInViewPointsArePixelsWithoutTexts) {
  struct Case {
    int points;
    std::size_t squares, pixels;
  };
  // The two cases sit on either side of the limit: 500 points are still drawn as squares, 501 as
  // pixels.
  for (const Case c : {Case{500, 500, 0}, Case{501, 0, 501}}) {
    CTinModel m;
    // Rows of 90 points, 5 units apart. The last of 501 points (i = 500) lands at (51, 26), so
    // each point lies strictly inside the view and counts.
    for (int i = 0; i < c.points; ++i) m.AddPointXYZ(1 + (i % 90), 1 + (i / 90) * 5, i);
    dc.Clear();
    DrawTin(win, dc, m, nullptr);
    EXPECT_EQ(dc.Of(Op::kPolygon).size(), c.squares) << c.points;
    EXPECT_EQ(dc.Of(Op::kPixel).size(), c.pixels) << c.points;
    EXPECT_EQ(dc.Of(Op::kText).empty(), c.points > 500) << c.points;
  }
}

TEST_F(TinDrawTest, TheRepaintDrawsTheEnginesSurfaceOnlyWhenTheWindowShowsIt) {
  CTinModel& global = gx::tin::TheTinModel();
  global.Clear();
  global.AddPointXYZ(10, 10, 0);
  global.AddPointXYZ(90, 10, 0);
  global.AddPointXYZ(50, 90, 5);
  // The triangle is added by hand, so the outline expected below does not depend on triangulation
  // or a boundary.
  ASSERT_NE(global.AddTriangle(global.FirstPoint(), global.FirstPoint()->NextPoint(),
                               global.FirstPoint()->NextPoint()->NextPoint(), false),
            nullptr);
  global.UpdateExtents();
  GxDrawing drawing;
  drawing.InitNew();
  ASSERT_TRUE(win.SetBlock(drawing.ModelSpace(), false));
  win.ZoomBox({0, 0, 100, 100});
  for (const bool shown : {false, true}) {
    win.options.tinShown = shown;
    dc.Clear();
    // Goes through the window's own repaint instead of calling DrawTin, so that the `tinShown`
    // switch takes part.
    win.Paint(dc);
    EXPECT_EQ(Lines(global.colors[0], 1).size(), shown ? 1u : 0u) << shown;
  }
  global.Clear();
}

TEST_F(TinDrawTest, StepTriangulationShowsItsTrianglesFrontAndCountsInsteadOfTheBoundary) {
  Square();
  // Points and boundary stay, so stepping has something to start from while the ordinary triangle
  // layer has nothing to draw.
  model.DeleteAllTriangles();
  ASSERT_TRUE(model.StartStepTriangulation());
  ASSERT_TRUE(model.TriangulationStep());
  const gx::tin::CTinFront* front = model.StepFront();
  ASSERT_NE(front, nullptr);
  ASSERT_GE(front->TriangleCount(), 1);
  DrawTin(win, dc, model, nullptr);
  std::size_t filled = 0;
  // Heads on front edges are three-pointed polygons too; the brush colour separates them from the
  // triangles.
  for (const auto* c : dc.Of(Op::kPolygon)) filled += c->points.size() == 3 && c->brush.color == model.colors[1];
  EXPECT_EQ(filled, static_cast<std::size_t>(front->TriangleCount()));
  EXPECT_EQ(Lines(model.colors[8], 3).size(), 1u);  // the edge processed next
  // The first edge is drawn three pixels wide in another colour, which leaves one fewer in this
  // one.
  EXPECT_EQ(Lines(model.colors[9], 1).size(), static_cast<std::size_t>(front->FrontCount()) - 1);
  // The square has a full boundary, so its absence shows that the step state took its place.
  EXPECT_TRUE(Lines(model.colors[6], 2).empty());
  // Adding the count to '0' gives a single digit, so this comparison needs counts of at most 9.
  const std::u16string status = u"Generated Triangles: " + std::u16string(1, u'0' + front->TriangleCount()) +
                                u"   Fronts: " + std::u16string(1, u'0' + front->FrontCount());
  const auto texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), status), texts.end());
  model.FinishStepTriangulation();
}

TEST_F(TinDrawTest, TheIndexGridOutlinesEveryCellHoldingTrianglesWithItsCount) {
  // Gives 32 x 32 = 1024 points, above the limit for labelled points, so they are drawn as pixels
  // without texts. The small shifts slant the square cells slightly, so the four corners of a cell
  // do not share a circle as those of a square do.
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) model.AddPointXYZ(2 + i * 3 + 0.01 * j, 2 + j * 3 + 0.013 * i, i + j);
  model.UpdateExtents();
  ASSERT_TRUE(model.AutoBoundary(0));
  ASSERT_TRUE(model.Triangulate(nullptr, nullptr));
  ASSERT_GT(model.TriangleCount(), 1000u);
  if (!model.HasLocationIndex()) {
    ASSERT_TRUE(model.BuildLocationIndex());
  }
  std::size_t cells = 0, triangles = 0;
  for (const auto& c : model.LocationCells()) {
    cells += !c.triangles.empty();
    triangles += c.triangles.size();
  }
  ASSERT_GT(cells, 1u);
  for (const bool shown : {false, true}) {
    model.display[13] = shown ? 1 : 0;
    dc.Clear();
    DrawTin(win, dc, model, nullptr);
    std::size_t outlines = 0;
    // Five points mark a closed cell outline; a waterflow shaft in the same colour would have two.
    for (const auto* c : Lines(model.colors[3], 1)) outlines += c->points.size() == 5;
    EXPECT_EQ(outlines, shown ? cells : 0u);
  }
  std::size_t written = 0;
  // The recorder still holds the last pass, the one with the grid shown. Centred text on the
  // baseline is used by the cell counts alone, so the alignment picks them out from boundary
  // numbers.
  for (const auto* c : dc.Of(Op::kText))
    if (c->font.align == (kTextCenter | kTextBaseline)) written += std::stoul(std::string(c->text.begin(), c->text.end()));
  EXPECT_EQ(written, triangles);
}

TEST_F(TinDrawTest, AShownSurfaceWidensTheWindowsExtents) {
  CTinModel& global = gx::tin::TheTinModel();
  global.Clear();
  // Two points are enough: the extents need points, not triangles.
  global.AddPointXYZ(-20, 10, 0);
  global.AddPointXYZ(150, 30, 0);
  global.UpdateExtents();
  GxDrawing drawing;
  drawing.InitNew();
  ASSERT_TRUE(win.SetBlock(drawing.ModelSpace(), false));
  struct Case {
    bool shown;
    GxExtents given, world;
  };
  // The same drawing box is given twice. With the surface shown, x grows to -20 and 150, while y
  // stays at 0 to 50 because the surface's 10 to 30 lies within it.
  for (const Case& c : {Case{false, {0, 0, 50, 50}, {0, 0, 50, 50}}, Case{true, {0, 0, 50, 50}, {-20, 0, 150, 50}}}) {
    win.options.tinShown = c.shown;
    win.SetDrawingExtents(c.given, false);
    EXPECT_EQ(win.WorldExtents(), c.world) << c.shown;
  }
  // An empty drawing takes the surface's extents, not the default square.
  win.UpdateDrawingExtents();
  EXPECT_EQ(win.WorldExtents(), (GxExtents{-20, 10, 150, 30}));
  win.options.tinShown = false;
  win.UpdateDrawingExtents();
  EXPECT_EQ(win.WorldExtents(), (GxExtents{0, 0, 100, 100}));
  global.Clear();
}

TEST_F(TinDrawTest, WaterflowArrowsRunDownhillOnLargeTrianglesOnly) {
  Square();
  for (const bool on : {false, true}) {
    model.display[8] = on ? 1 : 0;
    dc.Clear();
    DrawTin(win, dc, model, nullptr);
    std::size_t shafts = 0;
    for (const auto* c : dc.Of(Op::kPolyline)) {
      // Outlines here have four or five points and no isolines were generated, so a polyline of
      // two points is a shaft.
      if (c->points.size() != 2) continue;
      ++shafts;
      // 24 pixels long, pointing away from the raised centre.
      const int sx = c->points[1].x - c->points[0].x, sy = c->points[1].y - c->points[0].y;
      // Both ends are turned into whole pixels separately, so a slanted or shifted shaft may miss
      // 24 slightly.
      EXPECT_NEAR(std::hypot(sx, sy), 24, 1.5);
      const GxPixel centre = win.WorldToPixel(50, 50);
      EXPECT_GT(std::hypot(c->points[1].x - centre.x, c->points[1].y - centre.y),
                std::hypot(c->points[0].x - centre.x, c->points[0].y - centre.y));
    }
    EXPECT_EQ(shafts, on ? 4u : 0u);
    for (CTinTrian* t = model.FirstTrian(); t; t = t->NextTrian()) EXPECT_EQ((t->drawFlags & 2) != 0, on);
  }
  // Zoomed out the triangles are too small on screen for arrows.
  win.ZoomBox({-1000, -1000, 1000, 1000});
  dc.Clear();
  DrawTin(win, dc, model, nullptr);
  for (const auto* c : dc.Of(Op::kPolyline)) EXPECT_NE(c->points.size(), 2u);
}

}  // namespace
