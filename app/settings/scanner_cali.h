#pragma once
// The galvo calibration behind its dialog: the values of a run, the point table, the
// worker that marks a grid of test shapes and measures each mark with the camera, the
// generation of a new correction table (the correction tool for card tables, the own 2D
// table otherwise) and the step that makes it current. No widgets: the dialog
// (scanner_cali_dialog.h) shows what the view interface receives.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/settings/scanner_calibration.h"
#include "app/settings/settings_services.h"
#include "app/shell/core/thread_runner.h"

class CParaStore;
class XIScanner;

namespace settings {

/// What the calibration does to the machine. The program's form works on the cutting
/// executor (CCutterCalibrationMachine); tests give a model of a scanner with a field
/// distortion under a camera.
class ICalibrationMachine {
 public:
  virtual ~ICalibrationMachine() = default;
  virtual int CurrentHead() = 0;
  virtual int CurrentPlatform() = 0;
  /// The current platform's position (mm); false when it cannot be read.
  virtual bool PlatformPosition(double* x, double* y) = 0;
  /// Moves the current platform and waits; false after a time-out or a stop.
  virtual bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs) = 0;
  /// Starts a move of the current platform without waiting.
  virtual void MovePlatform(double x, double y) = 0;
  /// The camera axis (8) and the platform's Y together; false after a time-out.
  virtual bool MoveCameraAxisAndWait(CThreadRunner* runner, double axis8, double y, double tolerance,
                                     int timeoutMs) = 0;
  virtual bool MoveAxisAndWait(CThreadRunner* runner, int motor, double mm, double tolerance, int timeoutMs) = 0;
  /// Starts an axis move without waiting; second: on the second controller.
  virtual void MoveAxis(int motor, double mm, bool second) = 0;
  /// Position of an axis (mm); false when it cannot be read.
  virtual bool AxisPosition(int motor, double* mm) = 0;
  /// The current platform's work origin becomes its present position.
  virtual void SetWorkOriginHere() = 0;
  /// The platform origin's X as the executor keeps it for the camera axis.
  virtual double CameraAxisOrigin() = 0;
  /// The executor's scanner card; null when there is none.
  virtual XIScanner* Card() = 0;
  /// Sets the laser for marking: power (0..100 %) and frequency (Hz), by machine type.
  virtual void SetLaserForMarking(double power, int hz) = 0;
  /// The fibre lasers take frequency and power again with every list.
  virtual void SetFiberLaserForList(double power, int hz) = 0;
  virtual void SetAnalogPower(double percent) = 0;
  // Camera.
  virtual void ShowCamera() = 0;
  /// Recognises the current picture afresh (the results are cleared first).
  virtual void StartRecognition() = 0;
  virtual int ResultCount() = 0;
  /// Average pixel position of the results; false without results.
  virtual bool AverageResult(double* px, double* py) = 0;
  /// Recognition of the current picture for a single point (the dialog's button).
  virtual void RecognisePicture() = 0;
  // Correction tables.
  virtual void LoadOwnTable(int head, const std::string& file) = 0;
  /// Closes the card and opens it again with the settings' tables, pausing pauseMs
  /// between the two.
  virtual void ReopenScanner(int pauseMs) = 0;
};

/// The dialog's side: the list, the log and the buttons. Called from the worker's
/// thread as well; the dialog queues what it receives onto its own thread, except
/// Apply, which it runs and waits for.
class ICalibrationView {
 public:
  virtual ~ICalibrationView() = default;
  enum EColour : uint32_t { Blue = 0xFF0000, Green = 0x64FF00, Red = 0x0000FF, Tool = 0xEB79FB };
  virtual void Log(const std::string& text, uint32_t colour, bool replaceLast) = 0;
  virtual void ClearLog() = 0;
  virtual void ClearList() = 0;
  virtual void AppendRow(const std::string& number, const std::string& theory) = 0;
  /// Fills a row's measured and offset columns; over: drawn in white on red.
  virtual void SetRow(int row, const std::string& measured, const std::string& offset, bool over) = 0;
  virtual void SelectRow(int row) = 0;
  virtual void SetPauseEnabled(bool enabled) = 0;
  virtual void SetPauseCaption(const std::string& caption) = 0;
  virtual void SetGenerateEnabled(bool enabled) = 0;
  virtual void SetApplyEnabled(bool enabled) = 0;
  virtual void ShowPower(const std::string& text) = 0;
  /// The worker's message 1112: the dialog applies the new file on its thread.
  virtual void RequestApply() = 0;
  /// The refreshed values and files are to be shown again.
  virtual void ShowValues() = 0;
};

/// The values of the dialog.
struct TCaliValues {
  int n = 5;
  double region = 50;
  double shapeSize = 0.6;
  int shape = 0;  ///< 0 circle, 1 cross, 2 filled circle
  double limit = 0;
  double markSpeed = 0;
  int freqKHz = 0;
  double power = 0;
  bool automatic = false;
  bool zeroReference = false;
  bool skipMarking = false;
  int caliFactor = 0;
  std::array<std::string, 3> files;  ///< head 1, head 2, head-1 merged light
};

class CScannerCalibration : public IThreadCallback {
 public:
  CScannerCalibration(const TSettingsServices& services, ICalibrationMachine& machine, ICalibrationView& view,
                      std::filesystem::path programDir);
  ~CScannerCalibration() override;

  /// Reloads the values from the parameters (every show and hide of the dialog).
  void LoadFromParameters();
  /// The files, region and factor again (the scanner page after a save).
  void RefreshFilesFromParameters();
  TCaliValues& Values() { return m_values; }
  const TCaliValues& Values() const { return m_values; }
  /// The grid sizes the list offers.
  std::vector<int> GridSizes() const;

  /// The run button: checks, stores the values and starts the worker. False when
  /// nothing was started.
  bool StartRun();
  /// The stop button.
  void StopRun();
  /// The pause button: true when the run now waits.
  bool TogglePause();
  bool IsRunning() const { return m_running; }
  bool IsPaused() const { return m_paused; }
  bool WorkerActive() const { return m_runner.IsRunning(); }
  /// Waits for the worker's end (tests and the dialog's end).
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }

  /// The worker.
  int Run(CThreadRunner* runner) override;

  /// Button 1314: generates the new table from the last measurement. True when a table
  /// was written.
  bool GenerateCorrectionFile();
  /// Button 1024 and message 1112: makes the generated table the head's current one.
  bool ApplyNewCorrectionFile();
  /// Button 1322: measures the row again; false with the message shown.
  bool RecogniseRow(int row);
  /// Button 1323: the camera over the row's point.
  bool MoveCameraToRow(int row);
  /// Buttons 1308, 1309, 1310 (0, 1, 2): a chosen file becomes the situation's current
  /// one. chosen: the operator's file (null: cancelled). Answers whether the button acts
  /// in the present head situation.
  bool ChooseFile(int which, const std::string* chosen);
  /// The file dialog's set-up of a choose button: extension, default name, filter.
  struct TFileChoice {
    std::string ext, name, filter;
  };
  TFileChoice FileChoiceOf(int which) const;
  bool ChooseButtonActs(int which) const;

  /// The outside correction tool: program path and the runner of a program with its
  /// arguments, whose standard output goes to a file; answers the exit status (-1: it
  /// could not be started). Tests replace the runner.
  std::function<int(const std::vector<std::string>& argv, const std::filesystem::path& output,
                    const std::filesystem::path& workDir)>
      runTool;
  std::string toolName = "QORCTB.exe";
  /// Shows the scanner page's values again after a file or region changed here.
  std::function<void()> refreshScannerPage;
  /// Moves an old tool file "ZUKA.exe" to the tool's name (the dialog's construction).
  void RenameOldToolFile();

  std::vector<TCaliPoint> Points() const {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    return m_points;
  }
  void SetPoints(std::vector<TCaliPoint> points) {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    m_points = std::move(points);
  }
  bool Measured() const { return m_measured; }
  void SetMeasured(bool on) { m_measured = on; }
  const std::string& OutputFile() const { return m_outputFile; }
  const std::string& InputFile() const { return m_inputFile; }
  double Pitch() const { return m_pitch; }
  void SetPitch(double p) { m_pitch = p; }
  double StartX() const { return m_startX; }
  double StartY() const { return m_startY; }
  TOffsetSummary LastSummary() const;
  /// Passes done by the last run.
  int Passes() const { return m_passes; }

  /// The situation of the current head.
  TCaliSituation Situation() const;
  /// The head's matrix as configured.
  std::array<double, 4> Matrix() const;

 private:
  enum class EPass { Done, Stopped };
  void Say(int textId, uint32_t colour);
  void Notice(const std::string& text, int timeoutMs = 0);
  bool SetUpCard();
  EPass MarkPass(CThreadRunner* runner, int pass, const std::array<double, 4>& m);
  /// Measures every point of the pass; *errors counts the recognitions that failed,
  /// also those the operator measured by hand afterwards.
  EPass MeasurePass(CThreadRunner* runner, const std::array<double, 4>& m, int* errors);
  bool MeasureCameraPosition(double* a, double* b);
  bool MoveCamera(CThreadRunner* runner, double dataX, double dataY);
  void CameraOffset(double* cx, double* cy) const;
  void ShowPoint(int row);
  void EndRun();
  /// forMarking: the identity; otherwise the head's configured matrix.
  void LoadCardMatrix(XIScanner& card, int head, bool forMarking);
  bool Running(CThreadRunner* runner) const;
  std::string CurrentFile(const TCaliSituation& s) const;
  bool WriteToolInput(const TCaliSituation& s);
  bool RunTool();
  bool MakeOwnCorrectionTable(const TCaliSituation& s);
  void MarkShape(XIScanner& card, double x, double y, double r, CThreadRunner* runner);

  TSettingsServices m_services;
  ICalibrationMachine& m_machine;
  ICalibrationView& m_view;
  std::filesystem::path m_programDir;
  CParaStore& m_params;
  TCaliValues m_values;
  mutable std::mutex m_pointsLock;  // the worker fills the table, the buttons read it
  std::vector<TCaliPoint> m_points;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_measured{false};
  bool m_generated = false;  // a table of the last generation exists and may be applied
  double m_pitch = 0;
  double m_startX = 0, m_startY = 0;
  uint64_t m_startTick = 0;
  int m_passes = 0;
  int m_identityHead = 0;  // the head whose card matrix the run set to the identity
  std::string m_outputFile;
  std::string m_inputFile = "Points.dat";
  CThreadRunner m_runner;
};

}  // namespace settings
