/*
 * Checks a GxWindow that has a real child widget: its scroll bars, its frame, the pick box, and
 * the timers for external drawings and the camera. The fixture supplies a host widget and a fresh
 * drawing, and puts the process-wide watch settings, reloader and camera back to neutral around
 * the tests. Timer ticks are simulated by calling the handlers directly, so no event loop has to
 * run, and their effect is read from counters: reloads, camera snaps and redraw requests.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include "engine/database/engine_context.h"
#include "engine/view/entity_sources.h"
#include "engine/view/view_test_support.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {

// Members are built in the order declared, so the application exists before host. Windows are
// locals of the tests and are gone before host and drawing are destroyed.
class ShownWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    GxWindow::XrefWatchSettings() = {};
    GxWindow::SetXrefReloader(nullptr);
    reloads = 0;
    reloadAnswer = 0;
  }
  // These settings are static and outlive the fixture. The camera matters most: a test registers a
  // local object, and its pointer must not reach the next test.
  void TearDown() override {
    GxWindow::XrefWatchSettings() = {};
    GxWindow::SetXrefReloader(nullptr);
    GxWindow::SetCameraDevice(nullptr);
  }
  // Static, so that its address can be handed over as a plain reloader without a fixture object.
  // The counter and the answer are static for the same reason, and SetUp has to zero them for each
  // test.
  static int Reload(GxDrawing*) {
    ++reloads;
    return reloadAnswer;
  }
  static inline int reloads = 0;
  static inline int reloadAnswer = 0;
  QApplication& app = TestApp();  // before any widget
  QWidget host;
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
};

// Without the scroll flags there are no bars and the full 200 pixels belong to the picture. With
// them the bars exist from construction on, before any extents are set.
TEST_F(ShownWindowTest, ScrollBarsAppearOnTheViewWithTheComputedValues) {
  GxWindow plain(&host, 0, 0, 200, 100, 0);
  auto* plainView = static_cast<GxViewWidget*>(plain.View());
  EXPECT_EQ(plainView->HScrollBar(), nullptr);
  EXPECT_EQ(plainView->VScrollBar(), nullptr);
  EXPECT_EQ(plain.PixelWidth(), 200u);

  GxWindow win(&host, 0, 0, 300, 200, GxWindow::kHScroll | GxWindow::kVScroll);
  auto* view = static_cast<GxViewWidget*>(win.View());
  QScrollBar* h = view->HScrollBar();
  QScrollBar* v = view->VScrollBar();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(v, nullptr);
  // The bars take their strips off the picture.
  EXPECT_EQ(win.PixelWidth(), static_cast<unsigned>(300 - view->ScrollBarWidth()));
  EXPECT_EQ(win.PixelHeight(), static_cast<unsigned>(200 - view->ScrollBarHeight()));

  win.SetExtents({0, 0, 4000, 4000});
  // A view of 100 units in a world of 4000 leaves plenty to scroll, so both bars must be live.
  win.ZoomBox({0, 0, 100, 100});
  ASSERT_TRUE(win.UpdateScrollBars());
  EXPECT_TRUE(h->isEnabled());
  EXPECT_EQ(h->pageStep(), win.HScroll().page);
  EXPECT_EQ(h->minimum(), 1);
  // Positions count from 1, so the last one still shows a full page: a range of 100 with a page of
  // 20 would end at 81, covering 81 to 100.
  EXPECT_EQ(h->maximum(), win.HScroll().range - win.HScroll().page + 1);
  EXPECT_EQ(v->pageStep(), win.VScroll().page);

  // Everything in view: the bars stay but cannot scroll.
  win.ZoomBox({-100000, -100000, 100000, 100000});
  win.UpdateScrollBars();
  EXPECT_FALSE(h->isEnabled());
  EXPECT_FALSE(v->isEnabled());
  // A bar that vanished would change the client area, so it is only disabled.
  EXPECT_FALSE(h->isHidden());
}

// The border and edges of the creation flags frame the view; the picture, the
// pixel size and the mouse keep to the area inside them.
TEST_F(ShownWindowTest, BorderAndEdgesFrameTheViewAndKeepItsClientArea) {
  struct Case {
    unsigned flags;
    int edge;
  };
  // 0x207 (scroll bars, border, rulers) is the operator program's canvas.
  const Case cases[] = {{4, 1}, {8, 2}, {16, 1}, {4 | 8, 3}, {4 | 8 | 16, 4}, {0x207, 1}};
  host.resize(420, 320);
  // A positive e shrinks the rectangle on all four sides; a negative one grows it, which is how
  // the ring is found from the view below.
  auto inset = [](QRect r, int e) { return r.adjusted(e, e, -e, -e); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(GxWindow::EdgeWidth(c.flags), c.edge);
    // The same window without border and edges gives the area they frame.
    GxWindow bare(&host, 10, 20, 300, 200, c.flags & ~(4u | 8u | 16u));
    auto* bareView = static_cast<GxViewWidget*>(bare.View());
    GxWindow win(&host, 10, 20, 300, 200, c.flags);
    auto* view = static_cast<GxViewWidget*>(win.View());
    EXPECT_EQ(view->geometry(), inset(bareView->geometry(), c.edge));
    // The frame takes its width on both sides: with an edge of 4 the picture is 8 pixels narrower
    // and 8 lower.
    EXPECT_EQ(win.PixelWidth(), bare.PixelWidth() - 2 * c.edge);
    EXPECT_EQ(win.PixelHeight(), bare.PixelHeight() - 2 * c.edge);
    // Resizing must take the frame off again from the new outer size, not from the already inset
    // one.
    bare.Resize(5, 5, 400, 300);
    win.Resize(5, 5, 400, 300);
    EXPECT_EQ(view->geometry(), inset(bareView->geometry(), c.edge));
    EXPECT_EQ(win.PixelWidth(), bare.PixelWidth() - 2 * c.edge);
    EXPECT_EQ(win.PixelHeight(), bare.PixelHeight() - 2 * c.edge);
    EXPECT_EQ(view->HScrollBar() != nullptr, bareView->HScrollBar() != nullptr);
    // The ring is painted round the view: the outermost line of the border is
    // the text colour, of an edge its dark shade.
    const QRect ring = inset(view->geometry(), -c.edge);
    const QPalette& pal = host.palette();
    // The border lies outside the edges, so its colour wins whenever flag 4 is set, even together
    // with 8 or 16.
    const QColor outer = (c.flags & 4) ? pal.color(QPalette::WindowText) : pal.color(QPalette::Dark);
    // The bare view covers the same area as the framed one, ring included, and would otherwise
    // show up in the grab.
    static_cast<QWidget*>(bare.View())->hide();
    const QImage shot = host.grab(ring).toImage();
    // A corner and the middles of the top and left sides are sampled, so a ring missing on one of
    // these sides is noticed.
    EXPECT_EQ(shot.pixelColor(0, 0).rgb(), outer.rgb());
    EXPECT_EQ(shot.pixelColor(ring.width() / 2, 0).rgb(), outer.rgb());
    EXPECT_EQ(shot.pixelColor(0, ring.height() / 2).rgb(), outer.rgb());
  }
}

TEST_F(ShownWindowTest, CursorPickRectIsThePickBoxAboutTheCursor) {
  GxWindow win;
  win.SetPixelSize(100, 100, false);
  win.ZoomBox({0, 0, 200, 200});  // two units per pixel
  win.cursorWorld = {50, 60};
  win.cursorPixel = {25, 70};
  // The pick box size is in pixels and reaches that far to each side of the cursor. At two units
  // per pixel a size of 3 would give 6, and so the rectangle 44, 54 to 56, 66.
  const double h = EngineCtx().selOptions.pickBoxSize * 2.0;
  EXPECT_EQ(win.GetCursorPickRect(), (GxExtents{50 - h, 60 - h, 50 + h, 60 + h}));
  GxPixel px;
  CGePoint pt;
  win.GetCursorPos(px, pt);
  EXPECT_EQ(px.x, 25);
  EXPECT_EQ(px.y, 70);
  EXPECT_EQ(pt.x, 50);
}

TEST_F(ShownWindowTest, PreviewModeIsTwoOrZero) {
  GxWindow win;
  win.SetPreviewMode(true);
  EXPECT_EQ(win.previewMode, 2);
  win.SetPreviewMode(false);
  EXPECT_EQ(win.previewMode, 0);
}

TEST_F(ShownWindowTest, XrefWatchRunsOnlyWhileABlockIsShownAndTheWatchIsOn) {
  GxWindow win(&host, 0, 0, 200, 100, 0);
  win.SetBlock(ms, false);
  EXPECT_FALSE(win.XrefWatchRunning());  // the watch is off by default

  GxWindow::XrefWatchSettings() = {true, 1500};
  // The block is set again because new settings take effect only when the window re-evaluates its
  // watch.
  win.SetBlock(ms, false);
  ASSERT_TRUE(win.XrefWatchRunning());
  EXPECT_EQ(static_cast<GxViewWidget*>(win.View())->XrefTimer().interval(), 1500);

  // With no block shown the timer must stop although the watch is still on.
  win.SetBlock(nullptr, false);
  EXPECT_FALSE(win.XrefWatchRunning());
}

TEST_F(ShownWindowTest, XrefWatchTickRedrawsOnlyAfterAReload) {
  GxWindow win(&host, 0, 0, 200, 100, 0);
  win.SetBlock(ms, false);
  GxWindow::SetXrefReloader(&ShownWindowTest::Reload);
  const int before = win.RedrawRequests();
  win.OnXrefWatchTimer();
  // The reloader was asked and answered 0, so the tick ends before the redraw.
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(win.RedrawRequests(), before);  // nothing reloaded
  reloadAnswer = 2;
  win.OnXrefWatchTimer();
  EXPECT_EQ(win.RedrawRequests(), before + 1);

  win.SetBlock(nullptr, false);
  win.OnXrefWatchTimer();
  // The count is still 2 from the two earlier ticks: without a block the handler finds no drawing
  // and returns before calling the reloader.
  EXPECT_EQ(reloads, 2);  // no drawing, no reload
}

// Counts the grabs and lets a test choose the intervals. With the default frame interval of 0, any
// tick later than the last grab takes a frame.
class FakeCamera : public GxCameraDevice {
 public:
  bool IsLive() const override { return live; }
  int RefreshIntervalMs() const override { return refresh; }
  int FrameIntervalMs() const override { return frame; }
  void Snap() override { ++snaps; }
  GxRasterInfo CurrentPicture() const override {
    GxRasterInfo r;
    // The picture points into this object, so it is valid only while the camera lives.
    r.pixels = &pixel;
    r.pixelWidth = 1;
    r.pixelHeight = 1;
    return r;
  }
  bool live = true;
  int refresh = 40;
  int frame = 0;
  int snaps = 0;
  std::uint32_t pixel = 0xFF00FF00;
};

TEST_F(ShownWindowTest, CameraTickGrabsAFrameStopsAndRedraws) {
  FakeCamera camera;
  GxWindow::SetCameraDevice(&camera);
  GxWindow win(&host, 0, 0, 200, 100, 0);
  win.StartCameraTimer(40);
  ASSERT_TRUE(win.CameraTimerRunning());
  const int before = win.RedrawRequests();
  win.OnCameraTimer();
  EXPECT_EQ(camera.snaps, 1);
  EXPECT_FALSE(win.CameraTimerRunning());
  EXPECT_EQ(win.RedrawRequests(), before + 1);

  // Within the frame interval no new frame is taken.
  camera.frame = 60000;
  win.StartCameraTimer(40);
  // The last grab was a moment ago, far less than 60000 ms, so the handler returns before both
  // Snap and the stop: one snap in all, and the timer still active.
  win.OnCameraTimer();
  EXPECT_EQ(camera.snaps, 1);
  EXPECT_TRUE(win.CameraTimerRunning());
}

}  // namespace
