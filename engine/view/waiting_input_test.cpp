#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include "engine/database/engine_context.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/waiting_input.h"
#include "engine/view/window.h"

// After Qt: Xlib's macros (None, Bool, KeyPress) would clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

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

}  // namespace
