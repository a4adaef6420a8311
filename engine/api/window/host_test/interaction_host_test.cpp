// The operator's hand on an engine window, seen from a host that knows the engine
// only through vextral64.h and libVextral64.so: a click selects, Ctrl+C / Ctrl+V
// copy to a clicked point, Ctrl+X cuts, and the host hears of each change once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "vextral64.h"

namespace {

constexpr int kEvEntityAdded = 132;
constexpr int kEvSelectionChanged = 151;
constexpr int kEventBlock = 12006;
constexpr int kEventEntity = 12007;

QApplication& InteractionApp() {
  static int argc = 1;
  static char name[] = "interaction_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// What the host's event procedures heard.
struct Heard {
  int added = 0;
  int selectionChanged = 0;
  std::vector<GXHANDLE> addedEntities;
  GXHANDLE selectionBlock = nullptr;
};
Heard heard;

void OnEntityAdded(GXHANDLE record) {
  ++heard.added;
  heard.addedEntities.push_back(gxPropGetHandle(record, kEventEntity));
}

void OnSelectionChanged(GXHANDLE record) {
  ++heard.selectionChanged;
  heard.selectionBlock = gxPropGetHandle(record, kEventBlock);
}

struct LinePoints {
  double x1, y1, x2, y2;
};

LinePoints PointsOf(GXHANDLE line) {
  LinePoints p{};
  gxLineGetPoint(line, 1, 0.0, &p.x1, &p.y1);
  gxLineGetPoint(line, 1, 1.0, &p.x2, &p.y2);
  return p;
}

class InteractionHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InteractionApp();
    ASSERT_NE(gxInitialize(), 0);
    host = std::make_unique<QWidget>();
    host->resize(640, 480);
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    window = gxCreateWindow(host.get(), 3);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    ASSERT_EQ(gxPropPutBool(window, 321, 1), 1);  // clicks select
    model = gxPropGetHandle(window, 323);
    ASSERT_NE(model, nullptr);
    view = static_cast<QWidget*>(gxPropGetHandle(window, 325));
    ASSERT_NE(view, nullptr);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ASSERT_EQ(gxWndSetFocus(window), 1);
    gxEventsEnable(1);
    ASSERT_NE(gxEventSetProc(kEvEntityAdded, &OnEntityAdded, 0, nullptr), nullptr);
    ASSERT_NE(gxEventSetProc(kEvSelectionChanged, &OnSelectionChanged, 0, nullptr), nullptr);
  }

  void TearDown() override {
    gxEventSetProc(kEvEntityAdded, nullptr, 0, nullptr);
    gxEventSetProc(kEvSelectionChanged, nullptr, 0, nullptr);
    if (window) gxDeleteWindow(window);
    if (drawing) gxDeleteDrawing(drawing);
    host.reset();
    gxUninitialize(0);
  }

  QPoint Pixel(double x, double y) const {
    int px = 0, py = 0;
    EXPECT_EQ(gxCoordDrwToWnd(window, x, y, &px, &py), 1);
    return {px, py};
  }
  void ClickAt(double x, double y) {
    QTest::mouseMove(view, Pixel(x, y));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, Pixel(x, y));
  }
  // The drawing point of the pixel a click at (x, y) lands on.
  QPointF Clicked(double x, double y) const {
    const QPoint px = Pixel(x, y);
    double wx = 0, wy = 0;
    EXPECT_EQ(gxCoordWndToDrw(window, px.x(), px.y(), &wx, &wy), 1);
    EXPECT_NEAR(wx, x, 1.0);  // within a pixel of where it was aimed
    EXPECT_NEAR(wy, y, 1.0);
    return {wx, wy};
  }
  void Keys(Qt::Key key) { QTest::keyClick(view, key, Qt::ControlModifier); }

  std::vector<GXHANDLE> Entities() const {
    std::vector<GXHANDLE> all;
    for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) all.push_back(e);
    return all;
  }
  std::vector<GXHANDLE> Selection() const {
    std::vector<GXHANDLE> sel;
    for (GXHANDLE e = gxBlockGetFirstSel(model); e; e = gxBlockGetNextSel(model)) sel.push_back(e);
    return sel;
  }
  void Forget() { heard = Heard{}; }

  std::unique_ptr<QWidget> host;
  GXHANDLE drawing = nullptr;
  GXHANDLE window = nullptr;
  GXHANDLE model = nullptr;
  QWidget* view = nullptr;
};

TEST_F(InteractionHostTest, ClickCopyPasteCutAndPasteBack) {
  GXHANDLE line = gxBlockAddLine(model, 100, 100, 200, 150);
  ASSERT_NE(line, nullptr);
  GXHANDLE other = gxBlockAddLine(model, 300, 20, 380, 20);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndRedraw(window), 1);
  QCoreApplication::processEvents();
  Forget();

  // 1. A click on the line selects it, and only it.
  ClickAt(150, 125);
  EXPECT_EQ(Selection(), std::vector<GXHANDLE>{line});
  EXPECT_EQ(heard.selectionChanged, 1);
  EXPECT_EQ(heard.selectionBlock, model);
  EXPECT_EQ(heard.added, 0);

  // 2. Ctrl+C copies and lets the selection go; Ctrl+V at a point adds a copy
  // whose lower-left corner is there.
  Forget();
  Keys(Qt::Key_C);
  EXPECT_TRUE(Selection().empty());
  EXPECT_EQ(heard.selectionChanged, 1);
  Forget();
  Keys(Qt::Key_V);
  EXPECT_EQ(gxPropGetBool(window, 358), 1) << "the paste waits for its point";
  ClickAt(400, 300);
  EXPECT_EQ(gxPropGetBool(window, 358), 0);
  std::vector<GXHANDLE> all = Entities();
  ASSERT_EQ(all.size(), 3u);
  GXHANDLE copy = all.back();
  EXPECT_NE(copy, line);
  const QPointF at = Clicked(400, 300);
  LinePoints p = PointsOf(copy);
  EXPECT_NEAR(p.x1, at.x(), 1e-9);
  EXPECT_NEAR(p.y1, at.y(), 1e-9);
  EXPECT_NEAR(p.x2, at.x() + 100, 1e-9);
  EXPECT_NEAR(p.y2, at.y() + 50, 1e-9);
  p = PointsOf(line);  // the original stays
  EXPECT_NEAR(p.x1, 100, 1e-9);
  EXPECT_EQ(Selection(), std::vector<GXHANDLE>{copy});
  EXPECT_EQ(heard.added, 1);
  EXPECT_EQ(heard.addedEntities, std::vector<GXHANDLE>{copy});
  EXPECT_EQ(heard.selectionChanged, 1);

  // 3. Ctrl+X takes the selected copy away.
  Forget();
  Keys(Qt::Key_X);
  EXPECT_EQ(Entities(), (std::vector<GXHANDLE>{line, other}));
  EXPECT_TRUE(Selection().empty());
  EXPECT_EQ(heard.selectionChanged, 1);
  EXPECT_EQ(heard.added, 0);

  // 4. Ctrl+V at another point brings it back there.
  Forget();
  Keys(Qt::Key_V);
  ClickAt(20, 400);
  all = Entities();
  ASSERT_EQ(all.size(), 3u);
  GXHANDLE back = all.back();
  const QPointF there = Clicked(20, 400);
  p = PointsOf(back);
  EXPECT_NEAR(p.x1, there.x(), 1e-9);
  EXPECT_NEAR(p.y1, there.y(), 1e-9);
  EXPECT_NEAR(p.x2, there.x() + 100, 1e-9);
  EXPECT_NEAR(p.y2, there.y() + 50, 1e-9);
  EXPECT_EQ(Selection(), std::vector<GXHANDLE>{back});
  EXPECT_EQ(heard.added, 1);
  EXPECT_EQ(heard.selectionChanged, 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

// The width of the run of grip-coloured pixels through a point of the view.
int GripRun(const QImage& shot, QPoint at) {
  const QColor fill(0, 63, 255);  // the grips' default fill
  if (shot.pixelColor(at) != fill) return 0;
  int left = at.x(), right = at.x();
  while (left > 0 && shot.pixelColor(left - 1, at.y()) == fill) --left;
  while (right + 1 < shot.width() && shot.pixelColor(right + 1, at.y()) == fill) ++right;
  return right - left + 1;
}

TEST_F(InteractionHostTest, GripsFollowTheGripSizeSetting) {
  GXHANDLE line = gxBlockAddLine(model, 100, 100, 300, 100);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 640, 480), 1);
  const int before = gxPropGetInt(nullptr, 64);
  std::vector<int> runs;
  for (int size : {3, 9}) {
    ASSERT_EQ(gxPropPutInt(nullptr, 64, size), 1);
    gxBlockUnselect(model);
    ClickAt(200, 100);
    ASSERT_EQ(Selection(), std::vector<GXHANDLE>{line});
    ASSERT_EQ(gxWndRedraw(window), 1);
    QCoreApplication::processEvents();
    // Two rows below the grip's centre: the cross-hair runs along the line.
    runs.push_back(GripRun(view->grab().toImage(), Pixel(100, 100) + QPoint(0, 2)));
  }
  ASSERT_GT(runs[0], 0) << "no grip drawn at the line's start";
  EXPECT_EQ(runs[1] - runs[0], 2 * (9 - 3));  // half side grows with the setting
  EXPECT_EQ(gxPropPutInt(nullptr, 64, 16), 0);  // out of 2..15: kept
  EXPECT_EQ(gxPropGetInt(nullptr, 64), 9);
  gxPropPutInt(nullptr, 64, before);
}

}  // namespace
