/*
 * Drives the real dialog with simulated keys and clicks and reads the outcome from the parameter
 * fields and the scripted prompts. The first two tests show the dialog without blocking and act on
 * it directly. The last goes through the modal call, so its input is queued beforehand and runs
 * inside the dialog's own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/params/dpa_para.h"
#include "app/process/start_block_dialog.h"
#include "app/process/process_test_support.h"

namespace {

// Qt allows one application object per process, so an existing one is reused. The arguments are
// static because QApplication keeps referring to them for as long as it lives.
QApplication& StartBlockApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

void Type(QWidget& dialog, int id, const char* text) {
  QLineEdit* edit = dialog.findChild<QLineEdit*>(QString::number(id));
  ASSERT_NE(edit, nullptr);
  // Selecting first makes the typed text replace the number already shown; otherwise "3" would be
  // added to the "1".
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

TEST(StartBlockDialog, ConfirmAndTheCloseBoxBothKeepTheTypedNumbers) {
  StartBlockApp();
  for (const bool viaCloseBox : {false, true}) {
    CDpaPara dpa;
    process_test::ScriptedOperator prompts;
    dpa.Info.Plat1StartBlock = 1;
    dpa.Info.Plat2StartBlock = 1;
    CDpaHaveCcdAxisStartCutDlg dialog(dpa, &prompts);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Type(dialog, 2184, "3");
    Type(dialog, 2185, "2");
    if (viaCloseBox) dialog.close();
    else QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(dpa.Info.Plat1StartBlock.Get(), 3) << (viaCloseBox ? "close box" : "confirm");
    EXPECT_EQ(dpa.Info.Plat2StartBlock.Get(), 2);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST(StartBlockDialog, ConfirmWithTextThatIsNoNumberStaysOpenAndChangesNothing) {
  StartBlockApp();
  CDpaPara dpa;
  process_test::ScriptedOperator prompts;
  dpa.Info.Plat1StartBlock = 1;
  dpa.Info.Plat2StartBlock = 1;
  CDpaHaveCcdAxisStartCutDlg dialog(dpa, &prompts);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  Type(dialog, 2184, "x2");
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dpa.Info.Plat1StartBlock.Get(), 1);
  // One box for the refused confirm, and the dialog is still open for a correction.
  ASSERT_EQ(prompts.Texts().size(), 1u);
}

TEST(StartBlockDialog, TheLineRefusesStartBlocksOutsideTheArray) {
  StartBlockApp();
  struct Case {
    const char *first, *second;
    // With 4 blocks, 4 is the last valid start and 5 the first beyond it. "-1" is a whole number,
    // so the dialog takes it and the range check refuses it.
    bool accepted;
  } cases[] = {{"1", "1", true}, {"4", "2", true}, {"5", "1", false}, {"0", "1", false}, {"2", "-1", false}};
  for (const Case& c : cases) {
    CDpaPara dpa;
    process_test::ScriptedOperator prompts;
    // A leftover that must not show up: the edit is expected to read 1 when the dialog opens.
    dpa.Info.Plat1StartBlock = 7;
    // The operator types into the modal dialog the line opened, then confirms.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        // The dialog is created inside the call under test, so it is found by its object name
        // among the visible top-level windows.
        if (w->objectName() != "591" || !w->isVisible()) continue;
        EXPECT_EQ(w->findChild<QLineEdit*>("2184")->text(), "1") << "both start at 1";
        Type(*w, 2184, c.first);
        Type(*w, 2185, c.second);
        QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
      }
    });
    EXPECT_EQ(CDpaHaveCcdAxisStartCutDlg::AskStartBlocks(dpa, 4, &prompts, nullptr), c.accepted)
        << c.first << ", " << c.second;
    EXPECT_EQ(prompts.Shown("设置阵列起始位置不对，不能加工"), !c.accepted);
  }
}

}  // namespace
