/*
 * Drives GxWindow and its GxViewWidget through their public calls and checks what paints, geometry
 * and handles come out. The fixture gives each test a reset engine context and a new drawing,
 * whose model space the tests fill as needed. Tests that paint keep one order: host, window,
 * block, show, wait for exposure, then read the paint count or back buffer. The last two tests use
 * a window without a host, which holds its view state with no widget.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <cmath>
#include <thread>

#include "engine/core/object_registry.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/view/view_test_support.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {

// Lays the polylines out 100 to a row, 10 units apart both ways. The integer division picks the
// row: i = 205 starts at x0 = 50, y0 = 20 and runs to x = 57, swinging between y = 20 and y = 26.
// Neighbours therefore never touch.
void AddZigzags(GxDbBlock* ms, int count) {
  for (int i = 0; i < count; ++i) {
    const double x0 = (i % 100) * 10.0;
    const double y0 = (i / 100) * 10.0;
    std::vector<CGePoint> pts;
    for (int k = 0; k < 8; ++k) pts.push_back({x0 + k, y0 + (k % 2) * 6.0});
    TestPoly::Add(ms, std::move(pts));
  }
}

// Reads rows as 32-bit QRgb values, so the image must have a 32-bit format. The mask drops the top
// byte, so a difference in alpha alone does not count.
int CountNot(const QImage& img, QRgb background) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) n += (row[x] & 0xFFFFFF) != (background & 0xFFFFFF) ? 1 : 0;
  }
  return n;
}

class ViewWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
  }
  GxDrawing drawing;
  // Borrowed from `drawing`, which owns the block; it is set afresh in SetUp.
  GxDbBlock* ms = nullptr;
};

TEST_F(ViewWidgetTest, WindowShowsADrawingOfTenThousandPolylines) {
  AddZigzags(ms, 10000);
  QWidget host;
  host.resize(640, 480);
  // Declared after the host, so it is destroyed first, while its parent widget still exists.
  GxWindow win(&host, 0, 0, 640, 480, 0);
  ASSERT_TRUE(win.HasView());
  win.SetBlock(ms, true);
  win.ZoomExtents();
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  auto* view = static_cast<GxViewWidget*>(win.View());
  view->repaint();
  ASSERT_GT(view->PaintCount(), 0);
  EXPECT_EQ(view->BackBuffer().size(), QSize(640, 480));
  EXPECT_EQ(win.PixelWidth(), 640u);
  // Taken apart and rebuilt because CountNot compares in QRgb channel order, which a GxRgb need
  // not share.
  const QRgb bg = qRgb(RgbRed(win.background), RgbGreen(win.background), RgbBlue(win.background));
  EXPECT_GT(CountNot(view->BackBuffer(), bg), 20000);
  EXPECT_TRUE(GxWindow::IsLiveWindow(&win));
}

TEST_F(ViewWidgetTest, CreationRaisesItsEventAndRulersMoveTheView) {
  // Static, so the lambda below can write it without a capture.
  static void* created = nullptr;
  GxEvent* ev = GetEventRec(154);
  ASSERT_NE(ev, nullptr);
  ev->proc = [](GxEvent* e) { created = e->window; };
  QWidget host;
  GxWindow win(&host, 10, 20, 300, 200, GxWindow::kRulers);
  // The handler is set around the constructor alone, so `created` can only come from the window's
  // creation.
  ev->proc = nullptr;
  EXPECT_EQ(created, &win);
  auto* view = static_cast<QWidget*>(win.View());
  // Rulers take 19 pixels from the left and top: 10 + 19 = 29 and 20 + 19 = 39, leaving 300 - 19 =
  // 281 by 200 - 19 = 181.
  EXPECT_EQ(view->geometry(), QRect(29, 39, 281, 181));
  win.Resize(0, 0, 400, 300);
  EXPECT_EQ(view->geometry(), QRect(19, 19, 381, 281));
  EXPECT_EQ(win.PixelWidth(), 381u);
}

TEST_F(ViewWidgetTest, RedrawFromAWorkerThreadBecomesAQueuedRepaint) {
  TestPoly::Add(ms, {{0, 0}, {100, 100}});
  QWidget host;
  host.resize(200, 200);
  GxWindow win(&host, 0, 0, 200, 200, 0);
  win.SetBlock(ms, false);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  auto* view = static_cast<GxViewWidget*>(win.View());
  // Lets paints still pending from the show run first; otherwise one of them could raise the count
  // and pass for the worker's redraw.
  QCoreApplication::processEvents();
  const int before = view->PaintCount();
  std::thread worker([&] { win.Redraw(); });
  // Joining before the wait shows that Redraw returns without needing this thread's event loop;
  // the paint comes while qWaitFor runs events here.
  worker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->PaintCount() > before; }, 2000));
}

TEST_F(ViewWidgetTest, HandleIsRefusedOnceTheWindowOrItsViewIsGone) {
  auto host = std::make_unique<QWidget>();
  auto win = std::make_unique<GxWindow>(host.get(), 0, 0, 100, 100, 0);
  const void* handle = win.get();
  EXPECT_TRUE(GxWindow::IsLiveWindow(handle));
  host.reset();  // the view dies with its host
  EXPECT_FALSE(win->HasView());
  EXPECT_FALSE(GxWindow::IsLiveWindow(handle));
  // From here `handle` dangles, so the checks below get just an address to judge.
  win.reset();
  EXPECT_FALSE(GxWindow::IsLiveWindow(handle));
  EXPECT_FALSE(gx::IsValidHandle(gx::ObjectKind::kWindow, handle));
  // A window without a view is still a registered handle. IsLiveWindow asks for more than
  // IsValidHandle: the view must exist too.
  GxWindow hidden;
  EXPECT_TRUE(gx::IsValidHandle(gx::ObjectKind::kWindow, &hidden));
  EXPECT_FALSE(GxWindow::IsLiveWindow(&hidden));  // no view to show
  int dummy = 0;
  EXPECT_FALSE(GxWindow::IsLiveWindow(&dummy));
}

TEST_F(ViewWidgetTest, ShowingABlockTakesItsSavedViewOrItsExtents) {
  GxWindow win;
  // Empty block: the world extents become (0, 0, 100, 100) and the view shows them.
  win.SetBlock(ms, false);
  EXPECT_EQ(win.WorldExtents(), (GxExtents{0, 0, 100, 100}));
  EXPECT_EQ(win.VisibleRect(), (GxExtents{0, 0, 100, 100}));
  TestPoly::Add(ms, {{0, 0}, {400, 200}});
  win.UpdateFromBlock();
  win.ZoomBox({10, 10, 20, 20});
  // Read back instead of assumed to be the zoom box, since the window's shape may change what is
  // shown.
  const GxExtents kept = win.VisibleRect();
  EXPECT_EQ(ms->savedView, kept);
  // Keeps the last layout block in the table; the test relies on this being the one ShowNextLayout
  // reaches from model space.
  GxDbBlock* layout = nullptr;
  for (auto* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (static_cast<GxDbBlock*>(r)->BlockKind() == gx::kBlockLayout) layout = static_cast<GxDbBlock*>(r);
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(win.ShowNextLayout());
  EXPECT_EQ(win.CurrentBlock(), layout);
  win.ShowModelSpace();
  EXPECT_EQ(win.CurrentBlock(), ms);
  EXPECT_EQ(win.VisibleRect(), kept);  // back with the view it had
  EXPECT_FALSE(win.ShowPrevLayout());
}

TEST_F(ViewWidgetTest, LinetypeViewRangeParsesTwoNumbers) {
  GxWindow win;
  EXPECT_EQ(win.FormatLtypeViewRange(), u"10 - 3000");
  EXPECT_TRUE(win.ParseLtypeViewRange(u"5 - 500"));
  EXPECT_EQ(win.LtypeViewMin(), 5);
  EXPECT_EQ(win.LtypeViewMax(), 500);
  // Refused texts leave the stored range alone, as the minimum of 5 checked afterwards shows. The
  // refusals here and below fit a maximum that must exceed twice the minimum: 60 against 100, 300
  // against 500 and 5 against 10 fail, while 5 against 11 passes.
  for (const char16_t* bad : {u"0 - 100", u"60 - 100", u"7", u"", u"1234567890123456789012345678901 - 9"})
    EXPECT_FALSE(win.ParseLtypeViewRange(bad)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
  EXPECT_EQ(win.LtypeViewMin(), 5);
  EXPECT_FALSE(win.SetLtypeViewMin(300));
  EXPECT_FALSE(win.SetLtypeViewMax(10));
  EXPECT_TRUE(win.SetLtypeViewMax(11));
}

}  // namespace
