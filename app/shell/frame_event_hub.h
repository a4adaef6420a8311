#pragma once
// The main frame's machine-event hub: the WM_USER messages that the executor's
// button-poll thread, the status monitor, the robot arm, the knife sequences and
// start-up post or send to the main frame, turned into process-panel commands,
// controller writes, output bits, logs and alarm boxes. Everything here runs on the
// user-interface thread, one message at a time; it holds no Qt, so tests drive it
// with a controller on the simulated machine and a scripted prompt service.
//
// The machine's state comes from the application's run state, never from a widget.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/core/message_port.h"

class CParaStore;
class CRunState;
class IPromptService;

/// What the hub does to the machine: the primary controller's command lines and the
/// executor's IO helpers.
class IFrameMachine {
 public:
  virtual ~IFrameMachine() = default;
  /// A controller command and its reply ("" when there is none).
  virtual std::string Query(const std::string& command) = 0;
  /// A controller command whose reply is dropped.
  virtual void Send(const std::string& command) = 0;
  /// Sets or clears a bit of the controller's output word.
  virtual void SetOutputBit(int bit, bool on) = 0;
  /// A debounced bit of the controller's input word.
  virtual bool ReadInputBit(int bit) = 0;
  /// Waits while the user-interface thread's messages are handled.
  virtual void WaitWithMessages(uint32_t milliseconds) = 0;
  /// Waits without handling messages.
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual void ApplyAxisSpeeds(int set) = 0;
  /// Starts a move of a mapped axis to a position relative to the work origin.
  virtual void MoveAxis(int axis, double position) = 0;
  /// The work origin of platform 1 or 2, mm.
  virtual void GetOrigin(int platform, double& x, double& y) = 0;
  /// The executor's current platform (1 or 2).
  virtual int CurrentPlatform() = 0;
  /// Laser emission off through the source's own switch.
  virtual void LaserEmissionOff() = 0;
  virtual void ScannerLaserOff() = 0;
  /// Three alarm pulses of 500 ms.
  virtual void PulseAlarm() = 0;
  /// Clears bits of the IO board's extended output word (read, mask, write back).
  virtual void ClearExtendedOutputBits(uint32_t mask) = 0;
};

/// The process panel's commands and the run facts the hub needs besides the run state.
class IFramePanel {
 public:
  virtual ~IFramePanel() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Continue() = 0;
  virtual void Home() = 0;
  /// The emergency-stop handling; pressed 1, released 0.
  virtual void EmergencyStop(int64_t pressed) = 0;
  /// The auto-repeat worker runs.
  virtual bool RepeatWorkerRunning() const = 0;
  /// Platform 1 or 2 is loaded and processing (dual-platform line).
  virtual bool PlatformBusy(int platform) const = 0;
  virtual void SetPlatformBusy(int platform, bool busy) = 0;
  /// The buttons 1458 and 1462 take new texts.
  virtual void RefreshInputLabels(uint64_t wParam, int64_t lParam) = 0;
  /// Clears the "all process" check and NoAllProcess in memory.
  virtual void ClearProcessAll() = 0;
};

/// The array-run dialog while it drives the panel (absent while it is closed).
class IFrameArrayRun {
 public:
  virtual ~IFrameArrayRun() = default;
  /// The array-run dialog is open and drives the panel (the panel's array mode).
  virtual bool DrivesPanel() const { return true; }
  virtual bool IsRunning() const = 0;
  /// Every grid cell that is not done is marked to be cut, then the run starts.
  virtual void StartFromHardware() = 0;
  /// While running: pause button off, continue button on, pause gate reset.
  /// While not running: the pause button is enabled again.
  virtual void HoldForPause() = 0;
  /// The run's own pause command (button 1378).
  virtual void PauseCommand() = 0;
  /// The run's continue command (button 1409).
  virtual void ContinueCommand() = 0;
};

/// What the frame fills in so the hub can reach the windows it does not own.
struct TFrameHubHooks {
  /// Closes an alarm box that is still open (the curtain handlers do it first).
  std::function<void()> closeAlarmBoxes;
  /// WM_MAKE_CODE_MARKS with its kind (0, 2, 3).
  std::function<void(int)> makeCodeMarks;
  /// WM_OPTIMIZE_DONE: the view's follow-up.
  std::function<void()> optimizeDone;
  /// WM_RESTORE_VIEW: zoom to the drawing's extents.
  std::function<void()> zoomExtents;
  /// WM_PLATFORM_CLEAN: platform 1 or 2.
  std::function<void(int)> platformClean;
  /// WM_RESET_MARK_LIST: the locator rebuilds its list and the canvas is redrawn.
  std::function<void()> rebuildMarkList;
  /// WM_RESET_MARK_LIST, after "全部加工" was cleared: the layer window shows it.
  std::function<void()> processAllCleared;
  /// WM_OPERATOR_MODE with its lParam.
  std::function<void(int64_t)> operatorMode;
  /// WM_LASER_STATUS: the laser's crystal spot check.
  std::function<void()> laserSpotCheck;
  /// The knife cycle ended (roll material).
  std::function<void()> knifeCycleDone;
  /// The reel line's current section (0 for the first).
  std::function<int()> reelSection;
};

/// A move a light curtain interrupted: its motor and target in controller counts.
struct TInterruptedMove {
  int motor = 0;
  long long target = 0;
  bool operator==(const TInterruptedMove&) const = default;
};

/// Reads a controller velocity reply: the number after the first ':' up to the next
/// ','. nullopt when the reply has no such field or it is not a number.
std::optional<long long> ParseCurtainTarget(const std::string& reply);

class CFrameEventHub {
 public:
  /// lParam of WM_DOOR_OPEN_PAUSE posted by the start-up's door check (1 opened, 0 closed
  /// from the button poll).
  static constexpr int64_t kDoorOpenAtStart = 2;

  CFrameEventHub(CParaStore& params, CRunState& runState, IFrameMachine& machine, IFramePanel& panel,
                 IPromptService& prompts);

  /// The array-run dialog while it is open; null when closed.
  void SetArrayRun(IFrameArrayRun* arrayRun) { m_pArrayRun = arrayRun; }
  TFrameHubHooks& Hooks() { return m_hooks; }

  /// True for the messages this hub handles (the status texts and progress are the
  /// status bar's).
  static bool Handles(uint32_t id);
  /// Handles one message; the message's answer (0, or 1 for WM_OPERATOR_MODE).
  int64_t OnMessage(const TWindowMessage& message);

  /// The operator's explicit continue after a light curtain or door stopped the stage:
  /// the moves a curtain interrupted are issued again, then the panel continues. The
  /// panel's continue command comes here too.
  void OperatorContinue();
  /// Issues the interrupted moves again and forgets them (the panel's continue runs it
  /// before it releases the pause gate).
  void ReissueInterruptedMoves();

  /// Start-up's homed check: "M103", "M203" and (with a robot arm) "M503" non-zero and
  /// no forced homing at start.
  bool AreAxesHomed();

  // Hub state (for tests and the frame).
  std::optional<TInterruptedMove> SavedTargetA() const { return m_savedTargetA; }
  std::optional<TInterruptedMove> SavedTargetB() const { return m_savedTargetB; }
  std::optional<TInterruptedMove> SavedPlat2Target() const { return m_savedPlat2Target; }
  bool Out10On() const { return m_bOut10On; }
  bool Out11On() const { return m_bOut11On; }
  int Clamp1State() const { return m_nClamp1State; }
  int Clamp2State() const { return m_nClamp2State; }
  /// A curtain or door cleared and the machine waits for the operator's continue.
  bool AwaitingContinue() const { return m_bAwaitingContinue; }

 private:
  bool Processing() const;
  bool AxisCtrlMode(int mode) const;
  int AxisMode() const;

  void AlarmLamps();
  void NormalLamps();
  /// Alarm lamps, a warning box (owned by the main window), normal lamps.
  void AlarmBox(const std::string& text, int timeoutMs = 0);
  void Log(const std::string& text, int level = 1);
  bool MotorInPosition(int motor);
  /// Stops a moving motor and remembers its target; false when its target could not
  /// be read (the move is then not resumed).
  bool StopMotorForCurtain(int motor, std::optional<TInterruptedMove>& slot);
  void ReissueSaved(std::optional<TInterruptedMove>& slot);
  enum EGuardCleared { kDoorClosed, kCurtainCleared, kCurtain1Cleared, kCurtain2Cleared };
  /// A curtain or door cleared: nothing moves until the operator continues, and the
  /// output pane tells the operator so in the interface language.
  void WaitForOperator(EGuardCleared what);

  void OnPlatformLoaded(int platform);
  void OnHardwareStart();
  void OnSafetyPause(int64_t lParam);
  void OnDoorOpenPause(int64_t lParam);
  void OnAlarmPause(uint32_t id, int64_t lParam);
  void OnMotionError();
  void OnAxisLimit(int64_t axis);
  void OnCurtainPause(uint32_t id, int64_t lParam);
  void OnPlat1Curtain(int64_t lParam);
  void OnPlat2Curtain(int64_t lParam);
  void CloseAlarmBoxes();
  void OnClampToggle(uint64_t wParam, int64_t lParam);
  void OnResetOutputs(uint64_t wParam);
  void OnKnifeDone();

  CParaStore& m_params;
  CRunState& m_runState;
  IFrameMachine& m_machine;
  IFramePanel& m_panel;
  IPromptService& m_prompts;
  IFrameArrayRun* m_pArrayRun = nullptr;
  /// The array run while it drives the panel, else null.
  IFrameArrayRun* ArrayRun() const { return m_pArrayRun && m_pArrayRun->DrivesPanel() ? m_pArrayRun : nullptr; }
  TFrameHubHooks m_hooks;

  // Targets (controller counts) of moves a light curtain interrupted; empty: none.
  std::optional<TInterruptedMove> m_savedTargetA;
  std::optional<TInterruptedMove> m_savedTargetB;
  std::optional<TInterruptedMove> m_savedPlat2Target;
  bool m_bOut10On = false;
  bool m_bOut11On = false;
  int m_nClamp1State = 0;
  int m_nClamp2State = 0;
  bool m_bAwaitingContinue = false;
};
