// The array dialogs: the rules of their fields as tables, then the dialogs opened
// through the copy command's dialog slot and driven as a user would.
#include <gtest/gtest.h>

#include <QComboBox>

#include "engine/api/window/window_test_support.h"
#include "engine/commands/command_dialogs.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/array_dialogs.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;
constexpr double kTurn = 6.283185307179586;
constexpr double kDeg = kTurn / 360;

void Degrees(GxDrawing& d) {
  d.angleUnit = 0;
  d.anglePrec = 0;
  d.baseAngle = 0;
  d.clockwise = 0;
}

TEST(ArrayRectFields, ZeroColumnsKeepTheOldAndDistancesShowFiveDecimalsTrimmed) {
  GxDrawing d;
  d.InitNew();
  Degrees(d);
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
  ReadArrayRectFields(p, &d, u"7", u"x", u"a", u"2", u"0");
  EXPECT_EQ(p.columns, 7);
  EXPECT_EQ(p.rows, 2);
  EXPECT_EQ(p.columnDistance, 0);
}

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
  for (const auto& c : cases) {
    GxArrayParams p;
    p.items = 4;
    p.fillAngle = 180 * kDeg;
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
  WhenModal([&](QWidget* d) {
    fillShown = Child<QLineEdit>(d, 126)->text();
    Child<QComboBox>(d, 122)->setCurrentIndex(2);
    itemsEnabled = Child(d, 124)->isEnabled();
    Type(d, 129, QStringLiteral("400"));
    Click(d, 1);
  });
  EXPECT_EQ(CommandDialogs().ArrayPolar(W(), p), 1);
  EXPECT_EQ(fillShown.left(3), QStringLiteral("360"));
  EXPECT_FALSE(itemsEnabled);
  EXPECT_EQ(p.method, 2);
  EXPECT_NEAR(p.itemAngle, kTurn, 1e-12);  // cut to the fill
}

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

}  // namespace
}  // namespace gx::dlg
