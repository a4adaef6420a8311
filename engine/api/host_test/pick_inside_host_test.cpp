// Clicks inside pictures, as a host's window picks them: an image reference on its
// own and one inside a block reference, with the selection option "select image by
// clicking inside" (library property 58) on and off. Built only against vextral64.h.
#include <QApplication>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "host_drawing_fixture.h"

namespace {

QApplication& HostApp() {
  static int argc = 1;
  static char name[] = "pick_inside_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class PickInsideHost : public HostDrawingTest {
 protected:
  PickInsideHost() : HostDrawingTest("pick-inside-host") {}
  void SetUp() override {
    HostApp();
    HostDrawingTest::SetUp();
    host = std::make_unique<QWidget>();
    host->resize(420, 320);
    window = gxCreateWindow(host.get(), 0);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gxWndResize(window, 0, 0, 400, 300), 1);
    const std::vector<std::uint8_t> grey(8 * 4 * 3, 128);
    picture = gxDrwAddImage2(drawing, u"grey", 8, 4, 24, grey.data(), int(grey.size()));
    ASSERT_NE(picture, nullptr);
  }
  void TearDown() override {
    gxPropPutBool(nullptr, 58, 1);
    gxWndGetEntity(-1);
    if (window) gxDeleteWindow(window);
    host.reset();
    HostDrawingTest::TearDown();
  }
  void Show() {
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    ASSERT_EQ(gxWndZoomRect(window, -100, -100, 300, 200), 1);
  }

  std::unique_ptr<QWidget> host;
  GXHANDLE window = nullptr;
  GXHANDLE picture = nullptr;
};

TEST_F(PickInsideHost, AClickInsideAPictureSelectsItOnlyWithTheOption) {
  GXHANDLE ref = gxBlockAddImageRef(model, picture, 0, 0, 80, 40, 0);
  ASSERT_NE(ref, nullptr);
  Show();
  ASSERT_EQ(gxPropGetBool(nullptr, 58), 1) << "on by default";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 40, 20, 1), ref) << "inside";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 0.2, 20, 1), ref) << "on the border";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 120, 20, 1), nullptr) << "outside";

  ASSERT_EQ(gxPropPutBool(nullptr, 58, 0), 1);
  EXPECT_EQ(gxWndGetEntByPoint2(window, 40, 20, 1), nullptr) << "inside, with the option off";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 0.2, 20, 1), ref) << "the border still picks";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 40, 39.8, 1), ref);
}

TEST_F(PickInsideHost, AClickInsideAPictureOfABlockSelectsTheReference) {
  GXHANDLE block = gxDrwAddBlock(drawing, u"framed", 0, 0);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(gxBlockAddImageRef(block, picture, 0, 0, 80, 40, 0), nullptr);
  // Placed at (100, 50), twice the size: the picture covers (100, 50)-(260, 130).
  GXHANDLE ref = gxBlockAddBlockRef(model, block, 100, 50, 2, 0);
  ASSERT_NE(ref, nullptr);
  Show();
  EXPECT_EQ(gxWndGetEntByPoint2(window, 180, 90, 1), ref) << "inside the picture";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 100.2, 90, 1), ref) << "on its border";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 280, 90, 1), nullptr) << "beside it";

  ASSERT_EQ(gxPropPutBool(nullptr, 58, 0), 1);
  EXPECT_EQ(gxWndGetEntByPoint2(window, 180, 90, 1), nullptr) << "inside, with the option off";
  EXPECT_EQ(gxWndGetEntByPoint2(window, 100.2, 90, 1), ref);
}

// The picture sits one or two blocks further down: each level is placed turned a
// quarter, so a click is only inside when every level's transform is undone in turn.
TEST_F(PickInsideHost, AClickInsideAPictureOfANestedBlockSelectsTheOuterReference) {
  for (int levels : {2, 3}) {
    SCOPED_TRACE(levels);
    GXHANDLE inner = gxDrwAddBlock(drawing, levels == 2 ? u"pic2" : u"pic3", 0, 0);
    ASSERT_NE(gxBlockAddImageRef(inner, picture, 0, 0, 80, 40, 0), nullptr);
    // Each level turns what it holds by a quarter about its origin and moves it by
    // (20, 10): the picture covers (80, 60)-(120, 140) of the model with two levels
    // and (30, 40)-(110, 80) with three.
    GXHANDLE held = inner;
    for (int level = 1; level < levels; ++level) {
      GXHANDLE b = gxDrwAddBlock(drawing, level == 1 ? (levels == 2 ? u"mid2a" : u"mid3a") : u"mid3b", 0, 0);
      ASSERT_NE(gxBlockAddBlockRef(b, held, 20, 10, 1, M_PI / 2), nullptr);
      held = b;
    }
    GXHANDLE ref = gxBlockAddBlockRef(model, held, 100, 50, 1, 0);
    ASSERT_NE(ref, nullptr);
    // The picture's centre, far from its sides.
    const double x = levels == 2 ? 100 : 70, y = levels == 2 ? 100 : 60;
    Show();
    EXPECT_EQ(gxWndGetEntByPoint2(window, x, y, 1), ref) << "inside the picture";
    ASSERT_EQ(gxPropPutBool(nullptr, 58, 0), 1);
    EXPECT_EQ(gxWndGetEntByPoint2(window, x, y, 1), nullptr) << "inside, with the option off";
    ASSERT_EQ(gxPropPutBool(nullptr, 58, 1), 1);
    ASSERT_EQ(gxEntErase(ref, 1), 1);
  }
}

}  // namespace
