#pragma once
// CAutoStandardCutDlg (template 505): the automated cutting line's window on the
// single-platform machine. It edits the array and the line's options, embeds the block
// grid and owns the line worker; the panel's start, stop, pause and continue reach it
// through the production modes (AutoLine) while automation is on.

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/process/auto_line.h"
#include "app/process/array_run.h"
#include "app/shell/core/thread_runner.h"

class CBlockSelectCtrl;
class CProductionModes;
class QBoxLayout;
class QKeyEvent;
class QPushButton;
class QStatusBar;

struct TAutoLineServices {
  TArrayRunServices run;  ///< params, cutter, panel, prompts, pause gate
  CProductionModes* modes = nullptr;
  /// Opens a job on the UI thread (the worker waits for it).
  std::function<void(const std::filesystem::path&)> openJob;
  /// Marks the contours the last element cut to be cut again (UI thread).
  std::function<void()> remarkDrills;
  /// Shows the MES settings window (2103).
  std::function<void(QWidget*)> showMes;
  /// The exchange file and the job folder ("D:\DataExchange\ProcessFile.txt", "D:\cvn文件\").
  std::filesystem::path exchangeFile;
  std::filesystem::path jobFolder;
  /// The panel's jog settings, for the conveyor's width jog (2002, 2003).
  std::function<double()> jogStepMm;
  std::function<bool()> continuousJog;
  /// Starts an outside program without a shell; false when it cannot (1376, the PLC's
  /// IO program below the program folder). Empty: the panel starts it and ends it when
  /// the panel goes.
  std::function<bool(const std::filesystem::path&)> startProgram;
  std::filesystem::path programDir;
  /// Marks every drawn contour of the current block to be cut (the view and the panel);
  /// the fly-scan planning (2158) starts with it.
  std::function<int()> selectAllForCut;
  /// Hands the program's layer parameters, as they are now, to the executor (UI thread);
  /// the fly-scan planning (2158) reads each contour's passes and the layer records
  /// there. Empty: the executor keeps what it has.
  std::function<void()> applyLayerParameters;
  /// The controller's hardware number (the fly scan's pulse-width commands on 44).
  int hardwareNumber = 0;
  /// The light-curtain bypass: set while the line runs and loads or unloads a platform,
  /// so the button watch ignores the curtain then.
  std::function<void(bool)> curtainBypass;
  /// Local-block locating (2507): the panel's module-locate mode, every contour off the
  /// cut, the main frame's mark-list reset, a module's drills selected and the job's
  /// locate-module count. Called on the window's thread.
  std::function<bool()> moduleLocateMode;
  std::function<void()> clearCutMarks;
  std::function<void()> resetMarkList;
  std::function<void(int)> selectModuleDrills;
  std::function<int()> moduleCount;
};

class CAutoStandardCutDlg : public QDialog, private IThreadCallback {
 public:
  static constexpr int kStandardLine = 505;
  /// CAutoStandardCutDlg2: the conveyor line with its width axis (motor 4) and direction.
  static constexpr int kConveyorLine = 567;
  CAutoStandardCutDlg(const TAutoLineServices& services, QWidget* parent = nullptr, int templateId = kStandardLine);
  ~CAutoStandardCutDlg() override;

  void OnBtnStart();
  void OnBtnStop();
  void OnBtnPause();
  void OnBtnContinue();
  /// Save ("保 存 参 数"): refused while the line runs or with counts outside 1..40.
  bool OnOK();
  /// The view's refresh after a job opened or a pitch was measured: pitch and counts
  /// (the conveyor also the board width) from the control parameters into the edits,
  /// the grid and the next run.
  void ReloadArrayParameters();
  bool IsRunning() const { return m_runner.IsRunning(); }
  /// The services the program gave the window.
  const TAutoLineServices& Services() const { return m_s; }
  /// Conveyor: clamp (output 12) or manual load (output 13) inverted; the button turns
  /// green when the bit was set and red when it was clear.
  void ToggleConveyorOutput(int buttonId);
  /// "数据规划" (2158): plans the job's fly-scan data for the mixed cut; the library's
  /// planning code, 0 when there was nothing to plan.
  int OnBtnPlanData();
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  CBlockSelectCtrl& GridCtrl() { return *m_grid; }
  int LineStep() const { return m_step; }
  /// The text of the window's status bar.
  QString Status() const;
  int PanelsCut() const { return m_panels; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  /// The conveyor's window does not close on Escape.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildConveyorButtons(QBoxLayout* row);
  void PaintConveyorButton(int buttonId, bool red);
  int Run(CThreadRunner* runner) override;
  void RunArray(CThreadRunner* runner);
  bool PassGate(CThreadRunner* runner);
  void MoveTo(double absX, double absY, CThreadRunner* runner);
  void ZToSafe(CThreadRunner* runner);
  void OnUi(const std::function<void()>& f);
  /// Shows a text in the window's status bar (any thread).
  void StatusText(const std::string& text);
  void ShowValues();

  bool Conveyor() const { return m_template == kConveyorLine; }
  bool ValidCount(int n) const { return Conveyor() ? n >= 1 && n <= 10 : TArrayParams::ValidCount(n); }

  TAutoLineServices m_s;
  int m_template;
  CBlockSelectCtrl* m_grid = nullptr;
  QPushButton* m_sampling = nullptr;
  QStatusBar* m_status = nullptr;
  TArrayParams m_params;
  int m_clampCheck = 0;
  int m_checkLoadUnload = 1;
  int m_mixProcess = 0;
  int m_useFileSwitching = 0;
  int m_direction = 0;  ///< conveyor: 0 load left, unload right; 1 the reverse
  double m_boardWidth = 0;
  double m_boardBaseWidth = 0;
  std::atomic<int> m_samplingOn{0};
  std::atomic<int> m_step{kLineRequestLoad};
  std::atomic<int> m_panels{0};
  std::atomic<int> m_bSkipBlock{0};
  std::shared_ptr<platform::Event> m_namedGate;
  std::shared_ptr<platform::Event> m_recogEvent;
  CThreadRunner m_runner;
};
