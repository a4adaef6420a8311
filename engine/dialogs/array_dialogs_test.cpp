// The array dialogs: the rules of their fields as tables, then the dialogs opened
// through the copy command's dialog slot and driven as a user would.
#include "engine/dialogs/array_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "engine/api/window/window_test_support.h"
#include "engine/commands/command_dialogs.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;
constexpr double kTurn = 6.283185307179586;
// One degree in radians, so that expected values can be written in degrees.
constexpr double kDeg = kTurn / 360;

// Fixes the drawing's angle settings, so that a typed "30" means 30 degrees in these tests
// whatever a new drawing starts with.
void Degrees(GxDrawing& d) {
  d.angleUnit = 0;
  d.anglePrec = 0;
  d.baseAngle = 0;
  d.clockwise = 0;
}

// Reads twice into the same parameters. The first pass has two counts that must be refused, the
// second a good count beside a bad one, to show that each is judged alone.
TEST(ArrayRectFields, ZeroColumnsKeepTheOldAndDistancesShowFiveDecimalsTrimmed) {
  GxDrawing d;
  d.InitNew();
  Degrees(d);
  // With no decimals set in the drawing, "12.5" can only come from the dialog's own format.
  d.linearPrec = 0;
  GxArrayParams p;
  p.columns = 3;
  p.rows = 2;
  ReadArrayRectFields(p, &d, u"0", u"-4", u"12.5", u"10", u"30");
  EXPECT_EQ(p.columns, 3);
  EXPECT_EQ(p.rows, 2);
  EXPECT_EQ(ArrayDistanceText(p.columnDistance), u"12.5");
  EXPECT_EQ(ArrayDistanceText(p.rowDistance), u"10.0");
  EXPECT_NEAR(p.angle, 30 * kDeg, 1e-12);
  // "x" must keep the 2 rows, and "a" must replace the distance of 12.5 by 0.
  ReadArrayRectFields(p, &d, u"7", u"x", u"a", u"2", u"0");
  EXPECT_EQ(p.columns, 7);
  EXPECT_EQ(p.rows, 2);
  EXPECT_EQ(p.columnDistance, 0);
}

// Angles in the table are typed in degrees and compared in radians. The rows cover a fill of zero,
// above a turn, below the item angle, negative and exactly a turn.
TEST(ArrayPolarFields, FillOfZeroOrAboveATurnIsTheFullCircleAndBetweenIsCutToIt) {
  GxDrawing d;
  d.InitNew();
  Degrees(d);
  const struct {
    const char16_t *items, *fill, *between;
    int itemsAfter;
    double fillAfter, betweenAfter;
  } cases[] = {{u"6", u"0", u"30", 6, kTurn, 30 * kDeg},        {u"1", u"400", u"30", 4, kTurn, 30 * kDeg},
               {u"5", u"90", u"120", 5, 90 * kDeg, 90 * kDeg},  {u"x", u"-10", u"10", 4, 180 * kDeg, 10 * kDeg},
               {u"8", u"360", u"45", 8, kTurn, 45 * kDeg}};
  // Each case starts from 4 items and a fill of 180 degrees, so a kept value can be told from a
  // typed one: items "1" and "x" give 4, and a fill of "-10" gives 180.
  for (const auto& c : cases) {
    GxArrayParams p;
    p.items = 4;
    p.fillAngle = 180 * kDeg;
    // Four different coordinates, so that a swapped point or axis would show.
    ReadArrayPolarFields(p, &d, u"1", u"2", u"3", u"4", c.items, c.fill, c.between);
    EXPECT_EQ(p.items, c.itemsAfter);
    EXPECT_NEAR(p.fillAngle, c.fillAfter, 1e-12);
    EXPECT_NEAR(p.itemAngle, c.betweenAfter, 1e-12);
    EXPECT_EQ(p.centre.x, 3);
    EXPECT_EQ(p.objectPoint.y, 2);
  }
}

class ArrayDialogsTest : public gx::test::WindowApiTest {
 protected:
  // The base class has to run first because it provides the drawing used here.
  // InstallEngineDialogs makes CommandDialogs() lead to the dialogs under test.
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    Degrees(*drawing);
  }
};

TEST_F(ArrayDialogsTest, MethodTwoDisablesTheItemsAndTheFullCircleShowsAs360) {
  GxArrayParams p;
  p.items = 4;
  p.fillAngle = kTurn;
  bool itemsEnabled = true;
  QString fillShown;
  // Set up before the dialog opens, because ArrayPolar does not return until the dialog has ended.
  // What is checked later is copied out here, while the widgets still exist.
  WhenModal([&](QWidget* d) {
    fillShown = Child<QLineEdit>(d, 126)->text();
    Child<QComboBox>(d, 122)->setCurrentIndex(2);
    itemsEnabled = Child(d, 124)->isEnabled();
    // 400 degrees is above the fill of 360, so OK must store the full turn.
    Type(d, 129, QStringLiteral("400"));
    Click(d, 1);
  });
  EXPECT_EQ(CommandDialogs().ArrayPolar(W(), p), 1);
  EXPECT_EQ(fillShown.left(3), QStringLiteral("360"));
  EXPECT_FALSE(itemsEnabled);
  EXPECT_EQ(p.method, 2);
  EXPECT_NEAR(p.itemAngle, kTurn, 1e-12);  // cut to the fill
}

// The second half reuses the parameters of the first: the 5 columns stored by the pick must
// survive a 9 that is typed and then cancelled.
TEST_F(ArrayDialogsTest, APickButtonStoresTheFieldsAndEndsWithItsCode) {
  GxArrayParams p;
  p.columns = 2;
  WhenModal([](QWidget* d) {
    Type(d, 103, QStringLiteral("5"));
    Type(d, 108, QStringLiteral("2.25"));
    Click(d, 111);
  });
  EXPECT_EQ(CommandDialogs().ArrayRect(W(), p), 101);
  EXPECT_EQ(p.columns, 5);
  EXPECT_DOUBLE_EQ(p.columnDistance, 2.25);

  WhenModal([](QWidget* d) {
    Type(d, 103, QStringLiteral("9"));
    Click(d, 2);
  });
  EXPECT_EQ(CommandDialogs().ArrayRect(W(), p), 2);
  EXPECT_EQ(p.columns, 5);
}

// Each copy order's picture beside its radio button shows that order's path: probe
// points on the path segments that tell the four orders apart.
TEST_F(ArrayDialogsTest, EachCopyOrderShowsItsOwnPictureBesideItsButton) {
  GxArrayParams p;
  p.order = 0;
  QImage pictures[4];
  bool besideItsButton[4] = {};
  WhenModal([&](QWidget* d) {
    for (int i = 0; i < 4; ++i) {
      auto* picture = Child<QLabel>(d, 122 + 2 * i);
      auto* radio = Child<QRadioButton>(d, 121 + 2 * i);
      // A missing child leaves its picture empty, and the size check below then reports it.
      if (!picture || !radio) continue;
      pictures[i] = picture->pixmap().toImage();
      besideItsButton[i] = picture->parentWidget() == radio->parentWidget() && picture->isVisible() &&
                           std::abs(picture->geometry().center().y() - radio->geometry().center().y()) < 40 &&
                           picture->x() > radio->x();
    }
    // Button 125 is 121 + 2 * 2, so order 2 is expected after OK.
    Click(d, 125);
    Click(d, 1);
  });
  EXPECT_EQ(CommandDialogs().ArrayRect(W(), p), 1);
  EXPECT_EQ(p.order, 2);
  // Accepts the path's dark blue. The grey cells and the red start dot fail on their red part, and
  // the white ground does too.
  const auto onPath = [](const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 120 && c.red() < 100 && c.green() < 100;
  };
  // The points lie in the gaps between cells, where only the path can colour them. The five
  // answers differ for each order; orders 2 and 3 are told apart by the last point alone.
  const struct {
    int x, y;
    bool shown[4];
  } probes[] = {{28, 62, {true, true, false, false}},  // along the bottom row
                {65, 50, {true, false, true, true}},   // up the right column
                {16, 25, {true, false, true, true}},   // up the left column, upper half
                {40, 50, {false, false, true, true}},  // up the middle column
                {28, 13, {true, true, true, false}}};  // along the top row
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Stops the test at a wrong size, because the probes below would read outside an empty image.
    ASSERT_EQ(pictures[i].size(), QSize(81, 75));
    EXPECT_TRUE(besideItsButton[i]);
    for (const auto& probe : probes)
      EXPECT_EQ(onPath(pictures[i], probe.x, probe.y), probe.shown[i]) << probe.x << "," << probe.y;
    for (int j = 0; j < i; ++j) EXPECT_NE(pictures[i], pictures[j]);
  }
}

}  // namespace
}  // namespace gx::dlg
