#pragma once
// CSqlConnectDlg (3334, "数据库配置"): the line database's connection settings, the
// bad-board switch, the code-scanning mode and the two platforms' code-scanning
// positions, kept in PrefDpa.ini ("SQLServerPara"). "保存参数" tests the connection with
// the same ODBC access the executor's bad-board query uses, then saves whatever the
// test gave.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class CDpaPara;
class COdbcLineDatabase;
class IOperatorPrompt;
class QCheckBox;
class QLineEdit;

namespace sql_connect_ids {
constexpr int kDialog = 3334;
/// The line dialog's (hidden) database button that opens this dialog.
constexpr int kLineDialogButton = 1381;
constexpr int kIp = 2600, kUid = 2598, kPassword = 2599, kDatabase = 2601;
constexpr int kPlateCheck = 2602, kScanCodeMode = 2113;
constexpr int kLeftX = 2603, kLeftY = 2604, kRightX = 2607, kRightY = 2608;
constexpr int kSave = 2597, kLeftCurrent = 2605, kLeftMove = 2606, kRightCurrent = 2609, kRightMove = 2610;
}  // namespace sql_connect_ids

/// What the dialog needs from the machine and the plant; an empty function does nothing.
struct TSqlConnectServices {
  /// Platform 1 or 2: its position plus its origin (absolute), false when unknown.
  std::function<bool(int platform, double& x, double& y)> absolutePosition;
  /// Moves the platform so that it stands at the absolute position.
  std::function<void(int platform, double x, double y)> moveToAbsolute;
  /// The ODBC driver of the connection; empty: the plant's SQL Server driver.
  std::string driver;
};

class CSqlConnectDlg : public QDialog {
  Q_OBJECT

 public:
  /// Reloads PrefDpa.ini and shows its values.
  CSqlConnectDlg(CDpaPara& dpa, TSqlConnectServices services, IOperatorPrompt& prompt, QWidget* parent = nullptr);
  ~CSqlConnectDlg() override;

  /// Tests the connection with the shown values, then saves all of them, whatever the test gave.
  bool OnSaveParams();
  void OnLeftCurrentPos() { TakePosition(1); }
  void OnRightCurrentPos() { TakePosition(2); }
  void OnLeftMoveToScanPos() { MoveToScanPos(1); }
  void OnRightMoveToScanPos() { MoveToScanPos(2); }

 private:
  /// Controls into the settings in the dialog's order; a position that is no number
  /// stops there with a prompt (the rest keep their values).
  void TakeControls();
  void ShowValues();
  void TakePosition(int platform);
  void MoveToScanPos(int platform);

  CDpaPara& dpa_;
  TSqlConnectServices services_;
  IOperatorPrompt& prompt_;
  std::unique_ptr<COdbcLineDatabase> connection_;
  QLineEdit *ip_, *uid_, *password_, *database_;
  QCheckBox *plateCheck_, *scanCodeMode_;
  QLineEdit *leftX_, *leftY_, *rightX_, *rightY_;
};
