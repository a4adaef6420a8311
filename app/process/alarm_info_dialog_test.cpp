/*
 * Drives the two dialogs as an operator would: each is really shown, its buttons and labels are
 * looked up by their numeric object names, and the text, result and visibility are read back. Each
 * test calls AlarmApp() before building a dialog, because a QWidget needs a live QApplication.
 */
#include "app/process/alarm_info_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/process/progress_dialog.h"

namespace {

// QApplication keeps references to argc and argv, so both are static and outlive it. An instance
// that already exists is reused, since a process may hold just one.
QApplication& AlarmApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

TEST(AlarmInfoDlg, ALongHeadlineWrapsInsideItsBoxInRedAndTheDetailKeepsItsLines) {
  AlarmApp();
  CAlarmInfoDlg dialog;
  const std::string headline =
      "平台1 X轴运动到块位置时触发正限位，请检查工件位置与加工范围后重新回零再继续加工 &Alarm <b>";
  dialog.SetAlarmText(headline, "line 1\nline 2");
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QLabel* head = dialog.Headline();
  EXPECT_EQ(head->text().toStdString(), headline) << "shown as it stands, no markup or mnemonic";
  EXPECT_EQ(head->textFormat(), Qt::PlainText);
  EXPECT_TRUE(head->wordWrap());
  const int lineHeight = head->fontMetrics().height();
  // At no more than 420 pixels the headline cannot fit on one line, so the height for that width
  // must reach two line heights.
  EXPECT_LE(head->width(), 420);
  EXPECT_GE(head->heightForWidth(head->width()), 2 * lineHeight) << "wrapped onto more lines";
  EXPECT_EQ(head->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(dialog.Detail()->text(), "line 1\nline 2");
  EXPECT_EQ(dialog.windowTitle().isEmpty(), false);
  dialog.findChild<QAbstractButton*>("1")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog441, CancelClearsTheStateAndKeepsTheWindowOpen) {
  AlarmApp();
  CProgressDialog dialog;
  dialog.show();
  // A position past the end is shown as "100%", not "140%".
  dialog.SetPosition(140);
  EXPECT_EQ(dialog.findChild<QLabel*>("1151")->text(), "100%");
  EXPECT_EQ(dialog.State(), 1);
  dialog.findChild<QAbstractButton*>("2")->click();
  EXPECT_EQ(dialog.State(), 0);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible()) << "Escape is Cancel: the window stays";
}

}  // namespace
