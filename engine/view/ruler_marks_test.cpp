/*
 * Checks the ruler graduation twice: first as numbers from RulerStep, RulerLabel and
 * ComputeRulerMarks, then in a real window with its ruler strips. The window tests hook events 133
 * and 167 and store what arrives in static members, which the test bodies read back. They cover
 * switching the rulers on and off, clicks on the strips, and the colours painted on the top one.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/view/ruler_marks.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

TEST(RulerMarksTest, StepKeepsLabelsAtLeastEightyPixelsApart) {
  struct Case {
    double scale, step;
  };
  // The limits sit exactly on 80 pixels: 1 / 0.0125 = 80 and 10000 / 125 = 80 still count, while
  // 10000 / 125.5 is about 79.7 and leaves no step.
  for (const Case& c : {Case{0.0125, 1.0}, Case{0.002, 1.0}, Case{0.001, 0.1}, Case{125.0, 10000.0},
                        Case{125.5, 0.0}, Case{0.00001, 0.001}, Case{0.0, 0.0}})
    EXPECT_DOUBLE_EQ(RulerStep(c.scale), c.step) << c.scale;
}

TEST(RulerMarksTest, LabelsDropTrailingZerosAndPoint) {
  EXPECT_EQ(RulerLabel(10.0), u"10");
  EXPECT_EQ(RulerLabel(2.5), u"2.5");
  EXPECT_EQ(RulerLabel(0.125), u"0.125");
  EXPECT_EQ(RulerLabel(-3.0), u"-3");
  EXPECT_EQ(RulerLabel(-0.0001), u"0");
}

std::vector<GxRulerTick> SubTicks(const GxRulerMarks& m) {
  std::vector<GxRulerTick> out;
  for (const auto& t : m.ticks)
    if (t.length != 18) out.push_back(t);
  return out;
}

TEST(RulerMarksTest, CoarseScaleHasUnlabelledSubTicksEightPixelsApartAndNoDots) {
  const GxRulerMarks m = ComputeRulerMarks(0.0, 3.0, 0.0125, 0.0, 1, 0);
  ASSERT_EQ(m.step, 1.0);
  std::vector<int> main;
  for (const auto& t : m.ticks)
    if (t.length == 18) main.push_back(t.pos);
  EXPECT_EQ(main, (std::vector<int>{0, 80, 160, 240, 320}));
  const auto sub = SubTicks(m);
  // The walk goes one step past the maximum of 3, giving main ticks 0 to 4 and so four intervals
  // of nine sub ticks.
  ASSERT_EQ(sub.size(), 36u);
  EXPECT_EQ(sub[0].pos, 8);
  EXPECT_EQ(sub[1].pos - sub[0].pos, 8);
  EXPECT_EQ(sub[4].length, 9);  // the middle one is longer
  EXPECT_TRUE(std::none_of(sub.begin(), sub.end(), [](const GxRulerTick& t) { return t.labelled; }));
  EXPECT_TRUE(m.dots.empty());
}

TEST(RulerMarksTest, FineScaleLabelsEverySubTickAndDotsEveryFivePixels) {
  const GxRulerMarks m = ComputeRulerMarks(0.0, 0.5, 0.002, 0.0, 1, 0);
  // 0.1 / 0.002 is only 50 pixels, so the step is 1, or 500 pixels. A tenth is then 50 pixels,
  // above the limits for labels (25) and for dots (40).
  ASSERT_EQ(m.step, 1.0);
  const auto sub = SubTicks(m);
  ASSERT_EQ(sub.size(), 9u);
  EXPECT_EQ(sub[1].pos - sub[0].pos, 50);
  EXPECT_TRUE(std::all_of(sub.begin(), sub.end(), [](const GxRulerTick& t) { return t.labelled; }));
  // Ten tenths carry nine dots each, including the last tenth before the main tick; dots[8] is the
  // ninth dot of the first tenth, at 9 * 5 = 45.
  ASSERT_EQ(m.dots.size(), 90u);
  EXPECT_EQ(m.dots[0], 5);
  EXPECT_EQ(m.dots[1] - m.dots[0], 5);
  EXPECT_EQ(m.dots[8], 45);
}

TEST(RulerMarksTest, MiddleSubTickAloneIsLabelledBetweenTenAndTwentyFivePixels) {
  // 0.005 units per pixel: step 1 (200 px), tenths 20 px.
  const auto sub = SubTicks(ComputeRulerMarks(0.0, 0.5, 0.005, 0.0, 1, 0));
  ASSERT_EQ(sub.size(), 9u);
  for (std::size_t k = 0; k < sub.size(); ++k) EXPECT_EQ(sub[k].labelled, k == 4) << k;
}

TEST(RulerMarksTest, TooCoarseAScaleShowsNoGraduation) {
  // Even the largest step, 10000, is only 50 pixels at this scale, so the step is 0 and the result
  // stays empty.
  EXPECT_TRUE(ComputeRulerMarks(0.0, 1e6, 200.0, 0.0, 1, 0).ticks.empty());
}

class RulerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    // Being static, the counter outlives each test object and has to be reset here.
    count = 0;
    GetEventRec(133)->proc = [](GxEvent* e) {
      ++count;
      switched = {e->ints[0], e->ints[1], e->ints[2], e->ints[3], e->intValue, e->drawing != nullptr};
    };
    GetEventRec(167)->proc = [](GxEvent* e) {
      corner = 1;
      cornerDrawing = e->drawing;
      cornerInt = e->intValue;
    };
  }
  // The event records are reached through a global lookup, so the hooks are removed before other
  // tests can trigger them.
  void TearDown() override {
    GetEventRec(133)->proc = nullptr;
    GetEventRec(167)->proc = nullptr;
  }
  static inline int count = 0;
  // Property id, the unused field, old value, new value, the plain int, drawing given.
  static inline std::vector<int> switched;
  static inline int corner = 0;
  static inline GxDrawing* cornerDrawing = nullptr;
  static inline int cornerInt = -1;
  // Declared before host because members are initialised in order and a QWidget needs the
  // application object to exist first.
  bool appReady = (TestApp(), true);
  QWidget host;
};

TEST_F(RulerWindowTest, SwitchingOnTwiceRaisesTheEventOnceAndMakesTheStrips) {
  GxWindow win(&host, 0, 0, 400, 300, 0);
  EXPECT_EQ(win.FrameStrip(0), nullptr);
  win.options.lastWidth = 400;
  win.options.lastHeight = 300;
  win.options.lastX = win.options.lastY = 0;
  win.SetRulers(true);
  // The trailing zeros are the plain int and the missing drawing: no block has been set in this
  // window.
  EXPECT_EQ(switched, (std::vector<int>{320, 0, 0, 1, 0, 0})) << "old value in 12023, new in 12024";
  // The rulers are already on, so the count must stay at 1.
  win.SetRulers(true);
  EXPECT_EQ(count, 1);
  ASSERT_NE(win.FrameStrip(0), nullptr);
  ASSERT_NE(win.FrameStrip(1), nullptr);
  // The strips take 19 pixels at the left and the top, leaving 400 - 19 = 381 by 300 - 19 = 281
  // for the view.
  EXPECT_EQ(static_cast<QWidget*>(win.View())->geometry(), QRect(19, 19, 381, 281));
  win.SetRulers(false);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(switched, (std::vector<int>{320, 0, 1, 0, 0, 0}));
  EXPECT_EQ(static_cast<QWidget*>(win.View())->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(RulerWindowTest, OnlyTheCornerSquareOfTheVerticalRulerTellsTheHost) {
  GxWindow win(&host, 0, 0, 400, 300, GxWindow::kRulers);
  GxDrawing drawing;
  drawing.InitNew();
  win.SetBlock(drawing.ModelSpace(), false);
  auto* left = static_cast<QWidget*>(win.FrameStrip(0));
  auto* top = static_cast<QWidget*>(win.FrameStrip(1));
  corner = 0;
  // The first click is on the vertical strip but below its corner square, the second in the same
  // corner position of the horizontal strip; neither may raise the event.
  QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(5, 100));
  QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(corner, 0);
  QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(corner, 1);
  EXPECT_EQ(cornerDrawing, &drawing) << "the corner click names the drawing shown";
  EXPECT_EQ(cornerInt, 0);
}

TEST_F(RulerWindowTest, TheTopRulerDrawsRedTicksWhereTheViewHasItsUnits) {
  // The width is 19 pixels of vertical strip plus 400 of view, which gives the round scale below.
  GxWindow win(&host, 0, 0, 419, 300, GxWindow::kRulers);
  win.ZoomBox({0, 0, 5, 1});  // 400 px across 5 units: 0.0125 units per pixel
  ASSERT_NEAR(win.Scale(), 0.0125, 1e-9);
  auto* top = static_cast<QWidget*>(win.FrameStrip(1));
  const QImage img = top->grab().toImage();
  const GxExtents& v = win.VisibleRect();
  // The first whole unit past two pixels in (the first two columns are the strip's edge).
  const int x = static_cast<int>(std::lround((std::ceil(v.xMin + 3 * win.Scale()) - v.xMin) / win.Scale()));
  ASSERT_LT(x + 40, img.width());
  EXPECT_EQ(img.pixelColor(x, 17), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(x, 2), QColor(255, 0, 0));  // a labelled tick runs to the top
  // Half a unit is 40 pixels. This tick is 9 long against 18 for a labelled one, so it shows at
  // row 17 but does not reach row 5.
  EXPECT_EQ(img.pixelColor(x + 40, 17), QColor(255, 0, 0));  // the middle sub tick
  EXPECT_NE(img.pixelColor(x + 40, 5), QColor(255, 0, 0));
}

}  // namespace
