/*
 * Collects a user level, a password and an optional new password, and lets the login rules decide
 * whether the dialog is accepted, rejected or stays open. The level box and the modify box tell
 * the rules of each change at once; the typed texts go to them only on confirmation. The
 * login-at-start box bypasses the rules and writes straight to the global parameters.
 */
#include "app/factory/login_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/factory/operator_prompt.h"
#include "app/factory/viewer_widgets.h"
#include "app/params/global_para.h"
#include "app/res/resource.h"

namespace {

QLineEdit* PasswordEdit(int id, QWidget* parent) {
  auto* edit = Named(new QLineEdit(parent), id);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// Typed passwords leave the dialog's fields as soon as they have been checked.
void Wipe(QLineEdit* edit) { edit->clear(); }

}  // namespace

// A null globalPara leaves the login-at-start box unticked and its clicks without effect. A given
// prompt is kept by reference and must outlive the dialog.
CCutRecPswDlg::CCutRecPswDlg(int initialLevel, int language, CGlobalPara* globalPara, QWidget* parent,
                             IOperatorPrompt* prompt, const std::filesystem::path& dir)
    : QDialog(parent),
      rules_(initialLevel, language, dir),
      globalPara_(globalPara),
      prompt_(prompt ? *prompt : DefaultPrompt()) {
  setObjectName(QString::number(IDD_LOGIN));
  setWindowTitle(LangText(language, "登录", "登入", "Register"));

  user_ = new QComboBox(this);
  user_->setObjectName(QString::number(IDC_LOGIN_USER));
  for (const std::string& name : rules_.LevelNames()) user_->addItem(QString::fromStdString(name));
  // The entry comes from the rules, so box and rules agree before the change handler is connected.
  user_->setCurrentIndex(rules_.Entry());
  password_ = PasswordEdit(IDC_LOGIN_PASSWORD, this);
  newPassword_ = PasswordEdit(IDC_LOGIN_NEW_PASSWORD, this);
  confirmation_ = PasswordEdit(IDC_LOGIN_CONFIRM, this);
  newPassword_->setEnabled(false);
  confirmation_->setEnabled(false);
  modify_ = new QCheckBox(LangText(language, "修改密码", "修改密碼", "Modify"), this);
  modify_->setObjectName(QString::number(IDC_LOGIN_MODIFY));
  loginFront_ = new QCheckBox(LangText(language, "开软件前登录", "開軟體前登入", "Login before on"), this);
  loginFront_->setObjectName(QString::number(IDC_LOGIN_AT_START));
  loginFront_->setChecked(globalPara_ && globalPara_->Info.LoginFront.Get() != 0);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(LangText(language, "登录", "登入", "OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QString::number(IDOK));
  ok_->setDefault(true);
  ok_->setEnabled(false);
  QPushButton* cancel = buttons->addButton(LangText(language, "取消", "取消", "Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QString::number(IDCANCEL));

  auto* form = new QFormLayout;
  form->addRow(LangText(language, "用户名：", "使用者名稱：", "User:"), user_);
  form->addRow(LangText(language, "密码：", "密碼：", "Password:"), password_);
  form->addRow(LangText(language, "新密码：", "新密碼：", "New password:"), newPassword_);
  form->addRow(LangText(language, "确认新密码：", "確認新密碼：", "Identify:"), confirmation_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(modify_);
  layout->addWidget(loginFront_);
  layout->addWidget(buttons);

  connect(user_, &QComboBox::currentIndexChanged, this, [this](int index) { rules_.SelectEntry(index); });
  connect(modify_, &QCheckBox::toggled, this, &CCutRecPswDlg::OnModifyToggled);
  connect(loginFront_, &QCheckBox::clicked, this, &CCutRecPswDlg::OnLoginFrontToggled);
  // textEdited answers to the operator's input only, not to clear or setText, so wiping a field
  // does not enable the button. Once enabled it stays so, even if the field is emptied by hand.
  connect(password_, &QLineEdit::textEdited, this, [this] { ok_->setEnabled(true); });
  connect(newPassword_, &QLineEdit::textEdited, this, [this] { ok_->setEnabled(true); });
  connect(ok_, &QPushButton::clicked, this, &CCutRecPswDlg::OnConfirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  password_->setFocus();
}

void CCutRecPswDlg::OnModifyToggled(bool on) {
  rules_.SetModify(on);
  newPassword_->setEnabled(on);
  confirmation_->setEnabled(on);
}

// Saved on the click itself, so the choice is kept even when the login is cancelled afterwards.
void CCutRecPswDlg::OnLoginFrontToggled(bool on) {
  if (!globalPara_) return;
  globalPara_->Info.LoginFront = on ? 1 : 0;
  globalPara_->Save();
}

// The rules get the typed texts before a field is wiped. Then the message is shown, and the dialog
// ends last, so the operator reads the message while the dialog is still open.
void CCutRecPswDlg::OnConfirm() {
  const CLoginRules::TOutcome outcome =
      rules_.Confirm(user_->currentText().toStdString(), password_->text().toStdString(),
                     newPassword_->text().toStdString(), confirmation_->text().toStdString());
  // In modify mode all three fields are emptied after each attempt, whether the change worked or
  // not, and before a message box opens.
  if (rules_.Modify()) {
    Wipe(password_);
    Wipe(newPassword_);
    Wipe(confirmation_);
  }
  if (!outcome.text.empty()) {
    // An icon other than Error or Information is shown as Warning.
    const IOperatorPrompt::EIcon icon = outcome.icon == CLoginRules::EIcon::Error ? IOperatorPrompt::EIcon::Error
                                        : outcome.icon == CLoginRules::EIcon::Information
                                            ? IOperatorPrompt::EIcon::Information
                                            : IOperatorPrompt::EIcon::Warning;
    prompt_.Message(this, outcome.text, icon);
  }
  // With an end other than Accept or Cancel the dialog stays open for another try.
  if (outcome.end == CLoginRules::EEnd::Accept) {
    Wipe(password_);
    accept();
  } else if (outcome.end == CLoginRules::EEnd::Cancel) {
    Wipe(password_);
    reject();
  }
}
