#pragma once
// CMesParameterDlg (630, "Mes"): the station data sent to the MES, the scan positions
// of the board and fixture codes and the code kinds, kept in PrefDev.ini. Its
// "测试接口" sends the panel upload and logs the verdict.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class CDevicePara;
class IOperatorPrompt;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace mes_ids {
constexpr int kDialog = 630;
constexpr int kStation = 2184, kTool = 2185, kCodeInfo = 2533, kBinding = 2187, kOperator = 2188;
constexpr int kBoardX = 2522, kBoardY = 2523, kToolX = 2527, kToolY = 2524;
constexpr int kUseMes = 1937, kCodeScanner = 1938;
constexpr int kToolQr = 2539, kToolDm = 2540, kBoardQr = 2541, kBoardDm = 2542;
constexpr int kSave = 1612, kGetBoardPos = 1331, kMoveBoard = 1635, kGetToolPos = 1332, kMoveTool = 1636;
constexpr int kReadCode = 2534, kTestMes = 1084, kConnectReader = 2103;
}  // namespace mes_ids

/// What the dialog needs from the machine; an empty function does nothing.
struct TMesDialogServices {
  /// The current platform's position plus its origin (absolute), false when unknown.
  std::function<bool(double& x, double& y)> absolutePosition;
  /// Moves the current platform so that it stands at the absolute position.
  std::function<void(double x, double y)> moveToAbsolute;
  /// Codes of the kind ("QR", "DM") read by the vision device.
  std::function<std::vector<std::string>(const std::string& kind)> readCodes;
  /// The MES service's address.
  std::string endpoint;
};

class CMesParameterDlg : public QDialog {
  Q_OBJECT

 public:
  CMesParameterDlg(CDevicePara& device, TMesDialogServices services, IOperatorPrompt& prompt,
                   QWidget* parent = nullptr);

  void OnBtnSave();
  void OnBtnGetBoardPos() { TakePosition(m_.boardX, m_.boardY); }
  void OnBtnGetToolPos() { TakePosition(m_.toolX, m_.toolY); }
  void OnBtnMoveToBoard();
  void OnBtnMoveToTool();
  void OnBtnReadCode();
  /// The panel upload with the saved station data; the verdict goes to the log.
  bool OnBtnTestMes();
  bool OnBtnConnectReader();

 private:
  // The dialog's own copy of the settings: taken from the record when it is made, changed
  // by saving (from the controls) and by taking a position, copied back only by saving.
  struct TMembers {
    std::string station, tool, codeInfo, binding, operatorNum;
    double boardX = 0, boardY = 0, toolX = 0, toolY = 0;
    int useMes = 0, codeScanner = 0, toolType = 0, boardType = 0;
  };

  QLineEdit* Edit(int id);
  /// Members into the controls.
  void ShowMembers();
  /// Controls into the members; a position that holds text but no number keeps its
  /// member value and makes the answer false.
  bool TakeControls();
  void TakePosition(double& x, double& y);
  void MoveTo(double x, double y);

  CDevicePara& device_;
  TMesDialogServices services_;
  IOperatorPrompt& prompt_;
  TMembers m_;
  QLineEdit *station_, *tool_, *codeInfo_, *binding_, *operator_;
  QLineEdit *boardX_, *boardY_, *toolX_, *toolY_;
  QCheckBox *useMes_, *codeScanner_;
  QButtonGroup *toolType_, *boardType_;
};
