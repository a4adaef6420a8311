#pragma once
// CDualLine: the dual-platform line without a window. It owns the cycle thread that
// alternates the two platforms on the laser, the two platform workers of the PLC and
// camera-axis variants, and the array pass over a platform's block grid. The line
// dialog (CDpaParaDlg) shows it; the process panel's start, stop, pause and continue
// reach it through the production modes.
//
// Threads: StartCycle, StopCycle, PauseCycle, ContinueCycle and OnBackAtLoad run on
// the user-interface thread; Run, the workers and ProcessArray on their own threads.
// They reach the windows only through IDualLineView, whose implementation hands each
// call over to the user-interface thread itself, and the operator only through the
// prompt service.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/lines/dual_line_rules.h"
#include "app/shell/core/thread_runner.h"
#include "app/shell/prompt_service.h"

class CBlockSelectGrid;
class CParaStore;
class CProcessControl;
class DVCutter;
class IMarkLocator;
class XIMCC;
namespace platform {
class Event;
}

/// What the line shows and asks of its dialog; every call may come from a worker.
class IDualLineView {
 public:
  virtual ~IDualLineView() = default;
  /// The whole dialog is enabled (idle) or disabled (cycle running).
  virtual void EnableDialog(bool /*enable*/) {}
  /// The processed count of platform 1 (2119) or 2 (2120).
  virtual void ShowCount(int /*platform*/, int /*count*/) {}
  /// Loads the platform's job file as the current job; returns once it is loaded.
  virtual void LoadPlatformFile(int /*platform*/) {}
  /// Posted: the platform was sent back to loading (the dialog calls OnBackAtLoad).
  virtual void PlatformBackAtLoad(int /*platform*/) {}
  /// Posted at the cycle's end: the panel's platform radios follow the platform.
  virtual void PlatformChanged(int /*platform*/) {}
  /// Timer 101 (the pass time display) on or off.
  virtual void PassTimer(bool /*on*/) {}
  /// Part 0 of the status bar.
  virtual void StatusText(const std::string& /*text*/) {}
  /// The block grid's colours changed.
  virtual void GridChanged() {}
  /// The contours cut by the last block are made processable again; waits for it.
  virtual void RearmDrills() {}
  /// The panel's module-locate mode (box 1527): each locate module is located by its
  /// own marks.
  virtual bool ModuleLocateMode() { return false; }
  /// Before a module's run: every contour off the cut (1054), then the main frame's
  /// mark list reset (WM_RESET_MARK_LIST); each returns once done.
  virtual void ClearCutMarks() {}
  virtual void ResetMarkList() {}
  /// Selects the drills of locate module m before its run.
  virtual void SelectModuleDrills(int /*module*/) {}
  virtual int LocateModuleCount() { return 0; }
  /// The start-block dialog (591), both numbers preset 1; false when the numbers were
  /// refused (the operator has been told).
  virtual bool AskStartBlocks(int* /*block1*/, int* /*block2*/) { return true; }
  /// The panel's platform radios 1493 and 1494.
  virtual void EnablePlatformRadios(bool /*enable*/) {}
  /// The height of all drills' bounding rectangle (0 when nothing is selected).
  virtual double DrawingHeight() { return 0; }
  /// The locate-failure counter of a platform (2615, 2616).
  virtual void ShowLocateFailures(int /*platform*/, int /*count*/) {}
};

/// The camera-axis locating of one block by the mark locator.
struct TDualLocator {
  /// Starts locating the current block of the platform; false when it cannot start.
  std::function<bool(int platform)> start;
  /// The locating still runs.
  std::function<bool()> running;
  /// A recognition pass of the locator still runs (one can outlive its stopped locate).
  std::function<bool()> passRunning;
  /// Stops a running locate.
  std::function<void()> stop;
  /// Keeps the locator's current result for a block / hands it back (array locating).
  std::function<void(int platform, int block)> keepResult;
  std::function<void(int platform, int block)> applyResult;
  /// Boards rejected by the locator on a platform.
  std::function<int(int platform)> failures;
};

/// The robot-arm loader, when one serves the line.
struct TDualArm {
  std::function<bool()> start;
  std::function<void()> stop;
  std::function<bool()> running;
  std::function<void()> stopJogs;
  std::function<void(double)> moveAxis6;
  std::function<bool(int platform)> busyOn;
  std::function<bool(int platform)> cleanRequested;
  std::function<void(int platform)> clearCleanRequest;
};

struct TDualLineServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  CProcessControl* panel = nullptr;
  IPromptService* prompts = nullptr;
  IMarkLocator* locator = nullptr;       ///< null: the array pass refuses (32939)
  platform::Event* pauseGate = nullptr;  ///< null: the named "ProgramPauseEvent"
  IDualLineView* view = nullptr;         ///< null: nothing shown (the array pass refuses)
  TDualLocator locate;
  TDualArm arm;
};

class CDualLine;

/// One platform's worker: the PLC sequence or the camera-axis sequence.
class CPlatProcessCallback : public IThreadCallback {
 public:
  CPlatProcessCallback(CDualLine& line, int platform);
  int Run(CThreadRunner* runner) override;
  int RunPlcSequence(CThreadRunner* runner);
  int RunCameraSequence(CThreadRunner* runner);
  CThreadRunner& Runner() { return m_runner; }
  int State() const { return m_state; }
  int Platform() const { return m_platform; }

 private:
  bool WaitInPosition(CThreadRunner* runner, uint32_t pollMs);
  /// ShowWaiting with a text of three languages taking the platform and one number.
  void TellWaiting(const char* simplified, const char* english, const char* traditional, int what);
  void MoveY(double absoluteY);
  void FinishBoard();
  bool Clean(CThreadRunner* runner);

  CDualLine& m_line;
  const int m_platform;
  std::atomic<int> m_state{0};
  double m_boardOriginX = 0;
  double m_boardOriginY = 0;
  CThreadRunner m_runner;
};

class CPlat1ProcessCallback : public CPlatProcessCallback {
 public:
  explicit CPlat1ProcessCallback(CDualLine& line) : CPlatProcessCallback(line, 1) {}
};
class CPlat2ProcessCallback : public CPlatProcessCallback {
 public:
  explicit CPlat2ProcessCallback(CDualLine& line) : CPlatProcessCallback(line, 2) {}
};

class CDualLine : public IThreadCallback {
 public:
  CDualLine(const TDualLineServices& services, CBlockSelectGrid& grid);
  ~CDualLine() override;
  CDualLine(const CDualLine&) = delete;
  CDualLine& operator=(const CDualLine&) = delete;

  // ---- the cycle ----
  /// The panel's start in mode 1 with automation; false when refused.
  bool StartCycle();
  void StopCycle();
  void PauseCycle();
  void ContinueCycle();
  int Run(CThreadRunner* runner) override;
  bool IsRunning() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  CThreadRunner& Runner() { return m_runner; }
  /// WM_PLAT1_BACK_AT_LOAD / WM_PLAT2_BACK_AT_LOAD: waits for the Y motor in place,
  /// then releases the clamp.
  void OnBackAtLoad(int platform);
  /// WM_UNLOAD_DONE_PULSE: output 14 for UnloadFinishOutTime seconds.
  void OnUnloadDonePulse();

  // ---- the array pass ----
  void ProcessArray();
  void ShowArrayProgress(int column, int row, const std::string& text);

  // ---- moves ----
  void MovePlat1ToLoad();
  void MovePlat2ToLoad();
  void MovePlat1ToUnload();
  void MovePlat2ToUnload();
  void MovePlat1ToLocate();
  void MovePlat2ToLocate();

  // ---- working copies the dialog edits ----
  struct TGrid {
    int numberX = 2;
    int numberY = 2;
    double pitchX = 0;
    double pitchY = 0;
  };
  TGrid& Grid() { return m_gridValues; }
  CBlockSelectGrid& BlockGrid() { return m_grid; }
  /// Per-block offsets of a platform (1 or 2), X and Y tables of kOffsetBlocks.
  std::array<double, dual_line::kOffsetBlocks>& OffsetX(int platform) { return platform == 1 ? m_offX1 : m_offX2; }
  std::array<double, dual_line::kOffsetBlocks>& OffsetY(int platform) { return platform == 1 ? m_offY1 : m_offY2; }
  /// Reloads the four tables: entries 0..63 from PrefCtrl.ini, the rest 0.
  void LoadOffsets();
  /// Grid counts and pitch from PrefCtrl.ini.
  void LoadGrid();

  std::atomic<int> testMode{0};
  std::atomic<int> localBlockLocate{0};
  int Count(int platform) const { return platform == 1 ? m_count1 : m_count2; }
  void ClearCounts();
  int CurrentBlock(int platform) const { return platform == 1 ? m_block1 : m_block2; }
  void SetCurrentBlock(int platform, int block) { (platform == 1 ? m_block1 : m_block2) = block; }
  /// The pass start (seconds since 1970) for the time display; 0 outside a pass.
  long long PassStart() const { return m_passStart; }
  /// Blocks processed by the last array pass.
  int ProcessedBlocks() const { return m_processedBlocks; }

  // Hand-over flags of the line (the panel's ready flags are its platform flags).
  std::atomic<int> blockSet{0};
  std::atomic<int> currentPlatform{0};
  std::atomic<int> passFlag[3] = {0, 0, 0};
  std::atomic<int> partFlag[3] = {0, 0, 0};
  /// The platform stands at unloading (PLC sequence).
  std::atomic<int> atUnload[3] = {0, 0, 0};
  /// Takes the laser for a platform's pass: one atomic step, so two workers never win
  /// together. False when another pass holds it.
  bool TryTakeLaser() {
    int expected = 0;
    return m_busy.compare_exchange_strong(expected, 1);
  }
  void ReleaseLaser() { m_busy = 0; }
  /// Takes the block-set flag for a platform's locate: one atomic step, so the two
  /// camera-axis workers never start the one mark locator together. False while the
  /// other worker holds it.
  bool TryTakeBlockSet() {
    int expected = 0;
    return blockSet.compare_exchange_strong(expected, 1);
  }
  bool LaserBusy() const { return m_busy != 0; }
  /// Located origin per block (camera-axis array locating).
  struct TOrigin {
    double x = 0, y = 0;
  };
  TOrigin LocatedOrigin(int platform, int block) const;

  int Language() const;
  std::string T(int id) const;
  CPlatProcessCallback& Worker(int platform) { return platform == 1 ? static_cast<CPlatProcessCallback&>(m_plat1) : m_plat2; }

 private:
  friend class CPlatProcessCallback;
  XIMCC* Mcc() const;
  XIMCC* PlatformMcc() const;
  void GetOrigin(int platform, double* x, double* y) const;
  void SetOrigin(int platform, double x, double y) const;
  void Send(const char* command) const;
  int QueryInt(const char* command) const;
  void Log(const std::string& text, int level = 1) const;
  /// What the line waits for, in the status bar and the log: a wait without time-out
  /// must say what it waits for.
  void ShowWaiting(const std::string& text);
  int Box(const std::string& text, IPromptService::EIcon icon, int timeoutMs = 0,
          const std::string& caption = "Corvane") const;
  bool CurtainInterrupted(int bit) const;
  bool Ready(int platform) const;
  void SetReady(int platform, bool ready);
  platform::Event& Gate();
  void EndCycle(int savedAutoPullout);
  /// The alternating loop has no platform workers to clean a platform: one the arm has
  /// emptied is ready for the next board as soon as it stands at loading, and the arm's
  /// hold on it is released there.
  void ReleaseArmHolds();
  /// One platform pass of the alternating loop; false when a stop ended the cycle.
  bool AlternatingPass(int platform);
  bool StopRequested() const { return m_runner.IsStopRequested(); }
  void StartRecord(std::time_t* start);
  void EndRecord(std::time_t start, int blocks, bool ok);
  bool RunBlock(int platform);
  void MoveToLoad(int platform);
  /// The panel's run buttons as the line wants them; applied again after every run of
  /// the panel, whose own end of a job frees its start button.
  void SetButtons(bool start, bool stop, bool pause, bool resume);
  /// The buttons of a running cycle: pause, or continue when a pause was pressed while
  /// the cycle was getting ready.
  void SetRunningButtons();
  void ApplyButtons();
  // The buttons' value and its application to the panel, under m_buttonLock.
  void SetButtonsLocked(bool start, bool stop, bool pause, bool resume);

  TDualLineServices m_s;
  CBlockSelectGrid& m_grid;
  IDualLineView m_noView;
  IDualLineView& m_view;
  std::shared_ptr<platform::Event> m_namedGate;
  std::shared_ptr<platform::Event> m_recogEvent;
  TGrid m_gridValues;
  std::array<double, dual_line::kOffsetBlocks> m_offX1{}, m_offY1{}, m_offX2{}, m_offY2{};
  std::array<TOrigin, 100> m_located1{}, m_located2{};
  std::atomic<int> m_busy{0};
  std::atomic<int> m_count1{0}, m_count2{0};
  std::atomic<int> m_block1{0}, m_block2{0};
  std::atomic<long long> m_passStart{0};
  std::atomic<int> m_processedBlocks{0};
  // The panel's thread and the cycle thread both set the buttons: each setting and its
  // application to the panel happen under this lock, so the last one decided is the one
  // shown.
  std::mutex m_buttonLock;
  std::atomic<int> m_buttons{1};  // bits: start 1, stop 2, pause 4, continue 8
  CPlat1ProcessCallback m_plat1;
  CPlat2ProcessCallback m_plat2;
  CThreadRunner m_runner;
};
