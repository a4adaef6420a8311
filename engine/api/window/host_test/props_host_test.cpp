// A host that places the engine's property window beside a view window, knowing
// the engine only through vextral64.h and libVextral64.so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "vextral64.h"

namespace {

QApplication& HostApp() {
  static int argc = 1;
  static char name[] = "props_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class PropsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostApp();
    gxInitialize();
    host = std::make_unique<QWidget>();
    host->resize(900, 500);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    drawing = gxCreateDrawing();
    window = gxCreateWindow(host.get(), 0);
    ASSERT_TRUE(drawing && window);
    ASSERT_EQ(gxWndResize(window, 0, 0, 600, 500), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    model = gxPropGetHandle(window, 323);
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override {
    gxDeleteWindow(window);
    gxDeleteDrawing(drawing);
    host.reset();
  }

  QWidget* Frame() const { return host->findChild<QWidget*>(QStringLiteral("GxPropWnd")); }
  QComboBox* TypeList() const { return host->findChild<QComboBox*>(QStringLiteral("701")); }

  std::unique_ptr<QWidget> host;
  GXHANDLE drawing = nullptr;
  GXHANDLE window = nullptr;
  GXHANDLE model = nullptr;
};

TEST_F(PropsHostTest, CreatedResizedUpdatedAndDeletedThroughTheExports) {
  GXHANDLE props = gxCreateProps(host.get());
  ASSERT_NE(props, nullptr);
  ASSERT_NE(Frame(), nullptr);
  ASSERT_EQ(gxPropsResize(props, 600, 0, 300, 500), 1);
  EXPECT_EQ(Frame()->geometry(), QRect(600, 0, 300, 500));

  GXHANDLE line = gxBlockAddLine(model, 0, 0, 100, 0);
  GXHANDLE circle = gxBlockAddCircle(model, 50, 50, 20, 0);
  ASSERT_TRUE(line && circle);
  ASSERT_EQ(gxWndSetBlock(window, model), 1);
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  ASSERT_NE(TypeList(), nullptr);
  EXPECT_EQ(TypeList()->itemText(0), QStringLiteral("No selection"));

  ASSERT_EQ(gxBlockSelectEnt(model, line, 1), 1);
  ASSERT_EQ(gxBlockSelectEnt(model, circle, 1), 1);
  ASSERT_EQ(gxPropsUpdate(props, 1), 1);
  ASSERT_EQ(TypeList()->count(), 3);
  EXPECT_EQ(TypeList()->itemText(0), QStringLiteral("All (2)"));
  EXPECT_EQ(TypeList()->itemText(1), QStringLiteral("Line (1)"));
  EXPECT_EQ(TypeList()->itemText(2), QStringLiteral("Circle (1)"));
  ASSERT_EQ(gxPropsUpdate(props, 0), 1);  // values only: the list stays
  EXPECT_EQ(TypeList()->count(), 3);

  // The sheet is drawn: names and values in dark text on light cells.
  QCoreApplication::processEvents();
  const QImage shot = Frame()->grab().toImage();
  int dark = 0;
  for (int y = 60; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) dark += qGray(shot.pixel(x, y)) < 90 ? 1 : 0;
  EXPECT_GT(dark, 20);

  // Hidden through 11002: resizing moves nothing.
  ASSERT_EQ(gxPropPutBool(props, 11002, 0), 1);
  EXPECT_TRUE(Frame()->isHidden());
  EXPECT_EQ(gxPropsResize(props, 0, 0, 100, 100), 1);
  EXPECT_EQ(Frame()->geometry(), QRect(600, 0, 300, 500));
  ASSERT_EQ(gxPropPutBool(props, 11002, 1), 1);
  ASSERT_EQ(gxPropPutFloat(props, 11003, 0.35), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(props, 11003), 0.35);
  // A ratio outside (0.2, 0.8) is ignored, yet the put answers 1.
  for (const double outside : {0.9, 0.8, 0.2, 0.05}) {
    EXPECT_EQ(gxPropPutFloat(props, 11003, outside), 1) << outside;
    EXPECT_DOUBLE_EQ(gxPropGetFloat(props, 11003), 0.35) << outside;
  }

  ASSERT_EQ(gxDeleteProps(props), 1);
  EXPECT_EQ(Frame(), nullptr);
  // The view window goes on without it; the freed handle is refused.
  EXPECT_EQ(gxWndZoomMove(window, 10, 10), 1);
  EXPECT_EQ(gxBlockSelectEnt(model, line, 0), 1);
  EXPECT_EQ(gxWndRedraw(window), 1);
  EXPECT_EQ(gxPropsUpdate(props, 1), 0);
  EXPECT_EQ(gxPropsResize(props, 0, 0, 10, 10), 0);
  EXPECT_EQ(gxWndSetProps(window, props), 0);
  EXPECT_EQ(gxDeleteProps(props), 0);
  EXPECT_EQ(gxWndSetProps(window, nullptr), 1);
}

// How much dark text the value cell of each row below the last group header of the
// grid holds, read from the grid's picture: group headers are bands of their own
// colour across the grid, and each row ends in a grid line.
std::vector<int> ValueInkOfTheLastGroup(const QImage& grid) {
  const QColor band(0x80, 0x80, 0x96);
  const QColor gridLine(0xC6, 0xC2, 0xBA);
  const int w = grid.width();
  int bandEnd = -1;
  for (int y = 0; y < grid.height(); ++y)
    if (grid.pixelColor(w - 4, y) == band) bandEnd = y;
  std::vector<int> ink;
  if (bandEnd < 0) return ink;
  int top = bandEnd + 1;
  for (int y = top; y < grid.height(); ++y) {
    if (grid.pixelColor(1, y) != gridLine) continue;
    // The value cell lies right of the row's split line.
    int split = 2;
    while (split < w - 2 && grid.pixelColor(split, top + 1) != gridLine) ++split;
    int n = 0;
    for (int yy = top; yy < y; ++yy)
      for (int x = split + 1; x < w - 2; ++x) n += qGray(grid.pixel(x, yy)) < 100 ? 1 : 0;
    ink.push_back(n);
    top = y + 1;
  }
  return ink;
}

// The rows of a hatch that do not apply to it show no value: a solid hatch has no
// pattern angle or scale, a pattern hatch no fill alpha.
TEST_F(PropsHostTest, AHatchsRowsThatDoNotApplyShowNoValue) {
  GXHANDLE props = gxCreateProps(host.get());
  ASSERT_NE(props, nullptr);
  ASSERT_EQ(gxPropsResize(props, 600, 0, 300, 500), 1);
  ASSERT_EQ(gxWndSetBlock(window, model), 1);
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  QWidget* grid = host->findChild<QWidget*>(QStringLiteral("GxPropGridWnd"));
  ASSERT_NE(grid, nullptr);
  struct Case {
    const char* what;
    bool solid;
    bool alpha, angle, scale;  // shows a value
  };
  const Case cases[] = {{"solid", true, true, false, false}, {"pattern", false, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GXHANDLE hatch = gxBlockAddHatch(model, u"", u"0,0,0,0,1", 2.5, 0.5);
    ASSERT_NE(hatch, nullptr);
    if (c.solid) {
      ASSERT_EQ(gxPropPutBool(hatch, 5637, 1), 1);
    }
    ASSERT_EQ(gxPropGetBool(hatch, 5637), c.solid ? 1 : 0);
    gxBlockUnselect(model);
    ASSERT_EQ(gxBlockSelectEnt(model, hatch, 1), 1);
    ASSERT_EQ(gxPropsUpdate(props, 1), 1);
    QCoreApplication::processEvents();
    const std::vector<int> ink = ValueInkOfTheLastGroup(grid->grab().toImage());
    // The hatch's rows: pattern name, fill alpha, angle, scale, associative, area,
    // pattern origin.
    ASSERT_EQ(ink.size(), 7u);
    EXPECT_EQ(ink[1] > 0, c.alpha) << "fill alpha";
    EXPECT_EQ(ink[2] > 0, c.angle) << "angle";
    EXPECT_EQ(ink[3] > 0, c.scale) << "scale";
    EXPECT_GT(ink[5], 0) << "the area always shows";
    gxEntErase(hatch, 1);
  }
  EXPECT_EQ(gxWndSetProps(window, nullptr), 1);
  EXPECT_EQ(gxDeleteProps(props), 1);
}

TEST_F(PropsHostTest, TheViewWindowGoingFirstLeavesAnEmptyPropertyWindow) {
  GXHANDLE props = gxCreateProps(host.get());
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  ASSERT_EQ(gxDeleteWindow(window), 1);
  window = nullptr;
  EXPECT_EQ(gxPropsUpdate(props, 1), 1);
  EXPECT_EQ(TypeList()->count(), 0);
  EXPECT_FALSE(TypeList()->isEnabled());
  EXPECT_EQ(gxDeleteProps(props), 1);
}

}  // namespace
