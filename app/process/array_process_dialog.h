#pragma once
// CArrayProcess: the array run's window (template 219). It shows and edits the array's
// values, embeds the block grid, and owns the run; while it exists the panel's start,
// stop and pause in array mode reach the run through the production modes.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/process/array_run.h"

class CBlockSelectCtrl;
class CProductionModes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;

struct TArrayDialogServices {
  TArrayRunServices run;
  CProductionModes* modes = nullptr;  ///< null: the panel cannot reach the run
  /// The settings password that unlocks the parameters (a setting of the program).
  std::string settingsPassword;
  /// The password prompt (476): the entered text, or nothing when cancelled (null: the
  /// parameters stay locked).
  std::function<std::optional<std::string>(QWidget*)> askPassword;
  /// The panel leaves array mode and frees its commands (the dialog closed).
  std::function<void()> leaveArrayMode;
  /// Marks the contours the element's job cut to be cut again and redraws.
  std::function<void()> remarkDrills;
  /// Opens the pitch-measuring window (template 515) over the dialog.
  std::function<void(QWidget*)> openPitchDialog;
  /// Local-block locating: the panel's module-locate mode, its 1054 (every contour off
  /// the cut), the main frame's mark-list reset, a module's drills selected and the
  /// job's locate-module count. Called on the window's thread.
  std::function<bool()> moduleLocateMode;
  std::function<void()> clearCutMarks;
  std::function<void()> resetMarkList;
  std::function<void(int)> selectModuleDrills;
  std::function<int()> moduleCount;
};

class CArrayProcess : public QDialog, private IArrayRunView {
 public:
  CArrayProcess(const TArrayDialogServices& services, QWidget* parent = nullptr);
  ~CArrayProcess() override;

  CArrayRun& Run() { return *m_run; }
  CBlockSelectCtrl& GridCtrl() { return *m_grid; }

  void OnBtnStart();
  void OnBtnStop();
  void OnBtnPause();
  void OnBtnContinue();
  /// The panel's pause in array mode, from its buttons or from its cycle worker: the run
  /// pauses and this window offers Continue.
  void PauseFromPanel();
  /// Apply (IDOK): takes the edits; a count outside 1..40 is refused and nothing changes.
  void OnOK();
  void OnBtnSave();
  void OnBtnUnlock();
  /// Reloads pitch and counts from the control parameters (after the pitch measuring).
  void ReloadArrayParameters();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  // IArrayRunView: called from the worker, handed to the UI thread.
  void RunStateChanged(bool running) override;
  void GridChanged() override;
  void StatusText(const std::string& text) override;
  void RemarkProcessedDrills() override;
  bool ModuleLocateMode() override;
  void ClearCutMarks() override;
  void ResetMarkList() override;
  void SelectModuleDrills(int module) override;
  int LocateModuleCount() override;
  /// Runs fn on the window's thread; a worker waits for it.
  void OnWindowThread(const std::function<void()>& fn);

  void BuildControls();
  void ShowParams();
  bool ReadControls(TArrayParams* into);
  void FillElementCombos();
  void UpdateCornerLabels();
  void LockParameters(bool locked);
  void SetRunningControls(bool running);
  void Notice(const std::string& text, int timeoutMs, const std::string& caption);
  void OnTimer();

  TArrayDialogServices m_s;
  CBlockSelectCtrl* m_grid = nullptr;
  QStatusBar* m_status = nullptr;
  QTimer* m_timer = nullptr;
  int64_t m_startSeconds = 0;
  std::unique_ptr<CArrayRun> m_run;  // last: stopped before the widgets go
};
