#pragma once
// CDpaParaDlg: the dual-platform line's parameter and status window (template 432).
// It edits the platform positions, the block grid and the per-block offsets, moves the
// platforms, and owns the line (CDualLine) whose cycle the panel's start, stop, pause
// and continue reach through the production modes while the window exists.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/lines/dual_line.h"

class CBlockSelectCtrl;
class CProductionModes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTimer;

struct TDpaDialogServices {
  TDualLineServices line;
  CProductionModes* modes = nullptr;  ///< null: the panel cannot reach the line
  /// The settings password that unlocks the parameters (a setting of the program).
  std::string settingsPassword;
  /// The password prompt (476): the entered text, or nothing when cancelled (null: the
  /// parameters stay locked).
  std::function<std::optional<std::string>(QWidget*)> askPassword;
  /// Opens a job file as the current job (the document's modified flag is cleared).
  std::function<void(const std::string&)> openJob;
  /// Marks the contours the last block cut to be cut again and redraws.
  std::function<void()> remarkDrills;
  /// Local-block locating: the panel's module-locate mode, its 1054 (every contour off
  /// the cut), the main frame's mark-list reset, a module's drills selected and the
  /// job's locate-module count. Called on the window's thread.
  std::function<bool()> moduleLocateMode;
  std::function<void()> clearCutMarks;
  std::function<void()> resetMarkList;
  std::function<void(int)> selectModuleDrills;
  std::function<int()> moduleCount;
  /// A control of the process panel by id (its platform radios); null when absent.
  std::function<QWidget*(int)> panelControl;
  /// The panel's platform radios follow the current platform.
  std::function<void()> platformChanged;
  /// The height of the job's drills (cleaning stroke).
  std::function<double()> drawingHeight;
  /// The line database's connection window (hidden button 1381).
  std::function<void(QWidget*)> openDatabase;
  /// The cleaning window (2011).
  std::function<void(QWidget*)> openCleaning;
  /// The cover-plate window (1380).
  std::function<void(QWidget*)> openCoverPlate;
  /// The extended IO window (1376).
  std::function<void(QWidget*)> openExIo;
  /// Starts the PLC's communication tool (1377).
  std::function<void()> startPlcTool;
};

class CDpaParaDlg : public QDialog, private IDualLineView {
 public:
  static constexpr int kTemplate = 432;
  CDpaParaDlg(const TDpaDialogServices& services, QWidget* parent = nullptr);
  ~CDpaParaDlg() override;

  CDualLine& Line() { return *m_line; }
  /// The services the program gave the window.
  const TDpaDialogServices& Services() const { return m_s; }
  CBlockSelectCtrl& GridCtrl() { return *m_grid; }

  void OnBtnSave();
  void OnBtnPassword();
  /// Locks (false) or unlocks the parameter controls.
  void EnableParamControls(bool enable);
  void ReloadArraySettings();
  /// Message 1127.
  void OnUnloadDonePulse() { m_line->OnUnloadDonePulse(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  void ShowPositions();
  void FillCombos();
  void ShowBlockOffset(int platform);
  void SetBlockOffset(int platform);
  void ResetBlockOffsets(int platform);
  void TakeCurrentPosition(int button);
  void OpenFile(int platform);
  void OnTimer();
  void Notice(const std::string& text, int timeoutMs, IPromptService::EIcon icon = IPromptService::IconWarning);
  QLineEdit* Edit(int id) const;
  QCheckBox* Check(int id) const;
  QWidget* Control(int id) const;
  /// Runs fn on the window's thread and waits for it.
  void OnUiThread(const std::function<void()>& fn, bool wait);

  // IDualLineView
  void EnableDialog(bool enable) override;
  void ShowCount(int platform, int count) override;
  void LoadPlatformFile(int platform) override;
  void PlatformBackAtLoad(int platform) override;
  void PlatformChanged(int platform) override;
  void PassTimer(bool on) override;
  void StatusText(const std::string& text) override;
  void GridChanged() override;
  void RearmDrills() override;
  bool ModuleLocateMode() override;
  void ClearCutMarks() override;
  void ResetMarkList() override;
  void SelectModuleDrills(int module) override;
  int LocateModuleCount() override;
  bool AskStartBlocks(int* block1, int* block2) override;
  void EnablePlatformRadios(bool enable) override;
  double DrawingHeight() override;
  void ShowLocateFailures(int platform, int count) override;

  TDpaDialogServices m_s;
  CBlockSelectCtrl* m_grid = nullptr;
  QStatusBar* m_status = nullptr;
  QTimer* m_timer = nullptr;
  std::unique_ptr<CDualLine> m_line;
  bool m_unlocked = false;
};
