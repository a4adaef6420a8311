#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPrinter>
#include <QShortcut>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "engine/api/library_settings.h"
#include "engine/database/engine_context.h"
#include "engine/view/printer.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/view_widget.h"
#include "engine/view/waiting_input.h"
#include "engine/view/window.h"

// After Qt: Xlib's macros (None, Bool, KeyPress) would clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The view's own look, counting the paints it cut.
int g_cutPaints = 0;
GxWindow::Interrupt CountingLook(GxWindow* window) {
  const GxWindow::Interrupt why = LookForWaitingInput(window);
  g_cutPaints += why != GxWindow::kKeepDrawing;
  return why;
}

// Real X input for a real view: runs on the xcb platform (under xvfb-run), and
// is skipped elsewhere.
class WaitingInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the xcb platform";
    peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    // More dots than one look's stride, each a pixel of its own.
    for (int i = 0; i < kDots; ++i) {
      const double x = 1 + i % 300, y = 1 + i / 300;
      TestPoly::Add(ms, {{x, y}, {x + 0.1, y + 0.1}});
    }
    host = std::make_unique<QWidget>();
    host->resize(500, 300);
    win = std::make_unique<GxWindow>(host.get(), 0, 0, 400, 300, 0);
    ASSERT_TRUE(win->SetBlock(ms, false));
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    QCoreApplication::processEvents();
    win->interruptIntervalMs = 0;  // look at every stride, not only after 100 ms
    view = static_cast<QWidget*>(win->View());
    view->installEventFilter(&wheels);
  }
  void TearDown() override {
    win.reset();
    host.reset();
    if (peer) XCloseDisplay(peer);
  }
  // The server has taken the input once the peer's round trip is answered.
  void PointerAt(QPoint global) {
    XTestFakeMotionEvent(peer, -1, global.x(), global.y(), 0);
    XSync(peer, False);
  }
  void WheelDown() {
    XTestFakeButtonEvent(peer, 5, True, 0);
    XTestFakeButtonEvent(peer, 5, False, 0);
    XSync(peer, False);
  }
  // One walk over the block as the view's paint makes it: finished or not, and
  // the dots it drew.
  std::pair<bool, std::size_t> Walk() {
    win->ZoomBox({0, 0, 400, 300});
    dc.Clear();
    const bool finished = win->DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
    return {finished, dc.Of(GxRecordingPaintDevice::Op::kPolyline).size()};
  }

  // Pixels of the view's finished picture that are not background.
  static int Lit(const GxViewWidget& v) {
    const QImage& img = v.BackBuffer();
    if (img.isNull()) return 0;
    const QRgb background = img.pixel(img.width() - 1, 0);  // no dot up there
    int lit = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) lit += img.pixel(x, y) != background;
    return lit;
  }
  // `laterMs`: the server takes the key that much later, so that its time is its own.
  void Key(KeySym sym, bool down, unsigned long laterMs = 0) {
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, sym), down ? True : False, laterMs);
  }
  void FocusTheHost() {
    XSetInputFocus(peer, static_cast<Window>(host->winId()), RevertToParent, CurrentTime);
    XSync(peer, False);
  }

  struct WheelCount : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Wheel) ++seen;
      return false;
    }
  };

  static constexpr int kDots = 60000;
  Display* peer = nullptr;
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<GxWindow> win;
  QWidget* view = nullptr;
  WheelCount wheels;
  GxRecordingPaintDevice dc{400, 300};
};

TEST_F(WaitingInputTest, AWheelTurnedOverTheViewEndsALongPaintUntilQtHasHandledIt) {
  EXPECT_EQ(win->interruptCheck, &LookForWaitingInput) << "every view window looks";
  PointerAt(view->mapToGlobal(QPoint(200, 150)));
  QCoreApplication::processEvents();
  EXPECT_EQ(Walk(), std::make_pair(true, std::size_t{kDots})) << "nothing waits: all drawn";

  WheelDown();
  // The batch is drawn, then the walk ends at the first look.
  EXPECT_EQ(Walk(), std::make_pair(false, std::size_t{50001}));
  EXPECT_EQ(wheels.seen, 0) << "the wheel is still Qt's to handle";
  ASSERT_TRUE(QTest::qWaitFor([&] { return wheels.seen > 0; }));
  EXPECT_EQ(Walk(), std::make_pair(true, std::size_t{kDots})) << "the paint after the zoom draws all";

  // Once Qt has handled a turn, the paint it causes is not cut by it.
  WheelDown();
  ASSERT_TRUE(QTest::qWaitFor([&] { return wheels.seen > 1; }));
  EXPECT_EQ(Walk(), std::make_pair(true, std::size_t{kDots}));
}

TEST_F(WaitingInputTest, AWheelBesideTheViewOrAKeyWithoutFocusLetsThePaintEnd) {
  PointerAt(host->mapToGlobal(QPoint(450, 150)));  // over the host, beside the view
  WheelDown();
  EXPECT_EQ(Walk(), std::make_pair(true, std::size_t{kDots}));
  const KeyCode b = XKeysymToKeycode(peer, XK_b);
  XTestFakeKeyEvent(peer, b, True, 0);
  XTestFakeKeyEvent(peer, b, False, 0);
  XSync(peer, False);
  EXPECT_EQ(Walk(), std::make_pair(true, std::size_t{kDots})) << "no navigation key";
}

TEST_F(WaitingInputTest, AnArrowKeyForTheViewsWindowEndsThePaintWithoutTheBatch) {
  XSetInputFocus(peer, static_cast<Window>(host->winId()), RevertToParent, CurrentTime);
  XSync(peer, False);
  const KeyCode left = XKeysymToKeycode(peer, XK_Left);
  XTestFakeKeyEvent(peer, left, True, 0);
  XTestFakeKeyEvent(peer, left, False, 0);
  XSync(peer, False);
  // The batch of 31999 two-point dots went out before the look; the rest is dropped.
  EXPECT_EQ(Walk(), std::make_pair(false, std::size_t{31999}));
}

// A key Qt takes for a shortcut reaches the program as no KeyPress, yet it was
// handled: the shortcut's own repaint is not cut by it, and a paint cut by input
// that brings no repaint of its own is finished afterwards.
TEST_F(WaitingInputTest, AShortcutKeyDuringALongPaintLeavesTheViewFullyDrawn) {
  auto& gv = *static_cast<GxViewWidget*>(view);
  int fired = 0;
  int paintsAtFire = 0;
  QShortcut selectAll(QKeySequence(Qt::CTRL | Qt::Key_A), host.get());
  QObject::connect(&selectAll, &QShortcut::activated, [&] {
    ++fired;
    paintsAtFire = gv.PaintCount();
    g_cutPaints = 0;  // a paint before this one may well be cut: Qt had not had the key
    win->Redraw();
  });
  const int zoomed = gv.PaintCount();
  win->ZoomBox({0, 0, 400, 300});
  FocusTheHost();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
  // Nothing waits yet: the first paint draws every dot (some pixels shared).
  ASSERT_TRUE(QTest::qWaitFor([&] { return gv.PaintCount() > zoomed; }));
  const int full = Lit(gv);
  ASSERT_GT(full, kDots * 9 / 10);
  win->interruptCheck = &CountingLook;
  QCoreApplication::processEvents();  // no paint left to come before the keys

  Key(XK_Control_L, true);
  Key(XK_a, true, 20);  // not in the same millisecond as Ctrl, which Qt has as a KeyPress
  Key(XK_a, false);
  Key(XK_Control_L, false);
  XSync(peer, False);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1 && gv.PaintCount() > paintsAtFire; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Lit(gv) == full; })) << "lit " << Lit(gv) << " of " << full;
  EXPECT_EQ(g_cutPaints, 0) << "the shortcut's own paint was whole";
}

// A paint cut by input that Qt then handles without a repaint (a key no widget
// takes) is drawn again in full.
TEST_F(WaitingInputTest, APaintCutByAKeyThatBringsNoRepaintIsFinishedLater) {
  auto& gv = *static_cast<GxViewWidget*>(view);
  const int zoomed = gv.PaintCount();
  win->ZoomBox({0, 0, 400, 300});
  FocusTheHost();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return gv.PaintCount() > zoomed; }));
  const int full = Lit(gv);
  win->interruptCheck = &CountingLook;
  g_cutPaints = 0;

  Key(XK_Left, true);
  Key(XK_Left, false);
  XSync(peer, False);
  view->repaint();  // before Qt has had the key
  ASSERT_EQ(g_cutPaints, 1);
  ASSERT_LT(Lit(gv), full);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Lit(gv) == full; })) << "lit " << Lit(gv) << " of " << full;
  EXPECT_EQ(g_cutPaints, 1);
}

// A printed page holds every entity whatever input waits: only screen paints give
// way to the wheel.
TEST_F(WaitingInputTest, APrintWithAWheelWaitingDrawsEveryEntity) {
  // A printer that counts the lines drawn on its page.
  struct LineCounter : QPaintEngine {
    LineCounter() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode mode) override { lines += mode == PolylineMode; }
    void drawPolygon(const QPoint*, int, PolygonDrawMode mode) override { lines += mode == PolylineMode; }
    void drawLines(const QLineF*, int count) override { lines += count; }
    void drawLines(const QLine*, int count) override { lines += count; }
    Type type() const override { return QPaintEngine::User; }
    int lines = 0;
  };
  struct CountingPrinter : QPrinter {
    CountingPrinter() : QPrinter(QPrinter::HighResolution) { setResolution(150); }
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable LineCounter engine;
  };
  PointerAt(view->mapToGlobal(QPoint(200, 150)));
  QCoreApplication::processEvents();
  ASSERT_EQ(Walk(), std::make_pair(true, std::size_t{kDots}));
  WheelDown();
  CountingPrinter printer;
  const bool raster = gx::Library().rasterPrint;
  gx::Library().rasterPrint = false;  // the page drawn as lines, which the printer counts
  GxPrintRequest req;
  req.window = {0, 0, 400, 300};
  req.scale = 0.5;  // on one A4 page
  req.copies = 1;
  EXPECT_TRUE(win->PrintToDevice(&printer, req));
  ThePrinter() = CPrinter{};
  gx::Library().rasterPrint = raster;
  EXPECT_GE(printer.engine.lines, kDots) << "every dot is on the page";
  EXPECT_EQ(Walk(), std::make_pair(false, std::size_t{50001})) << "the wheel still waits for the screen";
}

// The watch ends with the last view (nothing of it stays in the application) and
// starts again with the next, on the server Qt was given whatever $DISPLAY says.
TEST_F(WaitingInputTest, TheWatchEndsWithTheLastViewAndWatchesQtsServer) {
  EXPECT_TRUE(WatchingInput());
  win.reset();
  EXPECT_FALSE(WatchingInput()) << "the last view took the watch with it";

  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", ":4777", 1);  // no such server
  win = std::make_unique<GxWindow>(host.get(), 0, 0, 400, 300, 0);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_TRUE(WatchingInput()) << "watches Qt's server, not $DISPLAY's";
  ASSERT_TRUE(win->SetBlock(ms, false));
  win->interruptIntervalMs = 0;
  view = static_cast<QWidget*>(win->View());
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  PointerAt(view->mapToGlobal(QPoint(200, 150)));
  QCoreApplication::processEvents();
  WheelDown();
  EXPECT_EQ(Walk(), std::make_pair(false, std::size_t{50001}));
}

}  // namespace
