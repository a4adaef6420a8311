#pragma once
// CCutRecPswDlg: the login dialog. The operator picks a user level and types its
// password; with "Modify" ticked the default button changes the password instead.
// The rules live in CLoginRules; this class only shows them.

#include <QDialog>
#include <filesystem>

#include "app/factory/core/login_rules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class CGlobalPara;
class IOperatorPrompt;

class CCutRecPswDlg : public QDialog {
  Q_OBJECT

 public:
  /// initialLevel: 1 administrator, 2 technician, 3 operator. globalPara (may be
  /// null) holds LoginFront, stored and saved when its box is clicked. dir: the
  /// database folder (empty: the program directory).
  CCutRecPswDlg(int initialLevel, int language, CGlobalPara* globalPara, QWidget* parent = nullptr,
                IOperatorPrompt* prompt = nullptr, const std::filesystem::path& dir = {});

  /// The level chosen; valid after the dialog closed with the default button.
  int Level() const { return rules_.Level(); }

 private:
  void OnConfirm();
  void OnModifyToggled(bool on);
  void OnLoginFrontToggled(bool on);

  CLoginRules rules_;
  CGlobalPara* globalPara_;
  IOperatorPrompt& prompt_;
  QComboBox* user_;
  QLineEdit* password_;
  QLineEdit* newPassword_;
  QLineEdit* confirmation_;
  QCheckBox* modify_;
  QCheckBox* loginFront_;
  QPushButton* ok_;
};
