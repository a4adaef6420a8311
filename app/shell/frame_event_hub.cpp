/*
 * Turns window messages about inputs, alarms and finished work into calls on the machine, the
 * panel and optional hooks. OnMessage switches on the id and passes the longer cases to handlers
 * that check the axis mode, the settings and the run state before they act. Handlers for a stopped
 * move or a paused cycle act on the machine first and show their box afterwards. The curtain
 * handlers save the targets of the moves they stop; when a guard clears, WaitForOperator only logs
 * a request, and OperatorContinue sends the saved moves again before the panel continues.
 */
#include "app/shell/frame_event_hub.h"

#include <charconv>

#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "platform/core/text.h"

namespace {
// Output bits of the tower lamps and the buzzer.
constexpr int kRedLamp = 2;
constexpr int kYellowLamp = 3;
constexpr int kGreenLamp = 4;
constexpr int kBuzzer = 7;

constexpr int kAxisLimitBoxMs = 2000;
constexpr int kCurtainBoxMs = 1000;
// The reset-outputs wait: so many reads of the in-position flags, 100 ms apart.
constexpr int kInPositionReads = 102;

// The texts with one "%d" take the number in its place.
std::string WithNumber(std::string text, long long number) {
  // Only the first "%d" is replaced and the text is never used as a format, so other percent signs
  // stay as they are and a text without "%d" comes back unchanged.
  const auto at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

long long ReplyNumber(const std::string& reply) { return platform::ParseInt64Prefix(reply); }
}  // namespace

// Takes the whole number between the first colon and the comma after it, spaces trimmed. "P: 1200
// ,0" gives 1200; "1200" has no colon and gives nothing. No value means the target is unknown,
// which callers must keep apart from a target of 0.
std::optional<long long> ParseCurtainTarget(const std::string& reply) {
  const auto colon = reply.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto comma = reply.find(',', colon + 1);
  if (comma == std::string::npos) return std::nullopt;
  std::string_view field(reply.data() + colon + 1, comma - colon - 1);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first character it cannot use, so the end must match the field's end:
  // "12.5" stops at the point and is refused instead of becoming 12. An empty field or a number
  // too large for 64 bits is refused too.
  if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
  return value;
}

CFrameEventHub::CFrameEventHub(CParaStore& params, CRunState& runState, IFrameMachine& machine, IFramePanel& panel,
                               IPromptService& prompts)
    : m_params(params), m_runState(runState), m_machine(machine), m_panel(panel), m_prompts(prompts) {}

// Lists the same ids as the switch in OnMessage, and the two must change together: OnMessage
// returns 0 for an unknown id just as it does for nearly all known ones.
bool CFrameEventHub::Handles(uint32_t id) {
  switch (id) {
    case WM_MAKE_CODE_MARKS: case WM_AXES_NOT_HOMED: case WM_INPUT_LABELS: case WM_PLAT1_LOADED:
    case WM_HW_STOP: case WM_HW_ESTOP: case WM_PLAT2_LOADED: case WM_HW_STOP_LINE: case WM_HW_START:
    case WM_HW_PAUSE: case WM_SAFETY_PAUSE: case WM_HW_CONTINUE: case WM_MOTION_ERROR: case WM_PLAT1_CURTAIN:
    case WM_PLAT2_CURTAIN: case WM_TOGGLE_OUT10: case WM_TOGGLE_OUT11: case WM_LASER_ALARM: case WM_AIR_ALARM:
    case WM_MOTOR_X_ALARM: case WM_MOTOR_Y_ALARM: case WM_MOTOR_Z_ALARM: case WM_LASER_STATUS:
    case WM_EXT_PAUSE: case WM_EXT_CONTINUE: case WM_HW_JOG_A: case WM_HW_JOG_B: case WM_CLAMP1_SET:
    case WM_CLAMP2_SET: case WM_CURTAIN_PAUSE: case WM_CURTAIN_PAUSE2: case WM_HW_CLAMP_TOGGLE:
    case WM_DOOR_OPEN_PAUSE: case WM_RESET_OUTPUTS: case WM_KNIFE_DONE: case WM_PLC_ALARM:
    case WM_OPTIMIZE_DONE: case WM_WATER_ALARM: case WM_DUST_OPEN: case WM_AXIS_LIMIT: case WM_CLAMP3_SET:
    case WM_OPERATOR_MODE: case WM_RESTORE_VIEW: case WM_PLATFORM_CLEAN: case WM_RESET_MARK_LIST:
      return true;
    default:
      return false;
  }
}

bool CFrameEventHub::Processing() const { return m_runState.IsProcessing(); }
int CFrameEventHub::AxisMode() const { return m_params.DevicePara.Info.AxisCtrlMode.Get(); }
bool CFrameEventHub::AxisCtrlMode(int mode) const { return AxisMode() == mode; }

void CFrameEventHub::Log(const std::string& text, int level) {
  // The text goes in as an argument, not as the format, so a percent sign in a message is printed
  // as it is.
  CLogger::GetInstance()->WriteLine(level, "%s", text.c_str());
}

void CFrameEventHub::AlarmLamps() {
  m_machine.SetOutputBit(kRedLamp, true);
  m_machine.SetOutputBit(kYellowLamp, false);
  m_machine.SetOutputBit(kGreenLamp, false);
  m_machine.SetOutputBit(kBuzzer, true);
}

// Sets a fixed pattern with green on; what the lamps showed before an alarm is not remembered.
void CFrameEventHub::NormalLamps() {
  m_machine.SetOutputBit(kRedLamp, false);
  m_machine.SetOutputBit(kYellowLamp, false);
  m_machine.SetOutputBit(kGreenLamp, true);
  m_machine.SetOutputBit(kBuzzer, false);
}

// The alarm lamps and the buzzer stay on until Ask returns, then the normal pattern follows
// whether or not the cause is gone. Code after this call has to wait for the box, so a caller that
// must pause or stop something does it first.
void CFrameEventHub::AlarmBox(const std::string& text, int timeoutMs) {
  AlarmLamps();
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.icon = IPromptService::IconWarning;
  prompt.timeoutMs = timeoutMs;
  m_prompts.Ask(prompt);
  NormalLamps();
}

// Returns 1 for WM_OPERATOR_MODE, even with no hook set, and 0 for everything else. Hooks are
// optional, so each is tested before it is called.
int64_t CFrameEventHub::OnMessage(const TWindowMessage& message) {
  const int64_t l = message.lParam;
  auto& global = m_params.GlobalPara.Info;
  switch (message.id) {
    case WM_MAKE_CODE_MARKS:
      if ((l == 0 || l == 2 || l == 3) && m_hooks.makeCodeMarks) m_hooks.makeCodeMarks(static_cast<int>(l));
      break;
    case WM_AXES_NOT_HOMED: {
      IPromptService::TPrompt prompt;
      prompt.text = res::LoadText(IDS_AXES_NOT_HOMED);
      prompt.icon = IPromptService::IconWarning;
      prompt.buttons = IPromptService::ButtonsYesNo;
      if (m_prompts.Ask(prompt) == IPromptService::kYes) m_panel.Home();
      break;
    }
    case WM_INPUT_LABELS: m_panel.RefreshInputLabels(message.wParam, l); break;
    case WM_PLAT1_LOADED: OnPlatformLoaded(1); break;
    case WM_PLAT2_LOADED: OnPlatformLoaded(2); break;
    case WM_HW_STOP:
      // Mode 5 turns a stop into a pause without looking at the run state; the other modes stop
      // only while a cycle runs.
      if (AxisCtrlMode(5)) {
        m_panel.Pause();
      } else if (Processing()) {
        m_panel.Stop();
      }
      break;
    case WM_HW_ESTOP: m_panel.EmergencyStop(l); break;
    case WM_HW_STOP_LINE:
      // Unlike WM_HW_STOP, this stops the panel even when no cycle is running, except in mode 5,
      // where one command replaces the stop.
      if (AxisCtrlMode(5)) {
        m_machine.Send("M38=0");
      } else {
        m_panel.Stop();
      }
      break;
    case WM_HW_START: OnHardwareStart(); break;
    case WM_HW_PAUSE:
      // An array run takes the pause itself whenever it exists, running or not, and the panel is
      // then left alone.
      if (ArrayRun()) {
        ArrayRun()->HoldForPause();
      } else {
        m_panel.Pause();
      }
      break;
    case WM_SAFETY_PAUSE: OnSafetyPause(l); break;
    case WM_HW_CONTINUE: OperatorContinue(); break;
    case WM_MOTION_ERROR: OnMotionError(); break;
    case WM_PLAT1_CURTAIN: OnPlat1Curtain(l); break;
    case WM_PLAT2_CURTAIN: OnPlat2Curtain(l); break;
    case WM_TOGGLE_OUT10:
      // Only a value of 1 flips the output, so one press with its release makes one change. The
      // state is the one last sent from here, not one read back from the machine.
      if (l == 1) {
        m_machine.SetOutputBit(10, !m_bOut10On);
        m_bOut10On = !m_bOut10On;
      }
      break;
    case WM_TOGGLE_OUT11:
      if (l == 1) {
        m_machine.SetOutputBit(11, !m_bOut11On);
        m_bOut11On = !m_bOut11On;
      }
      break;
    case WM_LASER_ALARM: case WM_AIR_ALARM: case WM_MOTOR_X_ALARM: case WM_MOTOR_Y_ALARM:
    case WM_MOTOR_Z_ALARM: case WM_PLC_ALARM: case WM_WATER_ALARM:
      OnAlarmPause(message.id, l);
      break;
    case WM_LASER_STATUS:
      if (m_hooks.laserSpotCheck) m_hooks.laserSpotCheck();
      break;
    case WM_EXT_PAUSE:
      if (Processing()) m_panel.Pause();
      break;
    case WM_EXT_CONTINUE:
      if (Processing()) m_panel.Continue();
      break;
    case WM_HW_JOG_A:
      // The value 1 starts the jog and any other value ends it. Mode 2 jogs motor 3 and mode 3
      // jogs motor 4; other modes send nothing, whereas WM_HW_JOG_B drives motor 4 in every mode.
      if (AxisCtrlMode(2)) m_machine.Send(l == 1 ? "#3j+" : "#3J/");
      if (AxisCtrlMode(3)) m_machine.Send(l == 1 ? "#4j+" : "#4J/");
      break;
    case WM_HW_JOG_B: m_machine.Send(l == 1 ? "#4j+" : "#4J/"); break;
    case WM_CLAMP1_SET: m_machine.Send(l == 1 ? "M30=1" : "M30=0"); break;
    case WM_CLAMP2_SET: m_machine.Send(l == 1 ? "M31=1" : "M31=0"); break;
    case WM_CLAMP3_SET:
      if (AxisCtrlMode(2)) m_machine.Send(l == 1 ? "M33=1" : "M33=0");
      break;
    case WM_CURTAIN_PAUSE: case WM_CURTAIN_PAUSE2: OnCurtainPause(message.id, l); break;
    case WM_HW_CLAMP_TOGGLE: OnClampToggle(message.wParam, l); break;
    case WM_DOOR_OPEN_PAUSE: OnDoorOpenPause(l); break;
    case WM_RESET_OUTPUTS: OnResetOutputs(message.wParam); break;
    case WM_KNIFE_DONE: OnKnifeDone(); break;
    case WM_OPTIMIZE_DONE:
      if (m_hooks.optimizeDone) m_hooks.optimizeDone();
      break;
    case WM_DUST_OPEN:
      m_machine.SetOutputBit(10, true);
      Log("Dust open");
      break;
    case WM_AXIS_LIMIT: OnAxisLimit(l); break;
    case WM_OPERATOR_MODE:
      if (m_hooks.operatorMode) m_hooks.operatorMode(l);
      return 1;
    case WM_RESTORE_VIEW:
      m_machine.WaitWithMessages(100);
      if (m_hooks.zoomExtents) m_hooks.zoomExtents();
      break;
    case WM_PLATFORM_CLEAN:
      // Any value other than 1 means platform 2.
      if (m_hooks.platformClean) m_hooks.platformClean(l == 1 ? 1 : 2);
      break;
    case WM_RESET_MARK_LIST:
      // The mark list is rebuilt before the process-all state is cleared, and processAllCleared
      // comes last, when the setting and the panel are already reset.
      if (m_hooks.rebuildMarkList) m_hooks.rebuildMarkList();
      global.NoAllProcess = 0;
      m_panel.ClearProcessAll();
      if (m_hooks.processAllCleared) m_hooks.processAllCleared();
      break;
    default: break;
  }
  return 0;
}

void CFrameEventHub::OnHardwareStart() {
  // An existing array run takes the start. If it is already running the press is dropped and does
  // not fall through to the panel.
  if (ArrayRun()) {
    if (!ArrayRun()->IsRunning()) ArrayRun()->StartFromHardware();
    return;
  }
  if (!Processing()) m_panel.Start();
}

// Does one of three things: starts an idle array run, starts an idle panel in any mode but 1, or
// in mode 1 brings the loaded platform to its near position.
void CFrameEventHub::OnPlatformLoaded(int platform) {
  if (ArrayRun()) {
    if (!ArrayRun()->IsRunning()) ArrayRun()->StartFromHardware();
    return;
  }
  auto& global = m_params.GlobalPara.Info;
  if (!AxisCtrlMode(1)) {
    if (!Processing()) m_panel.Start();
    return;
  }
  // With PLC automation on, mode 1 leaves the loaded platform alone.
  if (m_params.DpaPara.Info.UsePlcAuto.Get()) return;
  if (global.OpticalGrating.Get()) {
    // Input 2 is read only for platform 2 with two curtains; otherwise input 0 serves both
    // platforms. The reverse setting flips the reading, so a raw true then counts as clear and
    // loading goes on.
    const int bit = (platform == 2 && global.DoubleOpticalGrating.Get()) ? 2 : 0;
    bool signal = m_machine.ReadInputBit(bit);
    if (global.OpticalGratingReverse.Get()) signal = !signal;
    if (signal) {
      Log(WithNumber(res::LoadText(IDS_CURTAIN_BLOCKS_START), platform));
      return;
    }
  }
  // A platform already marked busy is not moved; the mark is set below before the move is sent.
  if (m_panel.PlatformBusy(platform)) return;
  m_machine.ApplyAxisSpeeds(2);
  if (global.UseVacuumAdsorb.Get()) m_machine.Send(platform == 1 ? "M30=1" : "M31=1");
  m_machine.SetOutputBit(6, true);
  m_machine.WaitWithMessages(100);
  m_panel.SetPlatformBusy(platform, true);
  double originX = 0, originY = 0;
  m_machine.GetOrigin(platform, originX, originY);
  const auto& dpa = m_params.DpaPara.Info;
  // The platform's origin is taken off the stored near position: 500 with an origin of 120 gives
  // 380. Platform 1 travels on axis 2, platform 2 on axis 6.
  const double nearY = platform == 1 ? dpa.Platform1LocNearPosAbsY.Get() : dpa.Platform2LocNearPosAbsY.Get();
  m_machine.MoveAxis(platform == 1 ? 2 : 6, nearY - originY);
  Log(res::LoadText(platform == 1 ? IDS_PLATFORM1_LOADED : IDS_PLATFORM2_LOADED));
}

void CFrameEventHub::OnSafetyPause(int64_t lParam) {
  auto& global = m_params.GlobalPara.Info;
  // Without a running cycle or with the door check off, neither opening nor closing has any effect
  // here.
  if (!Processing() || !global.SafetyDoorCheck.Get()) return;
  const std::string text = res::LoadText(IDS_SAFETY_DOOR_PAUSE);
  if (ArrayRun()) {
    // The two commands go out only while the array run is moving, but the hold is asked for in
    // either case and for any lParam.
    if (ArrayRun()->IsRunning()) {
      Log(text);
      m_machine.Send("M42=1");
      m_machine.Send("M47=1");
    }
    ArrayRun()->HoldForPause();
    return;
  }
  if (lParam == 1) {
    Log(text);
    m_panel.Pause();
    AlarmBox(text);
    return;
  }
  // The door closed again: the machine waits for the operator's continue.
  if (!m_params.DpaPara.Info.UseMachanicalAram.Get()) WaitForOperator(kDoorClosed);
}

void CFrameEventHub::OnDoorOpenPause(int64_t lParam) {
  auto& global = m_params.GlobalPara.Info;
  // The start-up check found the door open: nothing runs yet to pause, but the operator
  // learns it now rather than from a refused Start.
  if (lParam == kDoorOpenAtStart)
    Log(res::SelectLangText(res::InterfaceLanguage(), "启动时安全门是打开的，请关好安全门再加工",
                            "The safety door was open at start: close it before processing",
                            "啟動時安全門是打開的，請關好安全門再加工"),
        CLogger::WARNING);
  // Mode 5 pauses nothing: it halts motors 1 and 2 itself, and leaves them alone while the repeat
  // worker runs.
  if (AxisCtrlMode(5)) {
    if (!m_panel.RepeatWorkerRunning()) {
      m_machine.Send("#1J/");
      m_machine.Send("#2J/");
    }
    return;
  }
  // With this setting an open door ends the job instead of pausing it, so there is no box, and
  // closing the door asks for no continue.
  if (global.SafetyDoorPauseToStop.Get()) {
    if (lParam == 1) {
      m_machine.Send("M42=1");
      m_machine.Send("M47=1");
      m_machine.Sleep(300);
      m_panel.Stop();
    }
    return;
  }
  const bool arrayRunning = ArrayRun() && ArrayRun()->IsRunning();
  // With nothing running there is nothing to pause or resume. A door found open at start ends here
  // after its log line if no branch above has returned.
  if (!Processing() && !arrayRunning) return;
  if (lParam == 1) {
    const std::string text = res::LoadText(IDS_SAFETY_DOOR_PAUSE);
    Log(text);
    if (ArrayRun()) {
      ArrayRun()->HoldForPause();
    } else {
      m_panel.Pause();
    }
    AlarmBox(text);
    return;
  }
  // Any value but 1 counts as the door closed again. Nothing moves yet: the operator still has to
  // continue.
  WaitForOperator(kDoorClosed);
}

// The switch either picks a text or returns, so reaching the end means a real alarm: it is logged,
// the panel paused, and the box shown last because it holds this handler up.
void CFrameEventHub::OnAlarmPause(uint32_t id, int64_t lParam) {
  const bool knifeCheck = m_params.CoilAutoProc.Info.CheckKnifeDownUpInplace.Get() != 0;
  const bool idle = !Processing();
  std::string text;
  switch (id) {
    case WM_LASER_ALARM:
      // The knife check setting silences the laser alarm and the water alarm below, but none of
      // the others.
      if (knifeCheck || idle || lParam != 1) return;
      text = res::LoadText(IDS_LASER_ALARM_PAUSE);
      break;
    case WM_AIR_ALARM:
      // One message carries two alarms: 1 is air and needs a running cycle, 2 is vacuum and needs
      // its setting and the repeat worker. Other values are ignored.
      if (lParam == 1) {
        if (idle) return;
        text = res::LoadText(IDS_AIR_ALARM_PAUSE);
      } else if (lParam == 2) {
        // The vacuum check belongs to the auto-repeat run, whatever the panel shows.
        if (!m_params.GlobalPara.Info.UseVacuumTest.Get() || !m_panel.RepeatWorkerRunning()) return;
        text = res::LoadText(IDS_VACUUM_ALARM_PAUSE);
      } else {
        return;
      }
      break;
    case WM_MOTOR_X_ALARM: case WM_MOTOR_Y_ALARM: case WM_MOTOR_Z_ALARM:
      if (idle || lParam != 1) return;
      text = id == WM_MOTOR_X_ALARM ? "电机X报警" : id == WM_MOTOR_Y_ALARM ? "电机Y报警" : "电机Z报警";
      break;
    case WM_PLC_ALARM:
      // This alarm does not look at lParam, so any value pauses a running cycle.
      if (idle) return;
      text = res::LoadText(IDS_PLC_ALARM_PAUSE);
      break;
    case WM_WATER_ALARM:
      if (knifeCheck || idle || lParam != 1) return;
      text = "水箱报警暂停加工";
      break;
    default: return;
  }
  Log(text);
  m_panel.Pause();
  AlarmBox(text);
}

void CFrameEventHub::OnMotionError() {
  // Both laser commands come before the stop and the box, so the beam is not left on while those
  // take their time. No run state is checked, so this happens when idle too.
  m_machine.LaserEmissionOff();
  m_machine.ScannerLaserOff();
  m_panel.Stop();
  const std::string text = res::LoadText(IDS_MOTION_ALARM_ABORT);
  Log(text, CLogger::ERROR);
  // The alarm is pulsed and the prompt asked directly instead of through AlarmBox, so this handler
  // does not switch the lamps back to normal.
  m_machine.PulseAlarm();
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.caption = res::LoadText(IDS_ERROR_CAPTION);
  prompt.icon = IPromptService::IconError;
  m_prompts.Ask(prompt);
}

// Only reports, with no motion command of its own. Axis 3 puts "3" in front of the text, and the
// box is given a limit of 2000 ms.
void CFrameEventHub::OnAxisLimit(int64_t axis) {
  const std::string text = WithNumber("%d轴移动过程中碰到极限了，停止运动", axis);
  Log(text);
  AlarmBox(text, kAxisLimitBoxMs);
}

void CFrameEventHub::OnCurtainPause(uint32_t id, int64_t lParam) {
  if (!m_params.GlobalPara.Info.OpticalGrating.Get()) return;
  // Only WM_CURTAIN_PAUSE goes to an array run; WM_CURTAIN_PAUSE2 carries on to the panel's path
  // even when one exists.
  if (id == WM_CURTAIN_PAUSE && ArrayRun()) {
    if (!ArrayRun()->IsRunning()) return;
    const std::string text = WithNumber(res::LoadText(IDS_CURTAIN_BLOCKS_START), 1);
    Log(text);
    ArrayRun()->PauseCommand();
    AlarmBox(text);
    return;
  }
  if (!Processing()) return;
  if (lParam == 1) {
    const std::string text = WithNumber(res::LoadText(IDS_CURTAIN_BLOCKS_START), lParam);
    Log(text);
    m_panel.Pause();
    AlarmBox(text);
    return;
  }
  // The second curtain message pauses like the first, but its clearing asks for nothing.
  if (id == WM_CURTAIN_PAUSE) WaitForOperator(kCurtainCleared);
}

void CFrameEventHub::CloseAlarmBoxes() {
  if (m_hooks.closeAlarmBoxes) m_hooks.closeAlarmBoxes();
}

bool CFrameEventHub::MotorInPosition(int motor) {
  // The flag's name is built from the motor number: motor 2 reads M205 and motor 4 reads M405.
  // Anything but zero counts as in position.
  return ReplyNumber(m_machine.Query(platform::FormatC("M%d05", motor))) != 0;
}

// Asks for the motor's target before sending the stop, so that the reply belongs to the move being
// cut short. The slot then holds that target or is emptied; an older one never survives. Returns
// whether the move can be resumed.
bool CFrameEventHub::StopMotorForCurtain(int motor, std::optional<TInterruptedMove>& slot) {
  const std::string reply = m_machine.Query(platform::FormatC("#%dV", motor));
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "#%dV%s", motor, reply.c_str());
  m_machine.Send(platform::FormatC("#%dj/", motor));
  const auto target = ParseCurtainTarget(reply);
  if (target) {
    // The motor is stored with its target because a slot is not tied to one motor: m_savedTargetA
    // holds motor 1 in one layout and motor 2 in another.
    slot = TInterruptedMove{motor, *target};
  } else {
    // Never resume to a position we made up: the operator moves the axis again.
    slot.reset();
    CLogger::GetInstance()->WriteLine(CLogger::WARNING,
                                      "Motor %d stopped by the light curtain; its target is unknown and it will not resume",
                                      motor);
  }
  AlarmLamps();
  NormalLamps();
  return target.has_value();
}

void CFrameEventHub::ReissueSaved(std::optional<TInterruptedMove>& slot) {
  // Motor 2 with target 1200 sends "#2j=1200". Emptying the slot afterwards keeps a second
  // continue from repeating the move.
  if (slot) m_machine.Send(platform::FormatC("#%dj=%lld", slot->motor, slot->target));
  slot.reset();
}

void CFrameEventHub::ReissueInterruptedMoves() {
  ReissueSaved(m_savedTargetA);
  ReissueSaved(m_savedTargetB);
  ReissueSaved(m_savedPlat2Target);
  m_bAwaitingContinue = false;
}

void CFrameEventHub::OperatorContinue() {
  // The stopped moves go out before the panel continues its cycle. With no saved target this step
  // sends nothing and the continue still happens.
  ReissueInterruptedMoves();
  m_panel.Continue();
}

// Does not block, show a box or move anything: it sets the flag, logs the request and returns.
// Saved targets stay in their slots until ReissueInterruptedMoves.
void CFrameEventHub::WaitForOperator(EGuardCleared what) {
  m_bAwaitingContinue = true;
  const int language = res::InterfaceLanguage();
  std::string text;
  switch (what) {
    case kDoorClosed:
      text = res::SelectLangText(language, "安全门已关闭，请按继续后再加工",
                                 "Safety door closed: press Continue to go on processing",
                                 "安全門已關閉，請按繼續後再加工");
      break;
    case kCurtainCleared:
      text = res::SelectLangText(language, "光栅已恢复，请按继续后再加工",
                                 "Light curtain cleared: press Continue to go on processing",
                                 "光柵已恢復，請按繼續後再加工");
      break;
    case kCurtain1Cleared:
      text = res::SelectLangText(language, "平台1光栅已恢复，请按继续后再加工",
                                 "Light curtain of platform 1 cleared: press Continue to go on processing",
                                 "平台1光柵已恢復，請按繼續後再加工");
      break;
    case kCurtain2Cleared:
      text = res::SelectLangText(language, "平台2光栅已恢复，请按继续后再加工",
                                 "Light curtain of platform 2 cleared: press Continue to go on processing",
                                 "平台2光柵已恢復，請按繼續後再加工");
      break;
  }
  Log(text, CLogger::INFO);
}

// Covers three layouts. Outside mode 1 it guards motors 1 and 2, even with no cycle running. In
// mode 1 with two curtains it guards motor 2 only, and with a single curtain motors 2 and 4.
void CFrameEventHub::OnPlat1Curtain(int64_t lParam) {
  auto& global = m_params.GlobalPara.Info;
  if (!global.OpticalGrating.Get()) return;
  // Boxes from an earlier alarm are closed on both the blocked and the cleared message, before a
  // new one can open.
  CloseAlarmBoxes();
  if (!AxisCtrlMode(1)) {
    if (lParam == 1) {
      // Both motors are read before either is stopped, as the prompt below depends on whether one
      // was moving when the curtain was broken.
      const bool motor1Moving = !MotorInPosition(1);
      const bool motor2Moving = !MotorInPosition(2);
      if (!m_panel.RepeatWorkerRunning()) {
        if (motor1Moving) StopMotorForCurtain(1, m_savedTargetA);
        if (motor2Moving) StopMotorForCurtain(2, m_savedTargetB);
        if (motor1Moving || motor2Moving) {
          const std::string text = res::LoadText(IDS_PLATFORM1_CURTAIN);
          Log(text);
          IPromptService::TPrompt prompt;
          prompt.text = text;
          prompt.icon = IPromptService::IconWarning;
          m_prompts.Ask(prompt);
        }
      }
    } else if (m_savedTargetA || m_savedTargetB) {
      // Asked only when a target was saved. A motor stopped without a readable target leaves its
      // slot empty and has nothing to continue.
      WaitForOperator(kCurtain1Cleared);
    }
    return;
  }
  if (global.DoubleOpticalGrating.Get()) {
    if (!Processing()) return;
    if (lParam == 1) {
      // Motor 2 is spared only when platform 1 is the current one in a repeat run. With platform 2
      // current, a moving motor 2 is stopped even during that run.
      if (!MotorInPosition(2) && (m_machine.CurrentPlatform() != 1 || !m_panel.RepeatWorkerRunning())) {
        StopMotorForCurtain(2, m_savedTargetB);
        const std::string text = res::LoadText(IDS_PLATFORM1_CURTAIN);
        Log(text);
        AlarmBox(text, kCurtainBoxMs);
      }
    } else if (m_savedTargetB) {
      WaitForOperator(kCurtain1Cleared);
    }
    return;
  }
  // With no cycle running both motors are told to stop, whichever way the curtain changed, and no
  // target is saved, so a later continue does not restart them.
  if (!Processing()) {
    m_machine.Send("#2j/");
    m_machine.Send("#4j/");
    return;
  }
  if (lParam == 1) {
    const bool motor2Moving = !MotorInPosition(2);
    const bool motor4Moving = !MotorInPosition(4);
    if (!motor2Moving && !motor4Moving) return;
    if (!m_panel.RepeatWorkerRunning()) {
      if (motor2Moving) StopMotorForCurtain(2, m_savedTargetA);
      if (motor4Moving) StopMotorForCurtain(4, m_savedTargetB);
    }
  } else if (m_savedTargetA || m_savedTargetB) {
    WaitForOperator(kCurtainCleared);
  }
}

// The counterpart for platform 2: motor 4, and only during a cycle. It has a slot of its own, so a
// stop at platform 1's curtain cannot overwrite the target saved here.
void CFrameEventHub::OnPlat2Curtain(int64_t lParam) {
  if (!m_params.GlobalPara.Info.OpticalGrating.Get()) return;
  CloseAlarmBoxes();
  if (!Processing()) return;
  if (lParam == 1) {
    if (!MotorInPosition(4) && (m_machine.CurrentPlatform() != 2 || !m_panel.RepeatWorkerRunning())) {
      StopMotorForCurtain(4, m_savedPlat2Target);
      const std::string text = res::LoadText(IDS_PLATFORM2_CURTAIN);
      Log(text);
      AlarmBox(text, kCurtainBoxMs);
    }
  } else if (m_savedPlat2Target) {
    WaitForOperator(kCurtain2Cleared);
  }
}

// In modes 2 and 3 the output follows the switch, on for 1 and off otherwise. In modes 0 and 1
// each press flips a remembered state and the release is ignored: from 0, two presses send M30=1
// and then M30=0.
void CFrameEventHub::OnClampToggle(uint64_t wParam, int64_t lParam) {
  switch (AxisMode()) {
    case 2: m_machine.Send(lParam == 1 ? "M32=1" : "M32=0"); break;
    case 3: m_machine.Send(lParam == 1 ? "M46=1" : "M46=0"); break;
    case 1:
      if (lParam != 1) break;
      // In mode 1 wParam picks the clamp: 0 is the first, anything else the second.
      if (wParam == 0) {
        m_nClamp1State = m_nClamp1State == 0 ? 1 : 0;
        m_machine.Send(m_nClamp1State ? "M30=1" : "M30=0");
      } else {
        m_nClamp2State = m_nClamp2State != 0 ? 0 : 1;
        m_machine.Send(m_nClamp2State ? "M31=1" : "M31=0");
      }
      break;
    case 0:
      // Mode 0 ignores the switch while UseAutoStardardCut is on.
      if (lParam != 1 || m_params.GlobalPara.Info.UseAutoStardardCut.Get()) break;
      m_nClamp1State = m_nClamp1State == 0 ? 1 : 0;
      m_machine.Send(m_nClamp1State ? "M30=1" : "M30=0");
      break;
    default: break;
  }
}

void CFrameEventHub::OnResetOutputs(uint64_t wParam) {
  const int platform = m_machine.CurrentPlatform();
  const std::string xFlag = platform == 2 ? "M405" : "M105";
  // Taken before the wait, because messages are handled during it and a start may arrive.
  // Comparing it afterwards tells a new cycle from one that was already running.
  const bool cycleBefore = Processing();
  // Reads up to 102 times with 101 waits between them, about 10.1 seconds in all. If the flags
  // never come, the code below still runs.
  for (int read = 0; read < kInPositionReads; ++read) {
    const bool xIn = ReplyNumber(m_machine.Query(xFlag)) == 1;
    const bool yIn = ReplyNumber(m_machine.Query("M205")) == 1;
    if (xIn && yIn) break;
    if (read + 1 < kInPositionReads) m_machine.WaitWithMessages(100);
  }
  // A cycle the operator started while the stage went to unload owns the speeds and
  // the vacuum now: the hand speeds would slow its moves and the vacuum would let go
  // of the panel being cut.
  if (!cycleBefore && Processing()) {
    Log("出料到位前已开始加工，速度和真空由加工控制");
    return;
  }
  m_machine.ApplyAxisSpeeds(3);
  const int mode = AxisMode();
  // This version lets go of the platform's output even when wParam is 0; other machines do so only
  // through the switch below.
  if (mode == 1 && m_params.DevicePara.Info.TeldaVerson.Get() == 1) {
    m_machine.Send(platform == 1 ? "M30=0" : "M31=0");
  }
  // With wParam 0 the hand speeds are all that was wanted, and the outputs stay as they are.
  if (wParam == 0) return;
  switch (mode) {
    case 0: m_machine.Send("M30=0"); break;
    case 1: m_machine.Send(platform == 1 ? "M30=0" : "M31=0"); break;
    case 2:
      m_machine.SetOutputBit(10, false);
      m_machine.SetOutputBit(11, false);
      break;
    case 3: m_machine.Send("M46=0"); break;
    default: break;
  }
}

void CFrameEventHub::OnKnifeDone() {
  // A negative delay is raised to 0 first: cast to unsigned, -1 would become a wait of 4294967295
  // ms.
  m_machine.WaitWithMessages(static_cast<uint32_t>(std::max(0, m_params.CoilAutoProc.Info.BeatMaterialDelay.Get())));
  m_machine.SetOutputBit(15, false);
  // The mask is 12, so bits 2 and 3 are cleared and the other extended outputs keep their state.
  // The hook comes last, when the outputs are already off.
  m_machine.ClearExtendedOutputBits(8u | 4u);
  if (m_hooks.knifeCycleDone) m_hooks.knifeCycleDone();
}

// Needs both axis flags, and the arm's flag only if the settings say there is an arm. While
// StartFinisReturnHome is on the answer is false whatever the flags read.
bool CFrameEventHub::AreAxesHomed() {
  const bool x = ReplyNumber(m_machine.Query("M103")) != 0;
  const bool y = ReplyNumber(m_machine.Query("M203")) != 0;
  const bool arm = ReplyNumber(m_machine.Query("M503")) != 0;
  auto& global = m_params.GlobalPara.Info;
  return x && y && (arm || !global.HaveMachanicalArm.Get()) && !global.StartFinisReturnHome.Get();
}
