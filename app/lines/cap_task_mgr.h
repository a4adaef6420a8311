#pragma once
// CCapTaskMgr: the reel (roll-material) line's task manager. It works through the reel
// dialog's file queue row by row: the dialog loads each file, one processing pass of
// the panel processes a sheet, and two cut-and-pull threads advance the material by the
// sheet and cut the finished pieces off where they reach the knives. It keeps the
// laser's power within limits, counts the pieces back into the queue and writes the
// production log.
//
// Threads: Start, Pause, Resume and Stop on the user-interface thread; Run on the
// manager runner; the two cut-and-pull threads on runners 1 and 2. The window and the
// document are reached only through IReelWindow, whose implementation hands the call
// to the user-interface thread and waits; every call goes through WithWindow, so the
// dialog can go while a run is under way (ReleaseWindow). Hand-over between the
// threads is by the atomic flags below, polled.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/lines/reel_queue.h"
#include "app/shell/core/thread_runner.h"

class CCapLogWriter;
class CParaStore;
class DVCutter;
class IMarkLocator;
class IPromptService;
namespace platform {
class Event;
}

/// The laser type number of the machine: the hardware number of HwConf.dat (0 without
/// a device factory).
int LaserTypeNumber(DVCutter& cutter);

/// The reel dialog as the manager sees it. Calls come from the manager's threads; an
/// implementation with windows runs them on the user-interface thread.
class IReelWindow {
 public:
  virtual ~IReelWindow() = default;
  /// The queue rows as they stand.
  virtual std::vector<TReelQueueRow> Rows() = 0;
  /// WM_REEL_JOB_CMD, waited for: 0 load the current row, 1 reload it, 2 the section
  /// mark offset, 3 move the job data by the section move, 4 undo that move.
  virtual int JobCommand(int what) = 0;
  /// WM_REEL_LASER_SETUP: runs PrepareLaser(force, apply); wait: sent, else posted.
  virtual void LaserSetup(int force, int apply, bool wait) = 0;
  /// Column 3 of a row, then the queue file is saved.
  virtual void SetRemaining(int row, const std::string& text) = 0;
  virtual void SelectRow(int /*row*/) {}
  /// Takes a row out of the queue's selection (its knife lists are built).
  virtual void DeselectRow(int /*row*/) {}
  virtual void LockForRun(bool /*enable*/) {}
  virtual void RefreshOutputButtons() {}
  /// The pause-after-one-sheet box 2060 and its clearing.
  virtual bool SheetPause() { return false; }
  virtual void ClearSheetPause() {}
  /// WM_PLATFORM_CHANGED: head 1, platform 1.
  virtual void PlatformChanged() {}
  /// The queue's Add and Delete buttons during a processing pass.
  virtual void EnableQueueEdits(bool /*enable*/) {}
};

/// The document as the file load needs it (user-interface thread).
struct TReelDocLink {
  /// Opens the job file as the document; false when it could not.
  std::function<bool(const std::string&)> openJob;
  /// Extents of all contours of the document; false when there are none.
  std::function<bool(double* minX, double* minY, double* maxX, double* maxY)> jobExtents;
  /// Moves all job data by minus the vector (undo record); and undoes that move.
  std::function<void(double dx, double dy)> moveOrigin;
  std::function<void()> undoMove;
};

struct TReelServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  IPromptService* prompts = nullptr;
  platform::Event* pauseGate = nullptr;  ///< null: the named "ProgramPauseEvent"
  CCapLogWriter* capLog = nullptr;       ///< null: no production log
  TReelDocLink doc;
  /// One processing pass of the panel (its repeat command); returns when it ended.
  std::function<void(CThreadRunner*)> processPass;
  /// The panel's pause command (from a worker thread) and its stop of a running pass.
  std::function<void()> pauseLine;
  std::function<void()> stopPanelWork;
  /// The panel's run buttons: start, pause, continue, stop enabled.
  std::function<void(bool, bool, bool, bool)> panelButtons;
  /// Only the panel's pause and continue buttons; start and stop stay as they are.
  std::function<void(bool pause, bool resume)> pauseButtons;
  std::function<void(bool running)> setRunState;
  /// Locating marks in the panel's list.
  std::function<int()> markCount;
  /// Reads power meter 1 or 2 in watts; null: no meter (a check fails).
  std::function<double(int meter)> readPowerMeter;
  /// A compensated power (whole percent) for process layer 1 (the layer window).
  std::function<void(int percent)> storeLayerPower;
  /// The mark locator: section marks and their offsets, the first mark. Null: no marks.
  IMarkLocator* locator = nullptr;
  /// The offsets X and Y the last mark recognition found; false when there are none.
  std::function<bool(double& x, double& y)> markOffsets;
  /// Selects every drill of the document and marks it for cutting, then unselects it in
  /// the canvas (user-interface thread); the fly pass takes the marked drills.
  std::function<void()> selectAllForCut;
  /// Physical and available memory in MiB; false when unknown. Null: the system's.
  std::function<bool(long long* totalMiB, long long* availableMiB)> memoryStatus;
  /// The cut length of the loaded job as the view totals it (mm); null: none.
  std::function<double()> totalCutLength;
};

class CCapTaskMgr;

/// One cut-and-pull thread (head 1 with knife 1, or head 2 with knife 2).
class CLaserCutPullMatrialCallback : public IThreadCallback {
 public:
  CLaserCutPullMatrialCallback(CCapTaskMgr& manager, int head) : m_mgr(manager), m_head(head) {}
  int Run(CThreadRunner* runner) override;
  void CutTail(CThreadRunner* runner);

 private:
  CCapTaskMgr& m_mgr;
  int m_head;
};

class CCapTaskMgr : public IThreadCallback {
 public:
  explicit CCapTaskMgr(const TReelServices& services);
  ~CCapTaskMgr() override;
  CCapTaskMgr(const CCapTaskMgr&) = delete;
  CCapTaskMgr& operator=(const CCapTaskMgr&) = delete;
  /// The services the program gave the manager.
  const TReelServices& Services() const { return m_s; }

  /// The reel dialog (null until it was opened, and once it has gone).
  void SetWindow(IReelWindow* window);
  IReelWindow* Window() const;
  /// The dialog goes: no call reaches it from now on. Returns once the calls already
  /// under way have ended; serve runs the dialog's thread's pending work meanwhile,
  /// for those calls wait for that thread. Nothing when window is not the dialog set.
  void ReleaseWindow(IReelWindow* window, const std::function<void()>& serve);
  /// The dialog closes with the program: a run under way is stopped first, so no line
  /// thread goes on as if the queue were empty, then the dialog is released
  /// (serveWindow as for ReleaseWindow) and the run's end is awaited for at most
  /// waitMs, serveRun running the dialog's thread's pending work meanwhile.
  void CloseWindow(IReelWindow* window, const std::function<void()>& serveWindow,
                   const std::function<void()>& serveRun, uint32_t waitMs = 10000);

  void Start();
  void Pause();
  /// A worker thread pauses the line as the operator would, through the panel's pause
  /// (its outputs and log line); without a panel, the manager's own pause.
  void PauseFromLine();
  void Resume();
  void Stop();
  int Run(CThreadRunner* runner) override;
  bool IsRunning() const { return m_runner.IsRunning(); }
  /// The main frame's knife-done handling finished.
  void OnKnifeDone() { m_knifeDonePending = 0; }

  // ---- user-interface thread, reached through IReelWindow ----
  bool LoadCurrentFile();
  void ReloadCurrentFile();
  void PrepareLaser(int force, int apply);
  /// Shifts (or, with the section table, reselects) the locating marks for the section.
  void ApplySectionMarkOffset();
  /// Section move handed to the job data (JobCommand 3).
  double SectionMove() const { return m_sectionMove; }

  // ---- manager thread ----
  bool BuildKnifeLists();
  bool CheckKnifeConsistency();
  void ProcessSheet();
  void NextSection();
  bool IsQueueFinished();
  int CheckLaserStatus();
  bool CheckPower();
  bool CheckPowerTwoHeads();
  bool CompensatePower();
  /// Marks a test pattern at the mark code position and has the camera(s) find it.
  bool CheckPowerByVision(CThreadRunner* runner);
  bool RecogniseDirection();
  /// The fly pass of mixed processing: hand the job to the fly library and plan it
  /// (after a load), and fly it once (after each sheet).
  bool PrepareFly2D();
  bool RunFly2D(CThreadRunner* runner);

  // ---- the cut-and-pull threads ----
  int PullMaterialHead1(double length, CThreadRunner* runner);
  int PullMaterialHead2(double length, CThreadRunner* runner);
  void CutKnife1(CThreadRunner* runner);
  void CutKnife2(CThreadRunner* runner);

  /// The shift a minute of the day opens a production-log row for: 1 morning
  /// (08:01-08:29), 2 evening (20:01-20:29), 0 none.
  static int ShiftOfMinute(int minuteOfDay);

  // ---- flags and lists (shared with the threads and the dialog) ----
  std::atomic<int> m_aborted{0};
  std::atomic<int> m_tailValid{0};
  std::atomic<int> m_queueChanged{0};
  std::atomic<int> m_queueIdle{1};
  std::atomic<int> m_fileLoaded{0};
  std::atomic<int> m_knife1Idle{1};
  std::atomic<int> m_knife2Idle{1};
  std::atomic<int> m_laserReady{1};
  std::atomic<int> m_laserSetupDone{1};
  std::atomic<int> m_knifeDonePending{0};
  std::atomic<int> m_currentRow{-1};
  std::atomic<int> m_remaining{0};

  /// Per head (index 0 head 1, 1 head 2): distances to the next cuts, the working copy,
  /// the pieces left in transit when a run ended, and the thread's positions.
  struct THeadLists {
    std::vector<double> distances, spare, tail;
    int sheetIndex = 0, knifeIndex = 0, cutCount = 0, countBase = 0;
  };
  THeadLists m_head[2];
  std::vector<double> m_sheetLengths;
  /// Written by the manager thread, read by the job thread.
  std::atomic<int> m_sectionIndex{0};
  int SectionIndex() const { return m_sectionIndex; }
  std::vector<double> m_sectionTable;  ///< run-time section lengths (marker variant)

  /// The work mode of this run (forced to 0 in axis mode 3 and for single-head 1).
  int WorkMode() const { return m_workMode; }
  /// Sets the run's work mode outside a run (the checks of a single head or both).
  void SetRunWorkMode(int mode) { m_workMode = mode; }
  /// The text of the last laser check that failed.
  std::string LaserFault() const;
  /// Waits on the pause gate; false when the runner was asked to stop.
  bool PassGate(CThreadRunner* runner);
  /// Alarm outputs around a box the calling thread waits for.
  /// alsoSend: a controller line sent with the alarm outputs (the knife alarms lift "M31").
  void Alarm(const std::string& text, int timeoutMs = 0, const std::string& alsoSend = std::string());
  void Prompt(const std::string& text, int timeoutMs = 0);
  /// The box alone, logged, without the alarm outputs or the lamp.
  void Show(const std::string& text);
  int SectionCount() const;
  /// What a pull adds for the located marks: the recognised offset along the material
  /// (Y when it runs lengthwise, else X), negated unless it runs in on the right.
  double MarkOffsetPull();
  bool MarksExist();
  void Send(const std::string& command);
  double QueryNumber(const std::string& command);
  CParaStore& Params() const { return *m_s.params; }
  DVCutter& Cutter() const { return *m_s.cutter; }
  CThreadRunner& ManagerRunner() { return m_runner; }
  CThreadRunner& Runner(int head) { return head == 1 ? m_runner1 : m_runner2; }

 private:
  bool StartCutters(bool tailMode);
  void EndOfRun();
  void WriteFileRow();
  void WriteShiftRow(int minuteOfDay);
  void RebuildForEditedQueue();
  /// Ends the cycle at a row that cannot be processed.
  void AbandonRow();
  bool RunStartChecks();
  void SetLaser(double power, int frequency);
  /// The laser's frequency or power alone (through the binary-frame interface on
  /// hardware 26 and 36).
  void SetLaserFrequency(int frequency);
  void SetLaserPower(double power);
  /// settleMs: the wait between arriving at the detector and switching the laser on.
  double MeasureAtDetector(int meter, double x, double y, uint32_t settleMs = 0);
  double Layer1Power() const;
  bool MemoryStatus(long long* totalMiB, long long* availableMiB) const;
  void LogMemory();
  int Layer1Frequency() const;
  /// Runs f with the reel dialog, which cannot go while f runs; false (f not run) when
  /// there is none.
  bool WithWindow(const std::function<void(IReelWindow&)>& f);
  /// The dialog's queue rows; none without the dialog.
  std::vector<TReelQueueRow> QueueRows();

  TReelServices m_s;
  std::shared_ptr<platform::Event> m_namedGate;
  std::shared_ptr<platform::Event> m_recogEvent;
  // The dialog and the number of calls under way through it, under m_windowLock.
  mutable std::mutex m_windowLock;
  IReelWindow* m_window = nullptr;
  int m_windowCalls = 0;
  int m_state = 2;
  int m_totalCount = 0;
  int m_remainingAtLoad = 0;
  int m_piecesLogged = 0;
  int m_checkIndex = 0;
  int m_sheetsSincePowerCheck = 0;
  int m_sheetsSinceVisionCheck = 0;
  int m_promptCounter = 0;
  int m_workMode = 0;
  bool m_firstFile = true;
  bool m_tailMode = false;
  bool m_morningRow = false;
  bool m_eveningRow = false;
  double m_sheetArea = 0;
  double m_drawingLength = 0;
  double m_fileOriginX = 0, m_fileOriginY = 0;
  double m_sectionMove = 0;
  double m_laserPower = -1;
  int m_laserFrequency = -1;
  std::atomic<int> m_powerHigh{0};
  mutable std::mutex m_faultLock;
  std::string m_laserFault;
  CLaserCutPullMatrialCallback m_thread1{*this, 1};
  CLaserCutPullMatrialCallback m_thread2{*this, 2};
  CThreadRunner m_runner{nullptr, "reel manager"};
  CThreadRunner m_runner1{nullptr, "reel cutter 1"};
  CThreadRunner m_runner2{nullptr, "reel cutter 2"};
};
