// A host that places the engine's property window beside a view window, knowing
// the engine only through vextral64.h and libVextral64.so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>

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
  EXPECT_EQ(gxPropPutFloat(props, 11003, 0.9), 0);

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
