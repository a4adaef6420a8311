/*
 * Drives the login dialog as an operator would, with simulated keys and clicks, against a
 * temporary database and a scripted prompt that records messages instead of opening boxes. The
 * cases cover a login, rejection after repeated wrong passwords, a password change and the saving
 * of the login-at-start option.
 */
#include "app/factory/login_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/factory/core/factory_test_util.h"
#include "app/factory/widget_test_support.h"
#include "app/params/global_para.h"
#include "app/res/resource.h"

namespace {

using factory::test::Control;
using factory::test::MakeDeliveredDatabase;
using factory::test::ScriptedPrompt;
using factory::test::TempDir;
using Icon = IOperatorPrompt::EIcon;

class LoginDialogTest : public ::testing::Test {
 protected:
  // The failure count belongs to the CLoginRules class and not to one dialog. Without the reset,
  // wrong tries of one test would count in the next.
  void SetUp() override {
    factory::test::TestApp();
    CLoginRules::ResetFailureCount();
    MakeDeliveredDatabase(dir.Path());
  }
  // Types a password and presses the default button.
  void TryPassword(CCutRecPswDlg& dialog, const char* password) {
    auto* edit = Control<QLineEdit>(dialog, IDC_LOGIN_PASSWORD);
    // Cleared first so that a second try does not append to the text of the first. The typing must
    // then go through key events, because setText would leave the default button disabled.
    edit->clear();
    QTest::keyClicks(edit, password);
    QTest::mouseClick(Control<QPushButton>(dialog, IDOK), Qt::LeftButton);
  }

  TempDir dir;
  ScriptedPrompt prompt;
};

TEST_F(LoginDialogTest, AdministratorLogsIn) {
  // Opens at level 3, the operator, in simplified Chinese. Choosing index 0 below must come back
  // as level 1, since entries count from 0 and levels from 1.
  CCutRecPswDlg dialog(3, 1, nullptr, nullptr, &prompt, dir.Path());
  dialog.show();
  auto* user = Control<QComboBox>(dialog, IDC_LOGIN_USER);
  ASSERT_EQ(user->count(), 3);
  EXPECT_EQ(user->currentText(), QStringLiteral("操作员"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_LOGIN_PASSWORD)->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Control<QPushButton>(dialog, IDOK)->isEnabled());  // until something is typed
  user->setCurrentIndex(0);
  TryPassword(dialog, "1234");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.Level(), 1);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(Control<QLineEdit>(dialog, IDC_LOGIN_PASSWORD)->text().isEmpty());  // not kept
}

TEST_F(LoginDialogTest, ThreeWrongTriesCloseTheDialog) {
  CCutRecPswDlg dialog(1, 3, nullptr, nullptr, &prompt, dir.Path());
  dialog.show();
  TryPassword(dialog, "12345");
  TryPassword(dialog, "abcd");
  EXPECT_TRUE(dialog.isVisible());
  // The third wrong try still shows its warning and then rejects the dialog, hence three messages
  // for three tries.
  TryPassword(dialog, "0000");
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ASSERT_EQ(prompt.messages.size(), 3u);
  for (const auto& message : prompt.messages) {
    EXPECT_EQ(message.first, "Wrong password");
    EXPECT_EQ(message.second, Icon::Warning);
  }
}

TEST_F(LoginDialogTest, ModifyEnablesTheNewPasswordFieldsAndChangesIt) {
  CCutRecPswDlg dialog(2, 3, nullptr, nullptr, &prompt, dir.Path());
  dialog.show();
  auto* fresh = Control<QLineEdit>(dialog, IDC_LOGIN_NEW_PASSWORD);
  auto* confirm = Control<QLineEdit>(dialog, IDC_LOGIN_CONFIRM);
  EXPECT_FALSE(fresh->isEnabled());
  factory::test::ClickIndicator(Control<QCheckBox>(dialog, IDC_LOGIN_MODIFY));
  EXPECT_TRUE(fresh->isEnabled());
  EXPECT_TRUE(confirm->isEnabled());
  // The new password is typed before the old one, because TryPassword presses the button as soon
  // as it has typed.
  QTest::keyClicks(fresh, "s3cret");
  QTest::keyClicks(confirm, "s3cret");
  TryPassword(dialog, "1234");
  EXPECT_TRUE(dialog.isVisible());  // the dialog stays open
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0], std::make_pair(std::string("OK"), Icon::Information));
  // Row 2 is the level the dialog was opened with.
  EXPECT_EQ(factory::test::Rows(dir.Path(), "select PassWord from usr where usrid=2")[0][0],
            "33E1B232A4E6FA0028A6670753749A17");  // MD5("s3cret")
}

TEST_F(LoginDialogTest, LoginAtStartIsSavedAtOnce) {
  CGlobalPara global(dir.Path());
  global.SetDefaults();
  // Set explicitly so that the box starts unticked whatever the defaults say.
  global.Info.LoginFront = 0;
  CCutRecPswDlg dialog(3, 1, &global, nullptr, &prompt, dir.Path());
  auto* box = Control<QCheckBox>(dialog, IDC_LOGIN_AT_START);
  EXPECT_FALSE(box->isChecked());
  dialog.show();
  factory::test::ClickIndicator(box);
  EXPECT_EQ(global.Info.LoginFront.Get(), 1);
  // A second object loads the value from disk, which shows that the click saved it without the
  // login being confirmed.
  CGlobalPara reread(dir.Path());
  reread.Load();
  EXPECT_EQ(reread.Info.LoginFront.Get(), 1);
}

}  // namespace
