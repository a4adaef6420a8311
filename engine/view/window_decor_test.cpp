/*
 * Tests the decorations and the cursor overlay in two ways: by counting pixels of a colour in the
 * view's back buffer and screen images, and by giving a recording paint device to a drawing method
 * and reading the calls it kept. Scroll bar panning and leaving the block editor by key are tested
 * through the real widget. Each test calls Show first, since the window, its view and the drawing
 * come from the shared interaction fixture.
 */
#include <QScrollBar>
#include <cmath>

#include "engine/entities/arc.h"
#include "engine/view/interaction_test_support.h"
#include "engine/view/recording_paint_device.h"

namespace {

class DecorTest : public InteractionTest {
 protected:
  static QRgb Q(GxRgb c) { return qRgb(RgbRed(c), RgbGreen(c), RgbBlue(c)); }
  // The alpha byte is masked off on both sides, so only the colour counts. A row of -1 takes the
  // whole image. Scan lines are read as 32-bit pixels, so the image has to be in such a format.
  static int CountColor(const QImage& img, QRgb c, int row = -1) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
      if (row >= 0 && y != row) continue;
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) n += (line[x] & 0xFFFFFF) == (c & 0xFFFFFF) ? 1 : 0;
    }
    return n;
  }
};

TEST_F(DecorTest, DraggingTheHorizontalThumbPansByItsTravelTimesTheScale) {
  Show(GxWindow::kHScroll | GxWindow::kVScroll);
  win->SetExtents({0, 0, 4000, 3000});
  win->ZoomBox({1000, 1000, 1200, 1150});
  win->UpdateScrollBars();
  QScrollBar* bar = view()->HScrollBar();
  ASSERT_TRUE(bar->isEnabled());
  const double s = win->Scale();
  const double left = win->VisibleRect().xMin;
  const int start = bar->value();
  bar->setSliderDown(true);
  bar->setSliderPosition(start + 4);
  bar->setSliderPosition(start + 10);  // a drag passes through positions
  bar->setSliderDown(false);
  // The total travel counts: 10 positions from the start, not 4 + 10 added up over the two steps
  // of the drag.
  EXPECT_NEAR(win->VisibleRect().xMin - left, 10 * s, 1e-6 * s);
  // Released, the bar shows the view where it now is.
  EXPECT_EQ(bar->value(), start + 10);
  // A line step pans 16 pixels.
  const double before = win->VisibleRect().xMin;
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_NEAR(win->VisibleRect().xMin - before, 16 * s, 1e-6 * s);
  const double top = win->VisibleRect().yMax;
  view()->VScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // A forward step on the vertical bar moves the view down, so yMax falls and the sign is
  // negative.
  EXPECT_NEAR(win->VisibleRect().yMax - top, -16 * s, 1e-6 * s);
}

TEST_F(DecorTest, OffscreenPictureHasTheBackgroundLayersAndTheCrosshair) {
  Show();
  drawing.grid.gridOn = 1;
  drawing.grid.stepX = drawing.grid.stepY = 25;
  drawing.grid.color = static_cast<std::int32_t>(MakeRgb(10, 200, 30));
  drawing.grid.boldColor = static_cast<std::int32_t>(MakeRgb(200, 10, 30));
  win->workArea.shown = true;
  win->workArea.rect = {50, 50, 150, 100};
  win->workArea.modelColor = MakeRgb(40, 40, 160);
  win->cursorColor = MakeRgb(250, 250, 5);
  view()->repaint();
  const QImage& back = view()->BackBuffer();
  EXPECT_GT(CountColor(back, Q(MakeRgb(10, 200, 30))), 1000);  // minor lines
  EXPECT_GT(CountColor(back, Q(MakeRgb(200, 10, 30))), 200);  // major lines
  // The rectangle of 100 by 50 units would fill 5000 pixels at one unit per pixel; the bound of
  // 3600 leaves room for what is drawn over it.
  EXPECT_GT(CountColor(back, Q(MakeRgb(40, 40, 160))), 90 * 40);  // the work area
  // The back buffer is the finished picture without the overlay, so the cursor colour must not
  // turn up in it.
  EXPECT_EQ(CountColor(back, Q(win->cursorColor)), 0);

  Move({200, 120});
  QApplication::processEvents();
  view()->repaint();
  const QImage& screen = view()->ScreenImage();
  const int row = win->WorldToPixel({200, 120}).y;
  EXPECT_GE(CountColor(screen, Q(win->cursorColor), row), kWidth - 20);
  // The finished picture stays clean; the system cursor hides over the cross-hair.
  EXPECT_EQ(CountColor(view()->BackBuffer(), Q(win->cursorColor)), 0);
  EXPECT_EQ(view()->cursor().shape(), Qt::BlankCursor);
  win->SetCrosshairShown(false);
  EXPECT_EQ(view()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(DecorTest, CrosshairArmsFollowItsSize) {
  Show();
  win->SetPixelSize(800, 600, false);
  win->cursorPixel = {400, 300};
  // The window is 800 wide, so size 100 gives arms of the full 800, size 50 gives 50 * 800 / 200 =
  // 200, and -20 is taken as 20 pixels.
  struct Case {
    int size;
    int arm;
  } const cases[] = {{100, 800}, {50, 200}, {-20, 20}};
  for (const Case& c : cases) {
    ASSERT_TRUE(win->SetCrosshairSize(c.size));
    GxRecordingPaintDevice dc(800, 600);
    win->DrawCrosshair(dc);
    const auto lines = dc.Of(GxRecordingPaintDevice::Op::kPolyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->points[0].x, 400 - c.arm) << c.size;
    EXPECT_EQ(lines[1]->points[1].y, 300 + c.arm) << c.size;
  }
  // 2 and -4 lie just outside the accepted ranges, 3 to 100 and -1000 to -5.
  EXPECT_FALSE(win->SetCrosshairSize(2));
  EXPECT_FALSE(win->SetCrosshairSize(-4));
}

TEST_F(DecorTest, CoordinatesPromptAndHoverText) {
  Show();
  win->cursorWorld = {12.5, -3};
  GxRecordingPaintDevice dc(kWidth, kHeight);
  win->DrawCoordBox(dc);
  const auto texts = dc.Of(GxRecordingPaintDevice::Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, u" X=12.5  Y=-3.0 ");

  GxRecordingPaintDevice top(kWidth, kHeight);
  win->DrawPromptBox(top, 3, 3, true, u"Specify first point");
  const auto box = top.Of(GxRecordingPaintDevice::Op::kPolygon);
  ASSERT_EQ(box.size(), 1u);
  // With the top flag the box hangs down from y, so no corner may rise above 3.
  for (const GxPixel& p : box[0]->points) {
    EXPECT_GE(p.x, 3);
    EXPECT_GE(p.y, 3);
  }

  const int redraws = win->RedrawRequests();
  win->SetHoverText(u"", 0, 0, 0);  // already empty: nothing happens
  EXPECT_EQ(win->RedrawRequests(), redraws);
  win->SetHoverText(u"Z=1.000", 100, 100, 7);
  EXPECT_EQ(win->HoverText(), u"Z=1.000");
  GxRecordingPaintDevice hover(kWidth, kHeight);
  win->DrawHoverText(hover);
  const auto h = hover.Of(GxRecordingPaintDevice::Op::kText);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0]->font.align, kTextCenter | kTextTop);
  win->SetHoverText(u"", 0, 0, 0);
  EXPECT_TRUE(win->HoverText().empty());
  // One redraw for setting the text and one for clearing it; the first call, on an empty text,
  // added none.
  EXPECT_EQ(win->RedrawRequests(), redraws + 2);
}

TEST_F(DecorTest, GridDensityLeavesOutLinesCloserThanTwentyPixels) {
  Show();
  win->ZoomBox({0, 0, 40, 30});  // 0.1 units per pixel
  drawing.grid.stepX = drawing.grid.stepY = 1;
  struct Case {
    int bold;
    bool anyLines;
  } const cases[] = {{2, true}, {1, false}};
  for (const Case& c : cases) {
    drawing.grid.boldX = drawing.grid.boldY = c.bold;
    GxRecordingPaintDevice dc(kWidth, kHeight);
    win->DrawGridLines(dc);
    const auto lines = dc.Of(GxRecordingPaintDevice::Op::kPolyline);
    EXPECT_EQ(!lines.empty(), c.anyLines) << c.bold;
    for (const auto* l : lines) EXPECT_EQ(l->pen.color, static_cast<GxRgb>(drawing.grid.color)) << c.bold;
  }
}

TEST_F(DecorTest, JumpsGetAnArrowOnlyOverThirtyPixels) {
  Show();
  for (double gap : {20.0, 40.0}) {
    ms->Clear();
    AddLine({100, 100}, {110, 100});  // centre (105, 100)
    // The second centre is (105 + gap, 100), so the jump is exactly gap units long. The dotted
    // line is expected for both lengths, the head only for 40.
    AddLine({100 + gap, 100}, {110 + gap, 100});
    GxRecordingPaintDevice dc(kWidth, kHeight);
    win->DrawJumps(dc);
    EXPECT_EQ(dc.Of(GxRecordingPaintDevice::Op::kPolyline).size(), 1u) << gap;
    EXPECT_EQ(dc.Of(GxRecordingPaintDevice::Op::kPolygon).size(), gap > 30 ? 1u : 0u) << gap;
  }
}

TEST_F(DecorTest, JumpsMarkEachArcsWayOfTravelAtItsMiddle) {
  Show();
  for (double sweep : {M_PI / 2, -M_PI / 2}) {
    ms->Clear();
    auto* arc = static_cast<GxDbArc*>(ms->NewEntity(gx::kTypeArc));
    arc->cx = 150;
    arc->cy = 150;
    arc->radius = 40;
    arc->start = 0;
    arc->sweep = sweep;
    arc->UpdateExtents();
    GxRecordingPaintDevice dc(kWidth, kHeight);
    win->DrawJumps(dc);
    const double middle = sweep / 2;
    const GxPixel tip = win->WorldToPixel(150 + 40 * std::cos(middle), 150 + 40 * std::sin(middle));
    const auto lines = dc.Of(GxRecordingPaintDevice::Op::kPolyline);
    // A lone entity has no jump to a next one, so the single polyline must be the arrowhead: three
    // points with the tip in the middle.
    ASSERT_EQ(lines.size(), 1u) << sweep;
    ASSERT_EQ(lines[0]->points.size(), 3u) << sweep;
    EXPECT_EQ(lines[0]->points[1], tip) << sweep;
    // The head's back lies behind the tip on the way of travel.
    GxRecordingPaintDevice ahead(kWidth, kHeight);
    win->DrawArrowHead(ahead, {150 + 40 * std::cos(middle), 150 + 40 * std::sin(middle)},
                       middle + (sweep > 0 ? M_PI / 2 : -M_PI / 2));
    EXPECT_EQ(lines[0]->points, ahead.Of(GxRecordingPaintDevice::Op::kPolyline)[0]->points) << sweep;
  }
}

TEST_F(DecorTest, EditedBlockShowsItsFrameNameAndBasePoint) {
  Show();
  GxDbBlock* named = drawing.Blocks().AddNamed(u"Door");
  named->basePoint = {50, 50};
  ASSERT_TRUE(win->EnterBlockEdit(named));
  GxRecordingPaintDevice dc(kWidth, kHeight);
  win->Paint(dc, 0);
  bool label = false;
  for (const auto* t : dc.Of(GxRecordingPaintDevice::Op::kText)) label = label || t->text == u"  Door  ";
  EXPECT_TRUE(label);
  bool frame = false;
  for (const auto* l : dc.Of(GxRecordingPaintDevice::Op::kPolyline))
    frame = frame || (l->pen.width == 3 && l->points.size() == 5);
  EXPECT_TRUE(frame);
  // Esc there asks before leaving.
  boxes.answers = {gx::kIdNo, gx::kIdYes};
  // The answers are used up in order: No keeps the block open, Yes on the second Esc goes back to
  // model space.
  QTest::keyClick(view(), Qt::Key_Escape);
  EXPECT_EQ(win->CurrentBlock(), named);
  QTest::keyClick(view(), Qt::Key_Escape);
  EXPECT_EQ(win->CurrentBlock(), ms);
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[0].text, u"Are you sure to exit Block Editor?");
}

}  // namespace
