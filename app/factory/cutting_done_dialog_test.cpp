/*
 * Drives the finished-job notice with real mouse events and checks the two ways OK can act. Both
 * tests show the dialog first, because isVisible is false for every child of a hidden window.
 */
#include "app/factory/cutting_done_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/factory/widget_test_support.h"
#include "app/res/resource.h"

namespace {

using factory::test::Control;

// One OK ends the editing and a second one closes: 0:01:00 is changed to 0:00:58, the label shows
// it, and only then is the dialog accepted.
TEST(CuttingDoneDialogTest, EditedTimeIsShownBeforeTheNoticeCloses) {
  factory::test::TestApp();
  CCuttingDoneTipsDialog dialog("D:\\jobs\\panel.cvn", "0:01:00", 3, true);
  dialog.show();
  // The folder is cut off: D:\jobs\panel.cvn is shown as panel.cvn.
  EXPECT_EQ(Control<QPlainTextEdit>(dialog, IDC_TIPS_FILE)->toPlainText(), QStringLiteral("panel.cvn"));
  auto* time = Control<QLabel>(dialog, IDC_TIPS_TIME);
  auto* editor = Control<QLineEdit>(dialog, IDC_TIPS_TIME_EDIT);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));

  QTest::mouseDClick(time, Qt::LeftButton);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_FALSE(time->isVisible());
  editor->setText(QStringLiteral("0:00:58"));
  auto* ok = Control<QPushButton>(dialog, IDOK);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(time->isVisible());
  EXPECT_EQ(time->text(), QStringLiteral("0:00:58"));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Without a double-click there is no edit to show, so the first OK is enough.
TEST(CuttingDoneDialogTest, UneditedNoticeClosesAtOnce) {
  factory::test::TestApp();
  CCuttingDoneTipsDialog dialog("panel.cvn", " 125 s", 1, false);
  dialog.show();
  QTest::mouseClick(Control<QPushButton>(dialog, IDOK), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
