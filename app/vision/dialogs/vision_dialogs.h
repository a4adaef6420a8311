#pragma once
// The vision set-up windows and their factories. Every control carries its template
// id as its object name, so tests find it as the operator does.

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"
#include "app/settings/settings_services.h"
#include "app/shell/core/thread_runner.h"
#include "app/vision/camera_setup.h"
#include "app/vision/grid_calibration.h"

class CMarkLocator;
class DVJobData;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTextEdit;

/// What the windows work with besides the settings services.
struct TVisionDialogContext {
  settings::TSettingsServices services;
  std::filesystem::path programDir;
  CMarkLocator* locator = nullptr;
  DVJobData* job = nullptr;
  std::function<GxEngineHandle()> window;
  /// Makes a window of another part of the program by its template id (null when the
  /// program has none).
  std::function<QWidget*(int, QWidget*)> openDialog;
  /// The AOI labels' text marks: a label's text and position handed to the main frame's
  /// text-mark builder before its request, the contours that request made, and those
  /// contours put on the Mark layer and drawn. Empty: the requests are only sent.
  std::function<void(const std::string& text, double x, double y)> textMarkInputs;
  std::function<std::vector<Handle(DVDrill)>()> madeTextMarks;
  std::function<void(const std::vector<Handle(DVDrill)>&)> toMarkLayer;
  /// Starts one undo step of the job's locate modules, recorded when the token goes
  /// (null: the windows' module changes make no step).
  std::function<std::shared_ptr<void>()> beginModuleStep;
};

// ---- auto focus search (191)
class CAutoFocusDialog : public QDialog, public IThreadCallback {
 public:
  CAutoFocusDialog(TVisionDialogContext context, QWidget* parent);
  ~CAutoFocusDialog() override;
  int Run(CThreadRunner* runner) override;
  void OnCalculate();
  void OnExecute();
  void OnStop();
  void OnSyncAndSave();
  /// Take current Z into the range start (1134) or end (1137).
  void OnTakeZ(bool end);
  /// The vision device's window, inspecting (1168).
  void OnCamera();
  int Lines() const { return m_lines; }
  bool IsRunning() const { return m_running != 0; }

 protected:
  void showEvent(class QShowEvent* event) override;

 private:
  bool TakeValues();
  /// Appends to the log from either thread; a progress line replaces the last line.
  void Log(const QString& text, const QColor& colour, bool replaceLast = false);
  void FillTestPoints();
  TVisionDialogContext m_context;
  double m_start = 0, m_end = 10, m_step = 1, m_xyStep = 6.4, m_length = 4.8, m_focus = 0;
  int m_lines = 10, m_direction = 0, m_shape = 0, m_mode = 0;
  std::atomic<int> m_running{0};
  CThreadRunner m_runner{this, "AutoFocus"};
  QLineEdit *m_editStart, *m_editEnd, *m_editStep, *m_editLines, *m_editXyStep, *m_editLength, *m_editFocus;
  QComboBox *m_mode_, *m_points;
  QTextEdit* m_log;
};

// ---- platform grid calibration (3326)
class CPlatTwoDimensionCaliDlg : public QDialog, public IThreadCallback {
 public:
  CPlatTwoDimensionCaliDlg(TVisionDialogContext context, QWidget* parent);
  ~CPlatTwoDimensionCaliDlg() override;
  int Run(CThreadRunner* runner) override;
  void OnStart();
  void OnStop();
  void OnPause();
  void OnWriteFile();
  void OnLoadFile();
  /// The camera over the base point (3330), not waited for.
  void OnMoveToBase();
  /// The camera over the selected point (1323), not waited for.
  void OnMoveToItem();
  /// The selected point measured where the camera stands (1322); the next row follows.
  void OnRecogniseItem();
  bool IsRunning() const { return m_grid.running != 0; }
  const CGridCalibration& Grid() const { return m_grid; }

 private:
  bool TakeValues();
  void SaveSettings();
  void ShowPoint(int k);
  /// Appends a message to the log (1288) in bold blue.
  void Log(const QString& text);
  /// The camera offset of a single-point command: the second camera's with dual
  /// offsets on head or platform 2.
  void PointCameraOffset(double& x, double& y) const;
  int SelectedRow() const;
  TVisionDialogContext m_context;
  CGridCalibration m_grid;
  CThreadRunner m_runner{this, "GridCalibration"};
  QLineEdit *m_columns, *m_rows, *m_columnPitch, *m_rowPitch, *m_baseX, *m_baseY;
  QPushButton* m_pause;
  QTableWidget* m_list;
  QTextEdit* m_log;
};

// ---- camera page of the device settings sheet (283)
class CCameraSettingDialog : public QWidget, public IThreadCallback {
 public:
  CCameraSettingDialog(TVisionDialogContext context, QWidget* parent);
  ~CCameraSettingDialog() override;
  void Reload();
  void OnPassword();
  void OnSave();
  void OnLight(int light, int level);
  /// Take-current and move of a Z value (sharp image 0, focus 1, safe 2) into its edit.
  void OnTakeZ(int which, int editId);
  void OnMoveZ(int which, int editId);
  /// A bound-camera set button: a camera other than the one in use is selected and used.
  void OnBindCamera(int camera);
  bool Unlocked() const { return m_unlocked; }

  /// What the worker does: the engrave test (1196), verify centre (2067), automatic
  /// scale (2103), automatic offset (2509).
  enum EMode { kEngraveTest = 0, kVerifyCentre = 1, kAutoScale = 2, kAutoOffset = 3 };
  /// Starts the worker; false (said why) when it did not start.
  bool StartWorker(int mode);
  void OnStopWorker() { m_runner.stopFlag = 1; }
  bool IsWorking() const { return m_runner.IsRunning(); }
  CThreadRunner& Worker() { return m_runner; }
  int Run(CThreadRunner* runner) override;
  /// Offset 1, 2 or 3 from the platform position (1584, 1589, 1590) or by recognising
  /// the engraving under the camera (1143, 1588, 1144; false when nothing was seen).
  void OnOffsetFromPosition(int which);
  bool OnOffsetByRecognition(int which);
  /// Camera 1 or 2 over the engraving (1201, 1585), not waited for.
  void OnCameraOver(int camera, bool log);
  /// Where the last engraving was made (the platform position when the worker started).
  double EngraveX() const { return m_engraveX; }
  double EngraveY() const { return m_engraveY; }

 protected:
  void showEvent(class QShowEvent* event) override;
  void hideEvent(class QHideEvent* event) override;

 private:
  /// The values the worker and the handlers it reuses work with, read from the
  /// controls on the window thread.
  struct TValues {
    double size = 0, gap = 0, testLength = 2, kcr = 0;
    int repeat = 1, shape = 0, width = 0, height = 0;
    bool fill = false, vertical = false, noEngrave = false;
    double offsetX[3] = {0, 0, 0}, offsetY[3] = {0, 0, 0};
  };
  bool TakeValues();
  /// The keys of the Z values and the scale for the present head and platform.
  TCameraPageKeys Keys() const;
  /// Puts a number into an edit from either thread.
  void ShowNumber(int id, double value);
  void SetWorkerButtons(bool enabled);
  void ApplyEnables();
  int ZMotor(int which) const;
  bool Engrave(CThreadRunner* runner);
  bool WaitForCamera(CThreadRunner* runner);
  bool MeasureScale(double& scale);
  TVisionDialogContext m_context;
  QPointer<QWidget> m_sensorDialog;
  bool m_unlocked = false;
  TValues m_values;
  int m_mode = kEngraveTest;
  double m_engraveX = 0, m_engraveY = 0;
  CThreadRunner m_runner{this, "CameraEngrave"};
};

// ---- locate-module dialogs (247, 656)
class CAddToLocateModuleDlg : public QDialog {
 public:
  CAddToLocateModuleDlg(TVisionDialogContext context, QWidget* parent);
  /// Buttons 1, 2634, 2635: which selected holes join the module.
  enum EHoles { kAllHoles, kCutHoles, kMarkHoles };
  void OnAddSelected(EHoles which);
  void OnModuleNumberChanged();
  /// Buttons 2638 and 2639: the selected mark holes join or leave the current module's points.
  void OnMarkPoints(bool add);
  /// A click on the swatch: the engine's colour dialog on the drawing's current colour.
  void OnPickColour();
  int ModuleColour() const { return m_colour; }

 protected:
  /// Enter presses button 1 also where its window does not show it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillModuleList();
  void PaintSwatch();
  TVisionDialogContext m_context;
  int m_colour = 7;
  QLineEdit* m_number;
  QLabel* m_swatch;
  QComboBox* m_modules;
};

class CSelectLocatorModuleDlg : public QDialog {
 public:
  CSelectLocatorModuleDlg(TVisionDialogContext context, QWidget* parent);

 private:
  TVisionDialogContext m_context;
};

// ---- AOI parameters (623)
class CAoiParaDlg : public QDialog {
 public:
  CAoiParaDlg(TVisionDialogContext context, QWidget* parent);
  void OnSave();
  /// Labels the AOI frames of a block-split job; the number of labels asked for.
  int OnNumberFrames();

 private:
  TVisionDialogContext m_context;
  QLineEdit *m_offsetX, *m_offsetY, *m_width, *m_height;
  QCheckBox* m_use;
};

// ---- the camera's window (the vision device's picture)
/// Shows the simulated vision library's pictures: made on the first show of the camera,
/// a window of the main frame, refreshed while it is visible.
class CCameraWindow : public QWidget {
 public:
  explicit CCameraWindow(QWidget* parent);
  /// The picture shown last (null before the first).
  const QImage& Picture() const { return m_picture; }
  /// Takes a new picture of the camera now (none after it closed).
  void Refresh();

 protected:
  void showEvent(class QShowEvent* event) override;
  void hideEvent(class QHideEvent* event) override;

 private:
  class QLabel* m_view;
  class QTimer* m_timer;
  QImage m_picture;
};
/// Makes the frame the host of the camera's window (the program's start-up does it once
/// its main frame exists); null takes the host away again.
void InstallCameraWindow(QWidget* frame);

class DVCutter;
struct TFocusLaserCall;
class CParaStore;
struct TFocusLaserPlan;
namespace vision_dialogs {
/// The laser set-up calls of a test engraving on the executor's lasers (the two-laser
/// interface's units on machines 26 and 36).
void ApplyLaserCalls(DVCutter& cutter, bool twoLaserInterface, const std::vector<TFocusLaserCall>& calls);
/// The power of a test engraving: PrefCtrl.ini Power, turned over with PowerTurnOver.
double TestEngravingPower(const CParaStore& params);
/// The laser set-up before a test engraving's first list, from the control parameters:
/// the calls made, the analog power set where the plan wants it; the plan for the lists.
TFocusLaserPlan SetUpTestLaser(DVCutter& cutter, const CParaStore& params);
/// The scanner's mark parameters of PrefDev.ini [SCANNER] (the RTC4 card's mark speed
/// in its calibrated units) and, with DoubleAdgMode 1, the current head; the card's answer.
int SetUpTestScanner(DVCutter& cutter, const CParaStore& params);
}  // namespace vision_dialogs

// Factories the program registers (template ids 191, 3326, 247, 656; the camera page
// goes into the device settings sheet).
QWidget* CreateAutoFocusDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateGridCalibrationDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateCameraPage(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateAddToLocateModuleDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateSelectLocatorModuleDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateAoiDialog(const TVisionDialogContext& context, QWidget* parent);
