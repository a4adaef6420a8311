#pragma once
// CProcessControl: the process panel's rules without a window. The panel widget
// (CProcessDialog) forwards its commands and its window messages here; the controller
// checks the machine's safety inputs, drives the outputs and the motion controller
// through the cutting executor, runs the semi-automatic cycle on its own worker thread,
// starts the executor's job thread and keeps the application's run state.
//
// Threads: every command and HandleMessage run on the user-interface thread. The cycle
// worker reaches that thread only by messages to the process panel's port (WM_CYCLE_*),
// and asks the operator only through the prompt service.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/process/process_host.h"
#include "app/process/run_timing.h"
#include "app/process/cycle_locator.h"
#include "app/process/outside_programs.h"
#include "app/shell/core/message_port.h"
#include "app/shell/core/thread_runner.h"

class CParaStore;
class CRunState;
class CUserRights;
class DVCutter;
class IMarkLocator;
class IPromptService;
class CPowerCheck;
namespace platform {
class Event;
class Semaphore;
}  // namespace platform

/// What the controller works with; the application owns all of it.
struct TProcessServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  CRunState* runState = nullptr;
  IPromptService* prompts = nullptr;
  IProcessHost* host = nullptr;           ///< null: no windows
  IProductionModes* modes = nullptr;      ///< null: no production modes
  IMarkLocator* locator = nullptr;       ///< null: no marks
  CUserRights* rights = nullptr;          ///< null: every right granted
  platform::Event* pauseGate = nullptr;   ///< "ProgramPauseEvent"; null: the named event
  platform::Semaphore* drawLock = nullptr;
  /// The settings password of the unlock button; empty: LoadSettingsPassword().
  std::string settingsPassword;
  /// Hands the program's layer parameters to the executor (null: the executor keeps
  /// what it has). Called as a cycle prepares its job, so a change made between runs
  /// is cut with.
  std::function<void()> applyLayerParameters;
};

class CProcessControl {
 public:
  explicit CProcessControl(const TProcessServices& services);
  /// Stops a running cycle worker and waits a bounded time for it; a worker that does
  /// not end is logged, never killed.
  ~CProcessControl();
  CProcessControl(const CProcessControl&) = delete;
  CProcessControl& operator=(const CProcessControl&) = delete;
  /// The executor the panel drives; null without one.
  DVCutter* Cutter() const { return m_s.cutter; }

  /// The panel's window messages: WM_CYCLE_PREPARE, WM_LOCATE_RESULT, WM_CYCLE_CUT,
  /// WM_CYCLE_END, WM_JOB_DONE, WM_FINISH_BEEP, WM_HOME_STARTED, WM_HOME_DONE,
  /// WM_PLATFORM_CHANGED, WM_MARK_RECOG_START, WM_MARK_RECOG_RESULT and WM_MARKING_RUN
  /// (wParam 1 StartMarkingRun, answering 1 when started; 0 EndMarkingRun). Answers the
  /// handler's result (0 for messages it does not know).
  int64_t HandleMessage(const TWindowMessage& message);

  // ---- run control (1940 start, 1941 stop, 1943 pause, 1942 continue) ----
  void OnBtnStart();
  void OnBtnStop();
  void OnBtnPause();
  /// Continue is the operator's explicit resume: after a safety pause (light curtain,
  /// door) nothing moves again until it is called.
  void OnBtnContinue();
  /// The frame's reaction to the emergency-stop input (pressed or released).
  void OnEmergencyStop(bool pressed);
  /// Resets (pause) or sets (resume) the pause gate and the recognition event while the
  /// cycle worker runs; disables pause and enables continue.
  void GatePause(bool pause);
  /// A run that locates needs the camera: the outside vision program's window is shown
  /// when it exists but is hidden and the mark list holds marks. True when shown.
  bool ShowHiddenVisionWindow();
  /// The home-complete flags the machine type needs are all set.
  bool AreAxesHomed();

  // ---- the semi-automatic cycle (1033 repeat, 1001 cut selected) ----
  void OnBtnRepeat();
  /// One cycle for a production run's worker, which waits here until it has ended. A stop
  /// the worker was asked for before the cycle starts keeps it from starting (the panel's
  /// stop found no cycle to stop then), and one asked for while it runs stops it. False,
  /// with `m_bCutOk` 0, when it did not start for that reason.
  bool RunCycleFor(CThreadRunner& worker);
  /// Checks, builds the executor's blocks and starts the job thread.
  void OnBtnCutSelected();
  /// A cut start refused before anything moved: the box, and the cycle worker stops at
  /// its next gate (the cut counts as not done).
  void RefuseCutStart(int textId);
  /// Fills the executor's block list from the document; true when count > 0.
  bool BuildProcessBlocks(int* count, bool* outOfRange);
  bool StartJobThread();
  /// The start step of a marking run that another window's worker drives through
  /// DVCutter::ProcessBlocks (the code window): the layer parameters to the executor and
  /// the heads' laser on, as a job start does. False, with the operator told why, when the
  /// parameters cannot be given or the executor is busy or the laser does not switch on.
  bool StartMarkingRun();
  /// The end of such a run: the scanner stopped and its laser off, as a job end does.
  void EndMarkingRun();
  /// The laser's diode current lies within 0.5 of PrefDev [LASER] LaserIS.
  bool CheckLaserCurrent();
  /// The centre of the contour's block lies outside the current platform's work range.
  bool IsBlockOutOfRange(const DVDrill& drill);
  /// Runs the scan-board program of the document on the calling (worker) thread; 0 when
  /// it ran to its end, 2 when it was stopped.
  int RunScanProgram(CThreadRunner* runner);
  /// The cycle worker's thread runs.
  bool IsCycleRunning() const { return m_repeatRunner.IsRunning(); }
  /// The program closes: a cycle that waits for the operator (a failed locate, a pause)
  /// is asked to end and let through, since nobody will press continue any more.
  void EndCycleForClosing();
  CThreadRunner& RepeatRunner() { return m_repeatRunner; }
  /// Stops the locating pass, the repeat worker and a running cut (scanner stopped,
  /// laser off); what every stop of the panel and of the production runs shares.
  void StopLocatingAndCutting();
  /// The mark locator and the production modes the panel was given (its own empty
  /// ones when none were).
  IMarkLocator& Locator() const { return m_locator; }
  IProductionModes& Modes() const { return m_modes; }
  /// The outside programs the lines' windows started through the panel; the panel ends
  /// them when it goes.
  COutsidePrograms& OutsidePrograms() { return m_outsidePrograms; }

  // ---- homing and zero (1038, 1025, 1036, 1043, 1757) ----
  void OnBtnHome();
  void OnBtnMoveZero();
  void OnBtnMoveLocatePoint();
  void OnBtnSetZero();
  /// The camera-zero check changed; answers the state it keeps (set back without right 310).
  bool OnChkCameraZero(bool checked);
  /// The origin that puts the work zero under the camera of the current platform.
  void GetCameraZeroPosition(double* x, double* y);

  // ---- manual locating (1002, 1031, 1024, 1328) ----
  void OnBtnAddMarks();
  void OnBtnResetMarks();
  void OnBtnApplyMarks();
  /// Radio 1328; answers the camera computation mode kept (0 when refused).
  int OnExpansionRadio();

  // ---- jog and axis status ----
  /// A step-jog button (1079, 1114, 1092, 1121, 1102, 1123, 1108, 1125) with the step in
  /// mm of combo 2049. Ignored (except Z and camera axis) while continuous jog is on.
  void OnJogButton(int buttonId, double stepMm);
  /// Continuous jog: the left button went down on a jog button, or up anywhere.
  void StartContinuousJog(int buttonId);
  void StopContinuousJog(int buttonIdUnderCursor);
  /// The cursor moved over the panel's background: stops a running X or Y jog.
  void StopJogOnMouseMove();
  void SetContinuousJog(bool on) { m_bContinuousJog = on; }
  bool ContinuousJog() const { return m_bContinuousJog; }
  /// 1479 stop XY, 1482 stop Z.
  void OnStopXY();
  void OnStopZ();
  /// Refreshes the axis lamps; 1 when no axis read is faulty.
  int RefreshAxisStatus();

  // ---- auxiliary commands (1009, 1013, 1464, 1109, 1859, 1848, 1493/1494) ----
  void OnBtnAbort();
  void OnBtnStopCut();
  void OnBtnUnload();
  void OnBtnVacuum();
  void RefreshVacuumButton();
  /// The red pilot light; answers the button's new text.
  std::string OnBtnRedLight(const std::string& currentText);
  void OnBtnResetCount();
  /// Radio 1493 gives 1, 1494 gives 2.
  void OnPlatformRadio(int platform);
  /// The platform radio's member (0 platform 1, 1 platform 2), set without acting.
  void SetPlatformRadio(int index) { m_nPlatformRadio = index; }
  int PlatformRadio() const { return m_nPlatformRadio; }

  // ---- protected settings and board thickness (1526, 1869, 1937, 1377, 2060-2062) ----
  /// Each answers the state the check box must show.
  bool OnChkNoAutoLocate(bool checked);
  /// Check 1542: marks use their own templates (UseMarkPointBindMode), saved at once.
  void OnChkBindTemplate(bool checked);
  bool OnChkProcessAll(bool checked);
  bool OnChkUseAutomation(bool checked);
  void OnBtnUnlock();
  void OnBtnMeasureThickness();
  void OnBtnMoveFocus(double thickness);
  void OnThicknessEdited(double thickness);

  // ---- what the widget shows ----
  TPanelButtons Buttons() const;
  /// A production line that runs its own cycle sets the run buttons (start, stop,
  /// pause, continue) and the panel's run state itself.
  void SetRunButtons(bool start, bool stop, bool pause, bool resume);
  /// Pause and continue only, start and stop as they are.
  void SetPauseButtons(bool pause, bool resume);
  void SetLineRunState(bool running) { EnterRunState(running); }
  /// The run state of an array run, from its start to its end whether or not a copy
  /// was cut; the panel's commands stay as the array window keeps them.
  void SetArrayRunState(bool running);
  /// The panel's jog controls, as the production runs switch them off and on.
  void EnableJogControls(bool enable) { m_host.EnableJogControls(enable); }
  void EnableZeroButtons() { m_host.EnableZeroButtons(); }
  unsigned ProcessCount() const { return m_nProcessCount; }
  int Cycles() const { return m_nCycles; }
  /// The finished-cycle count back to 0 (the cut test counts its own cycles).
  void ResetCycles() { m_nCycles = 0; }
  /// The motor-alarm flag of axis 0..2 (X, Y, Z), taken and cleared.
  bool TakeMotorAlarm(int axis) { return axis >= 0 && axis < 3 && m_motorAlarm[axis].exchange(0) != 0; }
  bool ArrayMode() const { return m_bArrayMode; }
  void SetArrayMode(bool on) { m_bArrayMode = on; }
  int CameraCalcMode() const { return m_nCameraCalcMode; }
  void SetCameraCalcMode(int mode) { m_nCameraCalcMode = mode; }
  double BoardThickness() const { return m_dBoardThickness; }
  /// The run clock the status monitor reads.
  TRunTiming& Timing() { return m_timing; }
  /// The last power measured by the power check (shown by the status monitor).
  double LastMeasuredPower() const;
  /// The cycle's power check and compensation (the program installs its hooks).
  CPowerCheck& PowerCheck() { return *m_powerCheck; }

  // The cycle handshake flags (read and written by the array run and the workers).
  std::atomic<int> m_bJobPrepared{0};
  std::atomic<int> m_bCutRunning{0};
  std::atomic<int> m_bCutOk{0};
  std::atomic<int> m_bCycleEnded{0};
  /// Set when the panel has started the job thread (the cycle waits for it to end).
  std::atomic<int> m_bJobStarted{0};
  std::atomic<int> m_bStoppedByUser{0};
  std::atomic<int> m_bStartRequested{0};
  std::atomic<int> m_bPlat1Busy{1};
  std::atomic<int> m_bPlat2Busy{1};

 private:
  class CCycleWorker;
  friend class CCycleWorker;

  // run control
  void CommonStop();
  bool DoorOpen();
  bool InputInterrupted(int bit, bool reverse);
  bool HandOver(IProductionModes::EMode mode, IProductionModes::EAction action, const char* what);
  bool LaserStatusRefuses();
  // cycle
  int64_t OnCyclePrepare();
  int64_t OnCycleCut();
  int64_t OnCycleEnd(int result);
  int64_t OnJobDone(int result);
  int64_t OnFinishBeep();
  void EnterRunState(bool running);
  // homing
  int64_t OnHomeStarted();
  int64_t OnHomeDone();
  /// Homing is over for the panel: the run state, the home button and the flag.
  void EndHomingState();

  // helpers
  int MachineType() const;
  bool Automation() const;
  bool HasRight(int right, int timeoutMs);
  void Log(int level, const std::string& text);
  void LogId(int level, int id);
  int Ask(const std::string& text, int icon, int buttons, int timeoutMs, const std::string& caption = "Corvane");
  void Show(int id, int icon = 1, int timeoutMs = 0, const std::string& caption = "Corvane");
  void Send(const char* command);
  int QueryInt(const char* command);
  void NotifyPanel();
  void SetStatusText(const std::string& text, int pane);
  platform::Event& Gate();
  void SaveProcessCount();

  TProcessServices m_s;
  IProcessHost m_noHost;
  IProductionModes m_noModes;
  std::unique_ptr<IMarkLocator> m_noLocator;
  IProcessHost& m_host;
  IProductionModes& m_modes;
  IMarkLocator& m_locator;
  std::shared_ptr<platform::Event> m_namedGate;
  std::shared_ptr<platform::Event> m_recogEvent;
  std::unique_ptr<CCycleWorker> m_worker;
  std::unique_ptr<CPowerCheck> m_powerCheck;
  CThreadRunner m_repeatRunner;
  COutsidePrograms m_outsidePrograms;

  mutable std::mutex m_buttonMutex;
  TPanelButtons m_buttons;
  TRunTiming m_timing;
  std::atomic<unsigned> m_nProcessCount{0};
  std::atomic<int> m_nCycles{0};
  std::atomic<bool> m_bArrayMode{false};
  std::atomic<bool> m_bHoming{false};
  bool m_bCameraZero = false;
  bool m_bContinuousJog = false;
  int m_nCameraCalcMode = 0;
  int m_nSelectedCount = 0;
  int m_nPlatformRadio = 0;
  double m_dBoardThickness = 0;
  int64_t m_nCycleStartSecond = 0;
  // Axis lamp cache: per axis positive limit, negative limit, home, alarm; -1 unknown.
  int m_lamps[3][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
  // Set when the axis check finds X, Y or Z newly in alarm; the move test takes them.
  std::atomic<int> m_motorAlarm[3] = {0, 0, 0};
  // Continuous jog flags of 1114, 1079, 1092, 1121, 1125, 1108.
  bool m_jogRunning[6] = {false, false, false, false, false, false};
};
