#pragma once
// DVVisitor, the cutting status monitor. A 300 ms timer on the user-interface thread
// shows the job's progress, line count, data status and run times in the status bar
// and drains the log queue into the daily log file and OpLog; a thread of its own, also
// every 300 ms, shows the stage position, power or platform and the mark scale, moves
// the head markers, switches the camera light off while the vision window is hidden,
// and reports motor faults and axis limits to the main frame.

#include <atomic>
#include <cstdint>
#include <string>

#include "app/shell/core/thread_runner.h"
#include "app/shell/core/timer.h"
#include "platform/core/sync.h"

class CDailyLogFile;
class CLogQueue;
class COpLogWriter;
class CParaStore;
class DVCutter;
struct TRunTiming;

/// What the monitor reads of and shows through the windows around it. The status and
/// progress calls send to the main frame and wait until it has handled them.
class IVisitorLinks {
 public:
  virtual ~IVisitorLinks() = default;
  virtual void ShowStatusText(const std::string& /*text*/, int /*pane*/) {}
  virtual void ShowProgress(int /*done*/, int /*total*/) {}
  /// The view's total cut length in mm (ShowAllDrillsLength).
  virtual double TotalCutLength() { return 0; }
  /// The field-cut preview is shown; redraw it.
  virtual bool FieldPreviewShown() { return false; }
  virtual void PreviewFieldCuts() {}
  /// The document's drawing is ready; move the head and camera crosses (called under
  /// the drawing lock).
  virtual bool DrawingReady() { return false; }
  virtual void ShowHeadMarkers() {}
  /// The outside vision program's main window exists, and is visible.
  virtual bool VisionWindowExists() { return false; }
  virtual bool VisionWindowVisible() { return false; }
  /// The panel's axis lamps refreshed; 1 when no axis is faulty.
  virtual int RefreshAxisStatus() { return 1; }
  /// The panel is idle (start possible, no homing): only then are limits watched.
  virtual bool LimitWatchAllowed() { return false; }
  /// The panel's cycle worker runs.
  virtual bool AutoRepeatRunning() { return false; }
  /// The locator's scale values from its last recognition.
  virtual void Scales(double* x, double* y, double* x2, double* y2) { *x = *y = *x2 = *y2 = 0; }
  /// The last power measured by the power check.
  virtual double LastPower() { return 0; }
  /// The application's drawing lock around the head-marker redraw (null: none).
  virtual platform::Semaphore* DrawLock() { return nullptr; }
};

/// The status texts of the timer pass, as pure rules (tests).
namespace visitor_text {
/// "|  Status:[OK]", the arc-only warning, or the error line; sets the flags the
/// executor keeps.
std::string DataStatus(bool arc, bool segment, bool jump, bool* warning, bool* error);
/// Whether to report and with which done value: total 0 gives step 1; done is clamped to
/// 0..total; a restart reports regardless of the step.
bool ProgressReport(int done, int total, bool restart, int* shownDone, int* shownTotal);
/// A run-time text: hours modulo 24, minutes, seconds and the milliseconds.
std::string RunTime(const std::string& format, int64_t seconds, int milliseconds);
}  // namespace visitor_text

class DVVisitor : public IThreadCallback, public ITimerCallback {
 public:
  static constexpr int kTimerId = 1001;
  static constexpr int kPeriodMs = 300;
  static constexpr uint32_t kStopWaitMs = 1500;

  DVVisitor(DVCutter& cutter, CParaStore& params, IVisitorLinks& links, TRunTiming& timing);
  /// Ends the thread (bounded wait, logged when it does not end; never killed) and the timer.
  ~DVVisitor() override;
  DVVisitor(const DVVisitor&) = delete;
  DVVisitor& operator=(const DVVisitor&) = delete;

  /// Where the timer pass drains the log queue (none: no drain).
  void SetLogDrain(CLogQueue* queue, CDailyLogFile* daily, COpLogWriter* opLog);

  /// Resets the wake event and starts the timer and the thread; 1 when both started.
  int Start();
  /// UI thread only: asks the thread to end, waits up to 1500 ms in 30 ms steps that
  /// let the UI thread handle messages, logs a thread that does not end, stops the
  /// timer and sets the wake event.
  void Stop();

  void OnTimer(int eventId, int timerId, uint64_t time) override;
  int Run(CThreadRunner* runner) override;
  void DrainLogQueue();
  bool IsThreadRunning() const { return m_runner.IsRunning(); }
  /// One pass of the thread's loop on the calling thread (tests).
  void RunThreadPass() {
    bool quit = false;
    ThreadPass(&m_runner, &quit);
  }

 private:
  void ThreadPass(CThreadRunner* runner, bool* quit);
  bool ReadStagePosition(double* x, double* y, double* z);
  int Language() const;
  int MachineType() const;

  DVCutter& m_cutter;
  CParaStore& m_params;
  IVisitorLinks& m_links;
  TRunTiming& m_timing;
  CTimer m_timer{kTimerId, kPeriodMs};
  CThreadRunner m_runner;
  platform::Event m_wake{true, false};
  CLogQueue* m_queue = nullptr;
  CDailyLogFile* m_daily = nullptr;
  COpLogWriter* m_opLog = nullptr;
  double m_threadX = 0, m_threadY = 0;
  double m_timerX = 0, m_timerY = 0;
  bool m_limitSeen = false;
  /// The start tick of the run whose last figures were shown.
  uint64_t m_finalShownFor = 0;
  std::string m_scaleFormat;
  std::string m_lengthFormat;
};
