#pragma once
// The vision set-up windows and their factories. Every control carries its template
// id as its object name, so tests find it as the operator does.

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/cam/engine_link.h"
#include "app/settings/settings_services.h"
#include "app/shell/core/thread_runner.h"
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
  int Lines() const { return m_lines; }
  bool IsRunning() const { return m_running != 0; }

 private:
  bool TakeValues();
  void Log(const QString& text, const QColor& colour);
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
  bool IsRunning() const { return m_grid.running != 0; }
  const CGridCalibration& Grid() const { return m_grid; }

 private:
  bool TakeValues();
  void SaveSettings();
  void ShowPoint(int k);
  TVisionDialogContext m_context;
  CGridCalibration m_grid;
  CThreadRunner m_runner{this, "GridCalibration"};
  QLineEdit *m_columns, *m_rows, *m_columnPitch, *m_rowPitch, *m_baseX, *m_baseY;
  QPushButton* m_pause;
  QTableWidget* m_list;
  QTextEdit* m_log;
};

// ---- camera page of the device settings sheet (283)
class CCameraSettingDialog : public QWidget {
 public:
  CCameraSettingDialog(TVisionDialogContext context, QWidget* parent);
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

 protected:
  void showEvent(class QShowEvent* event) override;
  void hideEvent(class QHideEvent* event) override;

 private:
  void ApplyEnables();
  int ZMotor(int which) const;
  TVisionDialogContext m_context;
  QPointer<QWidget> m_sensorDialog;
  bool m_unlocked = false;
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

// Factories the program registers (template ids 191, 3326, 247, 656; the camera page
// goes into the device settings sheet).
QWidget* CreateAutoFocusDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateGridCalibrationDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateCameraPage(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateAddToLocateModuleDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateSelectLocatorModuleDialog(const TVisionDialogContext& context, QWidget* parent);
QWidget* CreateAoiDialog(const TVisionDialogContext& context, QWidget* parent);
