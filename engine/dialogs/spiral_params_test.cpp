// The spiral parameters: the field rules without a window, then the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "engine/api/window/window_test_support.h"
#include "engine/commands/command_classes.h"
#include "engine/commands/spiral_command.h"
#include "engine/database/block.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/entities/spiral.h"
#include "engine/view/popup_menu.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/spiral_params.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Trailing zeros are dropped but one decimal stays: 12.5 gives "12.5" and 3 gives "3.0".
TEST(SpiralRules, FieldsShowTrimmedNumbers) {
  SpiralParamsModel m(SpiralParams{12.5, true, 3.0, false, true});
  EXPECT_EQ(m.RadiusText(), u"12.5");
  EXPECT_EQ(m.TurnsText(), u"3.0");
}

// Each case starts from radius 2 and 5 turns, so a 2.0 or 5.0 in the result columns can mean that
// the old value was kept. The two fields are judged apart: "7" with "100.5" takes the radius and
// keeps the turns.
TEST(SpiralRules, OkKeepsTheOldRadiusAndTurnsWhenOutOfRange) {
  struct Case {
    const char16_t* radius;
    const char16_t* turns;
    double radiusAfter, turnsAfter;
  } cases[] = {
      {u"-1", u"4", 2.0, 4.0},      {u"0", u"0", 2.0, 0.0},       {u"abc", u"abc", 2.0, 0.0},
      {u"7.25", u"100", 7.25, 100.0}, {u"7", u"100.5", 7.0, 5.0}, {u"1", u"-0.5", 1.0, 5.0},
      // At most 12 characters are read.
      {u"1234567890123", u"5", 123456789012.0, 5.0},
  };
  for (const Case& c : cases) {
    SpiralParamsModel m(SpiralParams{2.0, true, 5.0, false, true});
    m.Confirm(c.radius, c.turns, false, true, false);
    // The failure text holds just the first character of the radius.
    EXPECT_DOUBLE_EQ(m.Values().radius, c.radiusAfter) << std::string(c.radius, c.radius + 1);
    EXPECT_DOUBLE_EQ(m.Values().turns, c.turnsAfter);
    // The flags are stored whatever the numbers did.
    EXPECT_FALSE(m.Values().radiusOnScreen);
    EXPECT_TRUE(m.Values().clockwise);
    EXPECT_FALSE(m.Values().outerCircle);
  }
}

class SpiralDialogTest : public gx::test::WindowApiTest {};

TEST_F(SpiralDialogTest, OkStoresIntoTheDrawingAtThePointGiven) {
  drawing->spiralRadius = 12.5;
  drawing->spiralTurns = 3.0;
  drawing->spiralClockwise = 0;
  QString radius, turns, title;
  QPoint corner;
  // The texts and the position are copied out here because the dialog is gone once the call below
  // returns.
  WhenModal([&](QWidget* d) {
    radius = Child<QLineEdit>(d, 102)->text();
    turns = Child<QLineEdit>(d, 105)->text();
    title = d->windowTitle();
    corner = d->pos();
    // A radius of -1 is refused, so 12.5 must survive OK, while 100 turns are the highest number
    // accepted. Box 108 starts off and one click turns it on.
    Type(d, 102, QStringLiteral("-1"));
    Type(d, 105, QStringLiteral("100"));
    Click(d, 108);
    Click(d, 1);
  });
  EXPECT_TRUE(DlgSpiralParams(host.get(), 70, 80, *drawing));
  EXPECT_EQ(radius, QStringLiteral("12.5"));
  EXPECT_EQ(turns, QStringLiteral("3.0"));
  EXPECT_EQ(title, Text(u"DG_SPIRALPRM"));
  EXPECT_EQ(corner, QPoint(70, 80));
  EXPECT_DOUBLE_EQ(drawing->spiralRadius, 12.5);
  EXPECT_DOUBLE_EQ(drawing->spiralTurns, 100.0);
  EXPECT_EQ(drawing->spiralClockwise, 1);
}

TEST_F(SpiralDialogTest, CancelAndTheCloseBoxChangeNothing) {
  const SpiralParams before = SpiralParams::Of(*drawing);
  // The first pass ends with the Cancel button, the second by closing the window. The clicks flip
  // three flags from whatever they were, so a stored flag would show up in the comparison.
  for (int how = 0; how < 2; ++how) {
    WhenModal([how](QWidget* d) {
      Click(d, 103);
      Click(d, 108);
      Click(d, 109);
      Type(d, 102, QStringLiteral("9"));
      if (how == 0)
        Click(d, 2);
      else
        d->close();
    });
    EXPECT_FALSE(DlgSpiralParams(host.get(), 0, 0, *drawing));
    const SpiralParams after = SpiralParams::Of(*drawing);
    EXPECT_DOUBLE_EQ(after.radius, before.radius);
    EXPECT_EQ(after.radiusOnScreen, before.radiusOnScreen);
    EXPECT_EQ(after.clockwise, before.clockwise);
    EXPECT_EQ(after.outerCircle, before.outerCircle);
  }
}

// SPIRAL's "Parameters..." opens this dialog; the next spiral takes its values.
class SpiralCommandDialogTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    RegisterStandardCommands();  // the window takes its commands when it is made
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    // The scripted menu takes the place of a real context menu and gives the answers queued in it.
    SetCommandMenuService(&menu);
    ShowModelAtUnitScale();
  }
  // Undoes SetUp in reverse: the menu service is detached while the member it points to still
  // exists, and the command classes go only after the window that uses them.
  void TearDown() override {
    SetCommandMenuService(nullptr);
    WindowApiTest::TearDown();
    ClearCommandClasses();
  }
  GxScriptedCommandMenu menu;
};

TEST_F(SpiralCommandDialogTest, TheMenusParametersOpenTheDialogAndTheNextSpiralTakesThem) {
  // Box 103 is left alone in the dialog, so picking the radius on screen stays off and the typed
  // radius counts.
  drawing->spiralRadiusOnScreen = 0;
  drawing->spiralRadius = 2;
  QString opened;
  WhenModal([&](QWidget* d) {
    opened = d->windowTitle();
    Type(d, 102, QStringLiteral("6"));
    Type(d, 105, QStringLiteral("7"));
    Click(d, 1);
  });
  // The command starts and stays running without opening the dialog; the callback armed above
  // waits until the right click further down.
  W().ExecCommand(232, 0);
  ASSERT_NE(W().RunningCommand(), nullptr);
  // The answer has to be queued before the right click, which asks the menu at once.
  menu.answers.push_back(CCmd_SPIRAL::kMenuParams);
  static_cast<CCmd_SPIRAL*>(W().RunningCommand())->OnRButtonDown({0, 0}, {0, 0}, false, false);
  EXPECT_EQ(opened, Text(u"DG_SPIRALPRM"));
  EXPECT_DOUBLE_EQ(drawing->spiralTurns, 7);
  // Fetched again through the running command, since the dialog must have left that command and
  // its unfinished spiral in place.
  auto* spiral = static_cast<CCmd_SPIRAL*>(W().RunningCommand())->Spiral();
  ASSERT_NE(spiral, nullptr);
  EXPECT_DOUBLE_EQ(spiral->radius, 6) << "the waiting spiral takes the new values";
  EXPECT_DOUBLE_EQ(spiral->turns, 7);
  // Ends the command that is still waiting, before the window is torn down.
  W().CancelCommand(1);
}

}  // namespace
}  // namespace gx::dlg
