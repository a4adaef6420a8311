// The text object dialogs: their fields on real text entities, then the dialogs
// driven as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

#include "engine/api/window/window_test_support.h"
#include "engine/commands/command_classes.h"
#include "engine/commands/text_command.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/text_dialogs.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"
#include "engine/text/text_win.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// WTEXT asks through the TrueType text dialog once the engine dialogs are installed;
// Cancel there adds nothing.
class WinTextCommandDialogTest : public gx::test::WindowApiTest {
 protected:
  // The entity classes and the dialog hooks are put in place after the base fixture has run, and
  // the model is shown at unit scale before a test starts a command.
  void SetUp() override {
    RegisterStandardCommands();  // the window takes its commands when it is made
    WindowApiTest::SetUp();
    gx::text::RegisterTextEntities();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    // The switches are kept for the process's life; each test starts as the engine does.
    TextOnScreenSwitches() = {};
  }
  // Undoes SetUp from the inside out: the base fixture goes first, and the command classes
  // registered ahead of it are cleared last, so they do not carry over into the next test.
  void TearDown() override {
    WindowApiTest::TearDown();
    ClearCommandClasses();
  }
};

// Runs command 213 and lets the handler press button 2, Cancel. The check is twofold: the object
// name tells which dialog opened, and the unchanged entity count tells that cancelling left the
// model alone.
TEST_F(WinTextCommandDialogTest, TheCommandOpensTheTrueTypeTextDialog) {
  GxDbTextStyle* s = drawing->TextStyles().Add(u"Arial", u"arial.ttf", true);
  ASSERT_NE(s, nullptr);
  drawing->TextStyles().SetCurrent(s);
  QString opened;
  // The handler has to be armed before the command starts, because the dialog is modal and nothing
  // else in the test would close it.
  WhenModal([&opened](QWidget* d) {
    opened = d->objectName();
    Click(d, 2);
  });
  const int before = model->CountEntities();
  // The wait that follows covers a dialog that opens once events are processed. It ends as soon as
  // the handler has filled `opened`; after 2000 ms the name is still empty and the comparison
  // below fails with its message.
  W().ExecCommand(213, 0);
  (void)QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 2000);
  EXPECT_EQ(opened.toStdString(), "1952") << "the command did not open the TrueType text dialog";
  EXPECT_EQ(model->CountEntities(), before);
  // Ends the command in case it is still running after the dialog was cancelled.
  W().CancelCommand(1);
}

// TEXT asks through the stroke-font text dialog; the on-screen switches the user
// clears there are the ones the command follows, and come back at the next run.
TEST_F(WinTextCommandDialogTest, TextCommandTakesTheDialogsValuesAndItsOnScreenChoices) {
  QString opened;
  bool pointShown = false;
  WhenModal([&](QWidget* d) {
    opened = d->objectName();
    pointShown = Child<QCheckBox>(d, 122)->isChecked();
    Type(d, 102, QStringLiteral("Hello"));
    Type(d, 112, QStringLiteral("40"));
    Type(d, 113, QStringLiteral("30"));
    // With insertion point, height and rotation all switched off there is no value left to ask for
    // in the view, so the command can finish from the dialog alone with the point 40, 30 typed
    // above.
    for (int id : {122, 123, 124}) Child<QCheckBox>(d, id)->setChecked(false);
    Click(d, 1);
  });
  const int before = model->CountEntities();
  W().ExecCommand(212, 0);
  (void)QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 2000);
  EXPECT_EQ(opened.toStdString(), "1951") << "the command did not open the text dialog";
  EXPECT_TRUE(pointShown) << "all on-screen choices are on when the engine starts";
  EXPECT_EQ(W().RunningCommand(), nullptr) << "nothing left to pick: the text is added at once";
  // An assertion rather than an expectation, since the lines below read the last entity as the
  // text just added.
  ASSERT_EQ(model->CountEntities(), before + 1);
  auto* added = dynamic_cast<GxDbText*>(model->LastEntity());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Text(), u"Hello");
  EXPECT_DOUBLE_EQ(added->line.insertion.x, 40);
  EXPECT_DOUBLE_EQ(added->line.insertion.y, 30);
  // The next run shows the switches as they were left.
  opened.clear();
  // `pointShown` is still true from the first run, so the false expected below can come from this
  // second handler and from nothing else.
  WhenModal([&](QWidget* d) {
    opened = d->objectName();
    pointShown = Child<QCheckBox>(d, 122)->isChecked();
    Click(d, 2);
  });
  W().ExecCommand(212, 0);
  (void)QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 2000);
  EXPECT_FALSE(pointShown);
  EXPECT_EQ(model->CountEntities(), before + 1) << "Cancel adds nothing";
}

// Gives each test one stroke-font text and one TrueType text, both holding "old", the value a
// refused or cancelled edit must leave behind. The on-screen switches outlive a dialog, so both
// sets are reset here; otherwise a test would see what an earlier one cleared.
class TextDialogsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    gx::text::RegisterTextEntities();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    TextDialogOnScreen() = {};
    TextWinDialogOnScreen() = {};
    style = static_cast<GxDbTextStyle*>(drawing->TextStyles().First());
    text = static_cast<GxDbText*>(model->NewEntity(kTypeText));
    text->SetTextStyle(style);
    text->SetText(u"old");
    win = BlockNewTextWin(model);
    win->SetText(u"old");
  }
  GxDbTextStyle* style = nullptr;
  GxDbText* text = nullptr;
  GxDbTextWin* win = nullptr;
};

// Rotation is typed in the drawing's angle unit but stored in radians. In degrees, minutes and
// seconds "30_15_20" means 30 + 15/60 + 20/3600 = 30.25556 degrees, stored as about 0.52806; a
// plain "30" is accepted as whole degrees.
TEST_F(TextDialogsTest, RotationInDegreesMinutesSecondsAndLettersReadAsTheBaseAngle) {
  drawing->angleUnit = kAngleDms;
  TextFields f = TextFieldsOf(*drawing, *text);
  const struct {
    const char16_t* typed;
    double degrees;
  } cases[] = {{u"30_15_20", 30 + 15 / 60.0 + 20 / 3600.0}, {u"30", 30.0}};
  for (const auto& c : cases) {
    // The other fields stay as TextFieldsOf filled them, including the text "old", so the apply
    // cannot be refused for an empty text.
    f.rotation = c.typed;
    ASSERT_TRUE(ApplyTextFields(*drawing, *text, f));
    EXPECT_NEAR(text->line.rotation, c.degrees * M_PI / 180.0, 1e-9) << reinterpret_cast<const char*>(c.typed);
  }
  drawing->angleUnit = kAngleDegrees;
  drawing->baseAngle = 0.5;
  // Letters do not make the apply fail; the rotation ends at the drawing's base angle, here 0.5
  // radians.
  f.rotation = u"abc";
  ASSERT_TRUE(ApplyTextFields(*drawing, *text, f));
  EXPECT_NEAR(text->line.rotation, 0.5, 1e-9);
}

// The two overloads differ on purpose in what they call empty: three spaces are refused for
// GxDbText but stored untrimmed for GxDbTextWin, which refuses the empty string alone.
TEST_F(TextDialogsTest, SpacesAreRefusedForTextAndTakenForWindowsTextAndARefusalKeepsTheOldText) {
  TextFields f = TextFieldsOf(*drawing, *text);
  for (const char16_t* bad : {u"", u"   "}) {
    f.text = bad;
    EXPECT_FALSE(ApplyTextFields(*drawing, *text, f));
    EXPECT_EQ(text->Text(), u"old");
  }
  TextFields w = TextFieldsOf(*drawing, *win);
  w.text = u"";
  EXPECT_FALSE(ApplyTextFields(*drawing, *win, w));
  EXPECT_EQ(win->Text(), u"old");
  w.text = u"   ";
  EXPECT_TRUE(ApplyTextFields(*drawing, *win, w));
  EXPECT_EQ(win->Text(), u"   ");
}

TEST_F(TextDialogsTest, WindowsTextWidthFactorOutsideItsRangeKeepsTheOld) {
  win->widthFactor = 0.8;
  TextFields w = TextFieldsOf(*drawing, *win);
  w.text = u"T";
  w.width = u"25";
  ASSERT_TRUE(ApplyTextFields(*drawing, *win, w));
  EXPECT_EQ(win->widthFactor, 0.8);
  w.width = u"0";
  ASSERT_TRUE(ApplyTextFields(*drawing, *win, w));
  EXPECT_EQ(win->widthFactor, 0.0);  // the style's
  EXPECT_EQ(win->GetWidthFactor(), style->widthFactor);
}

TEST_F(TextDialogsTest, StyleHeightIsShownAndStoredAndFitAndAlignedSetTheFields) {
  text->SetHeight(0.0);
  style->height = 3.5;
  // Each flag starts as the opposite of what is expected, so the test fails if the handler never
  // runs.
  bool widthAfterFit = true, widthAfterLeft = false, heightAfterAligned = true, heightBoxAfterAligned = true;
  QString shownHeight;
  WhenModal([&](QWidget* d) {
    shownHeight = Child<QLineEdit>(d, 104)->text();
    auto* align = Child<QComboBox>(d, 119);
    EXPECT_EQ(align->count(), kTextAlignEntries);
    // Setting the index from code does not raise `activated`, which Qt keeps for a user's choice.
    // The dialog's reaction therefore has to be triggered by the explicit emit.
    align->setCurrentIndex(10);
    emit align->activated(10);  // Fit
    widthAfterFit = Child<QLineEdit>(d, 106)->isEnabled();
    align->setCurrentIndex(0);
    emit align->activated(0);
    widthAfterLeft = Child<QLineEdit>(d, 106)->isEnabled();
    align->setCurrentIndex(9);
    emit align->activated(9);  // Aligned
    heightAfterAligned = Child<QLineEdit>(d, 104)->isEnabled();
    heightBoxAfterAligned = Child<QCheckBox>(d, 124)->isChecked();
    // At this point Aligned has already cleared the height box, and the rotation box is untouched.
    // The second opening must show the same mixture, so the test can tell remembered states from
    // defaults.
    Child<QCheckBox>(d, 122)->setChecked(false);  // insertion point typed
    Click(d, 1);
  });
  EXPECT_TRUE(DlgText(W(), *text));
  EXPECT_EQ(shownHeight, QStringLiteral("3.5"));
  EXPECT_FALSE(widthAfterFit);
  EXPECT_TRUE(widthAfterLeft);
  EXPECT_FALSE(heightAfterAligned);
  EXPECT_FALSE(heightBoxAfterAligned);
  EXPECT_EQ(text->line.align, 11);
  EXPECT_EQ(text->GetHeight(true), 3.5);  // stored explicitly now
  // The boxes keep their last state for the next opening.
  bool pointBox = true, rotationBox = false;
  WhenModal([&](QWidget* d) {
    pointBox = Child<QCheckBox>(d, 122)->isChecked();
    rotationBox = Child<QCheckBox>(d, 123)->isChecked();
    Click(d, 2);
  });
  EXPECT_FALSE(DlgText(W(), *text));
  EXPECT_FALSE(pointBox);
  EXPECT_TRUE(rotationBox);
  EXPECT_FALSE(TextDialogOnScreen().insertion);
  EXPECT_TRUE(TextWinDialogOnScreen().insertion);  // the other dialog keeps its own
}

// A style takes effect on the entity when it is picked, whereas the text waits for a successful
// OK. After a refused OK and a Cancel the entity therefore has the new style and still reads
// "old".
TEST_F(TextDialogsTest, EmptyTextIsReportedAndTheDialogStaysOpenAndCancelKeepsAChosenStyle) {
  GxDbTextStyle* other = drawing->TextStyles().Add(u"Other", u"simplex", false);
  bool stillOpen = false;
  WhenModal([&](QWidget* d) {
    auto* styles = Child<QComboBox>(d, 116);
    const int i = styles->findText(QStringLiteral("Other"));
    ASSERT_GE(i, 0);
    styles->setCurrentIndex(i);
    emit styles->activated(i);
    Type(d, 102, QStringLiteral("  "));
    Click(d, 1);
    // Read straight after OK and before Cancel, because it must show that the refusal itself left
    // the dialog open.
    stillOpen = d->isVisible();
    Click(d, 2);
  });
  EXPECT_FALSE(DlgText(W(), *text));
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Text string is empty");
  EXPECT_EQ(boxes.asked[0].caption, u"New Text object");
  EXPECT_EQ(text->Text(), u"old");
  EXPECT_EQ(text->Style(), other);
}

TEST_F(TextDialogsTest, WindowsTextDialogListsNineAlignmentsAndTheStyleButtonOpensTheManager) {
  QString title, managerTitle;
  int entries = 0;
  WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    entries = Child<QComboBox>(d, 119)->count();
    // The inner handler is armed before the style button is clicked, since that click does not
    // return until the manager has closed. The dialog already open is passed along so that the
    // handler waits for the one above it.
    WhenModal(
        [&](QWidget* manager) {
          managerTitle = manager->windowTitle();
          Click(manager, 101);  // a new style, listed after the manager closes
          Click(manager, 901);
        },
        d);
    Click(d, 117);
    EXPECT_GE(Child<QComboBox>(d, 116)->findText(QStringLiteral("Style1")), 0);
    Type(d, 102, QStringLiteral("Hello"));
    Click(d, 1);
  });
  EXPECT_TRUE(DlgTextWin(W(), *win));
  EXPECT_EQ(title, QStringLiteral("New TrueType Text object"));
  // Nine of the eleven alignment entries: the last two, Aligned and Fit, are missing for TrueType
  // text.
  EXPECT_EQ(entries, 9);
  EXPECT_TRUE(managerTitle.startsWith(QStringLiteral("Text Styles")));
  EXPECT_EQ(win->Text(), u"Hello");
}

}  // namespace
}  // namespace gx::dlg
