/*
 * Checks the navigator and the magnifier against a real window from the interaction fixture. The
 * tests call the popup's mouse methods directly instead of sending Qt events, then compare the
 * popup's rectangles, scale and cursor with the window's view. The magnifier is drawn twice, once
 * on a recording device to check its place and once on an image to count pixels.
 */
#include "engine/view/navigator.h"

#include <QPainter>

#include "engine/view/interaction_test_support.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/recording_paint_device.h"

namespace {

class NavigatorTest : public InteractionTest {
 protected:
  // The popup points back to the window, so it is closed before the base fixture's teardown runs.
  void TearDown() override {
    if (win) win->CloseNavigator();
    InteractionTest::TearDown();
  }
};

TEST_F(NavigatorTest, PictureKeepsTheDrawingsWidthAndGrowsToThePopupsProportions) {
  Show();
  AddLine({0, 0}, {300, 100});  // three times wider than high
  win->SetExtents({0, 0, 300, 100});
  // Static, so that the lambda can count without a capture; the separate reset clears what an
  // earlier run in the same process left.
  static int reports = 0;
  reports = 0;
  GetEventRec(116)->proc = [](GxEvent*) { ++reports; };
  win->OpenNavigator();
  ASSERT_TRUE(win->IsNavigatorOpen());
  EXPECT_GE(reports, 1);
  GxNavigator* nav = win->Navigator();
  nav->resize(400, 300);
  nav->Refresh();
  // The drawing's ratio of 3 exceeds the popup's 4:3, so the width decides: scale 300 / 400 = 0.75
  // and height 0.75 * 300 = 225, still centred on y = 50.
  EXPECT_NEAR(nav->WorldRect().Width(), 300, 1e-9);
  EXPECT_NEAR(nav->WorldRect().Height(), 225, 1e-9);
  EXPECT_NEAR(nav->WorldRect().Centre().y, 50, 1e-9);
  EXPECT_NEAR(nav->Scale(), 0.75, 1e-12);
  EXPECT_EQ(nav->Picture().size(), QSize(400, 300));
  // Round trip of the conversions.
  const GxPixel p = nav->WorldToPixel({150, 50});
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 150);
  win->CloseNavigator();
  // The popup is not destroyed inside close(), so pending events are processed before the closed
  // state is checked.
  QApplication::processEvents();
  EXPECT_TRUE(win->IsNavigatorClosed());
}

TEST_F(NavigatorTest, DraggingTheFrameMovesTheView) {
  Show();
  win->SetExtents({0, 0, 400, 300});
  win->ZoomBox({100, 100, 140, 130});
  win->OpenNavigator();
  GxNavigator* nav = win->Navigator();
  nav->resize(400, 300);
  nav->Refresh();
  const GxPixel c = nav->WorldToPixel(win->VisibleRect().Centre());
  nav->OnLButtonDown(5, 5);  // outside the frame
  EXPECT_FALSE(nav->Dragging());
  nav->OnMouseMove(c.x, c.y);
  EXPECT_EQ(nav->CursorResource(), GxNavigator::kCursorOverFrame);
  nav->OnLButtonDown(c.x, c.y);
  ASSERT_TRUE(nav->Dragging());
  EXPECT_EQ(nav->CursorResource(), GxNavigator::kCursorDragging);
  const CGePoint before = win->VisibleRect().Centre();
  // Pixel y runs down, so 10 pixels less moves the view up. The press was on the frame's centre
  // pixel, which makes the drag offset zero.
  nav->OnMouseMove(c.x + 20, c.y - 10);
  const CGePoint after = win->VisibleRect().Centre();
  // The tight tolerance needs the old centre to fall exactly on a pixel: at scale 1, world (120,
  // 115) is pixel (120, 185) with no rounding.
  EXPECT_NEAR(after.x - before.x, 20 * nav->Scale(), 1e-6);
  EXPECT_NEAR(after.y - before.y, 10 * nav->Scale(), 1e-6);
  nav->OnLButtonUp();
  EXPECT_FALSE(nav->Dragging());
  // The frame follows every view change.
  win->ZoomBox({0, 0, 200, 150});
  // No Refresh is called in between, so the popup must have taken the new rectangle by itself.
  EXPECT_EQ(nav->ViewRect(), win->VisibleRect());
}

TEST_F(NavigatorTest, GeometryKeepsItsLimits) {
  EXPECT_FALSE(GxNavigator::SetWidth(120));
  // 149 is refused as a setting although the widget may have that size, as the resize at the end
  // shows.
  EXPECT_FALSE(GxNavigator::SetHeight(149));
  EXPECT_FALSE(GxNavigator::SetX(-1));
  EXPECT_TRUE(GxNavigator::SetWidth(150));
  EXPECT_EQ(GxNavigator::GetWidth(), 150);
  Show();
  win->OpenNavigator();
  win->Navigator()->resize(100, 100);
  EXPECT_EQ(win->Navigator()->size(), QSize(GxNavigator::kMinSide, GxNavigator::kMinSide));
}

TEST_F(NavigatorTest, MagnifierShowsTheCursorAreaEnlargedInTheCorner) {
  Show();
  win->SetMagnifier(true, 40, 600, 9, -1);  // sizes and step out of range: kept
  EXPECT_EQ(win->Magnifier().width, 200);
  EXPECT_EQ(win->Magnifier().step, 2);
  EXPECT_EQ(win->Magnifier().options, 1);
  win->SetMagnifier(true, 200, 200, 5, 1);
  EXPECT_EQ(win->Magnifier().step, 5);
  // A filled square of 2 units under the cursor fills about 28 x 28 pixels at 14 times.
  auto* square = static_cast<GxDbPolyline*>(ms->AppendEntity(std::make_unique<GxDbPolyline>(ms)));
  for (CGePoint p : {CGePoint{199, 149}, CGePoint{201, 149}, CGePoint{201, 151}, CGePoint{199, 151}})
    square->AddVertex(p, 0, 0, 0);
  square->SetClosed(true);
  square->flags |= gx::kEntFilled;
  square->color = static_cast<std::int32_t>(MakeRgb(0, 255, 0));
  square->fillColor = square->color;
  square->UpdateExtents();
  // Both cursor fields are set by hand because no mouse event is sent; DrawMagnifier centres on
  // the world position and the corner test uses the pixel.
  win->cursorWorld = {200, 150};
  win->cursorPixel = win->WorldToPixel(win->cursorWorld);
  EXPECT_FALSE(win->IsCursorInMagnifier());
  GxRecordingPaintDevice dc(kWidth, kHeight);
  win->DrawMagnifier(dc);
  const auto images = dc.Of(GxRecordingPaintDevice::Op::kImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->rect, (GxPixelRect{kWidth - 200, kHeight - 200, kWidth, kHeight}));
  // The view is back as it was.
  EXPECT_EQ(win->PixelWidth(), static_cast<unsigned>(kWidth));
  EXPECT_NEAR(win->VisibleRect().Width(), 400, 1e-9);
  // Off-screen, the green square covers about 2 x 14 pixels a side.
  QImage out(kWidth, kHeight, QImage::Format_RGB32);
  out.fill(Qt::black);
  {
    QPainter p(&out);
    GxQtPaintDevice qdc(p, kWidth, kHeight);
    win->DrawMagnifier(qdc);
  }
  int green = 0;
  for (int y = kHeight - 200; y < kHeight; ++y)
    for (int x = kWidth - 200; x < kWidth; ++x) green += (out.pixel(x, y) & 0xFFFFFF) == 0x00FF00 ? 1 : 0;
  // The expected 28 x 28 is 784 pixels; the bounds of 576 and 1024 leave room for edge rounding
  // and for the cross drawn over the square.
  EXPECT_GT(green, 24 * 24);
  EXPECT_LT(green, 32 * 32);
}

}  // namespace
