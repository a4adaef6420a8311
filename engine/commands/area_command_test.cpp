/*
 * Drives AREA through simulated clicks and scripted menu answers and checks the prompt, the stored
 * polygons and what Paint sends to a recording device. Polygons are closed by clicking near their
 * first vertex, so the snap aperture takes part in nearly every case. The area formula is also
 * tested directly, without a window.
 */
#include "engine/commands/area_command.h"
#include "engine/commands/command_test_support.h"
#include "engine/view/recording_paint_device.h"

namespace {

class AreaCommandTest : public CommandTest {
 protected:
  // Looks the command up by id, not as the running one, because some tests inspect its polygons
  // after it has ended.
  CCmd_AREA* Area() const { return dynamic_cast<CCmd_AREA*>(win->FindCommandById(112)); }
  /// True when the device got the text at the pixel (within one pixel).
  static bool HasText(const GxRecordingPaintDevice& dc, std::u16string_view text, GxPixel at) {
    // The one-pixel tolerance absorbs rounding from world to pixel coordinates.
    for (const auto* c : dc.Of(GxRecordingPaintDevice::Op::kText))
      if (c->text == text && std::abs(c->points[0].x - at.x) <= 1 && std::abs(c->points[0].y - at.y) <= 1)
        return true;
    return false;
  }
  /// Clicks the vertices and closes on the first.
  void Polygon(std::initializer_list<CGePoint> pts) {
    for (const CGePoint& p : pts) Click(p);
    // This click closes the outline through Snap, so the other vertices must lie outside the
    // aperture of the first.
    Click(*pts.begin());
  }
};

TEST_F(AreaCommandTest, ShoelaceAreas) {
  struct Case {
    const char* name;
    std::vector<CGePoint> pts;
    double area;
  } const cases[] = {
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0},
      {"clockwise square counts positive", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 4.0},
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6.0},
      {"two vertices", {{0, 0}, {4, 0}}, 0.0},
  };
  // The clockwise square shows that the sign is dropped, and two vertices that the result is 0.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CCmd_AREA::PolygonArea(c.pts), c.area) << c.name;
}

TEST_F(AreaCommandTest, TwoSquaresSumAndUndoPolygonTakesTheLastAway) {
  Show();
  ASSERT_TRUE(win->RunCommandLine(u"AREA"));
  Polygon({{100, 100}, {110, 100}, {110, 110}, {100, 110}});
  EXPECT_EQ(win->CmdPrompt(), u" Area = 100.0 ");
  EXPECT_FALSE(Area()->HasOpenPolygon());
  // A 20 by 20 square adds 400 to the 100 already measured.
  Polygon({{200, 100}, {220, 100}, {220, 120}, {200, 120}});
  EXPECT_EQ(win->CmdPrompt(), u" Area = 500.0 ");
  menu.answers.push_back(5);  // Undo polygon
  RightClick({300, 250});
  EXPECT_EQ(win->CmdPrompt(), u" Area = 100.0 ");
  EXPECT_EQ(Area()->Polygons().size(), 1u);
  EXPECT_EQ(EntityCount(), 0) << "nothing is added to the drawing";
}

TEST_F(AreaCommandTest, UnitSquareSaysAreaOneAndLabelsItAtItsCentre) {
  Show();
  // Without this zoom the corners one unit apart would fall within the snap aperture; the closing
  // test below snaps from (101, 101) to (100, 100) in the default view.
  win->ZoomBox({-1, -1, 3, 2});  // 1/100 unit per pixel
  ASSERT_TRUE(win->ExecCommand(112, 0));
  Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(win->CmdPrompt(), u" Area = 1.0 ");
  GxRecordingPaintDevice dc(400, 300);
  Area()->Paint(dc, 0);
  EXPECT_TRUE(HasText(dc, u"1.0", win->WorldToPixel({0.5, 0.5})));
}

TEST_F(AreaCommandTest, TheMeasuringLookIsTheWindowsMeasuringSettings) {
  Show();
  win->options.distLineColor = 0x00AA00;
  win->options.distLabelColor = 0x0000CC;
  // A negative height counts as its size, so the label is expected at 20 pixels.
  win->options.distFontHeight = -20;
  ASSERT_TRUE(win->ExecCommand(112, 0));
  Polygon({{100, 100}, {200, 100}, {200, 200}});
  GxRecordingPaintDevice dc(400, 300);
  Area()->Paint(dc, 0);
  const auto polygons = dc.Of(GxRecordingPaintDevice::Op::kPolygon);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0]->pen.color, 0x00AA00u);
  EXPECT_EQ(polygons[0]->brush.color, 0x00AA00u) << "the hatch in the line colour";
  const auto texts = dc.Of(GxRecordingPaintDevice::Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->font.heightPx, 20);
}

TEST_F(AreaCommandTest, ClosingNeedsThreeVerticesAndExitNotClearKeepsTheClosedOnes) {
  Show();
  ASSERT_TRUE(win->ExecCommand(112, 0));
  // Two vertices and a click near the first: the polygon must neither close nor gain a vertex.
  Click({100, 100});
  Click({150, 100});
  Click({101, 101});  // within the aperture of the first vertex: ignored with two vertices
  EXPECT_TRUE(Area()->HasOpenPolygon());
  EXPECT_EQ(Area()->Polygons()[0].size(), 2u);
  Click({150, 150});
  Click({101, 101});  // now it closes
  EXPECT_FALSE(Area()->HasOpenPolygon());
  Polygon({{200, 100}, {210, 100}, {210, 110}, {200, 110}});
  Click({300, 200});  // a third polygon, open
  menu.answers.push_back(1);  // Exit not clear
  RightClick({350, 250});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Area()->Polygons().size(), 2u) << "the open polygon went, the closed ones stay";

  // The next run counts the kept ones after its first click; Escape clears all.
  ASSERT_TRUE(win->ExecCommand(112, 0));
  // The kept polygons are there already, but Start shows the plain title until a click refreshes
  // the total.
  EXPECT_EQ(win->CmdPrompt(), u" Area ");
  Click({50, 50});
  // The triangle gives 50 * 50 / 2 = 1250 and the square 100; the new polygon's single vertex adds
  // 0.
  EXPECT_EQ(win->CmdPrompt(), u" Area = 1350.0 ");
  Escape();
  // Start switched clearing on again, so Escape also removes the polygons kept earlier.
  EXPECT_TRUE(Area()->Polygons().empty());
}

TEST_F(AreaCommandTest, AKeptMeasurementIsPaintedWhileNoCommandRuns) {
  Show();
  ASSERT_TRUE(win->ExecCommand(112, 0));
  Polygon({{100, 100}, {200, 100}, {200, 200}});
  menu.answers.push_back(1);
  RightClick({300, 250});
  ASSERT_EQ(win->RunningCommand(), nullptr);
  GxRecordingPaintDevice dc(400, 300);
  win->PaintCommands(dc);
  // For a triangle the area-weighted centre is the vertex mean: x = (100 + 200 + 200) / 3 and y =
  // (100 + 100 + 200) / 3. The area is 100 * 100 / 2.
  EXPECT_TRUE(HasText(dc, u"5000.0", win->WorldToPixel({500.0 / 3, 400.0 / 3})));
}

}  // namespace
