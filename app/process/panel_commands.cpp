// The panel's machine commands besides the run buttons: homing and zero, manual
// locating, jog and the axis lamps, the auxiliary commands and the protected settings.
#include <algorithm>
#include <cmath>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/sm_device.h"
#include "app/process/rights_check.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/process/axis_rules.h"
#include "app/vision/mark_locator.h"
#include "app/process/process_control.h"
#include "app/process/process_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

using platform::FormatC;
namespace pt = process_text;

namespace {

// The right asked for by every HasRight call here. The second argument varies: 1000 for camera
// zero and the marks, 2000 for the protected settings and the unlock button.
constexpr int kRightData = 310;
// RefreshAxisStatus sleeps this long twice for each axis it reads, so a refresh of all three axes
// spends 30 ms in pauses.
constexpr uint32_t kAxisReadPauseMs = 5;
constexpr int kStopJogWaitMs = 20;

// The continuous-jog buttons in the order of the running flags.
constexpr int kJogButtons[6] = {1114, 1079, 1092, 1121, 1125, 1108};

// The index also tells the axis: 0 and 1 are X, 2 and 3 are Y, 4 and 5 are axis 8. The stop
// methods rely on that order, so a change to the table must keep it. An id that is not listed,
// such as the Z buttons, gives -1.
int JogIndex(int buttonId) {
  for (int i = 0; i < 6; ++i)
    if (kJogButtons[i] == buttonId) return i;
  return -1;
}

}  // namespace

// ---- homing and zero ----

void CProcessControl::OnBtnHome() {
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  const int type = MachineType();
  // Only machine types 0, 1 and 3 have their door checked here. Type 3 reads input 5, the others
  // input 6, and SafetyDoorReverse goes along for a reversed switch.
  if (g.SafetyDoorCheck && (type == 0 || type == 1 || type == 3)) {
    if (InputInterrupted(type == 3 ? 5 : 6, g.SafetyDoorReverse != 0)) {
      Ask(res::SelectLangText(res::InterfaceLanguage(), "安全门打开，不能回零",
                                  "The safety door is open and cannot return to zero", "安全門打開，不能回零"), IPromptService::IconInformation, IPromptService::ButtonsOk, 0);
      return;
    }
  }
  CThreadRunner& home = m_s.cutter->HomeRunner();
  // The button is a toggle: a press while homing is marked as active stops it, and the method
  // returns before the start code below.
  if (m_bHoming) {
    home.stopFlag = 1;
    if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->AbortAll();
    m_bHoming = false;
    // The state goes back to idle only if it is still kHoming, so a state set meanwhile by
    // something else is not overwritten.
    if (m_s.runState && m_s.runState->Get() == RunState::kHoming) m_s.runState->Set(RunState::kIdle);
    {
      std::lock_guard<std::mutex> lock(m_buttonMutex);
      m_buttons.homing = false;
    }
    NotifyPanel();
    return;
  }
  LogId(CLogger::INFO, pt::kReturnHome);
  // After a stop m_bHoming is already false while the worker may still be winding down. A press in
  // that time starts nothing, because the runner must be idle first.
  if (!home.IsRunning() && home.Start()) {
    m_bHoming = true;
    if (m_s.runState) m_s.runState->Set(RunState::kHoming);
    {
      std::lock_guard<std::mutex> lock(m_buttonMutex);
      m_buttons.homing = true;
    }
    NotifyPanel();
    // Posted, not called, so that the modal wait of the stop dialog begins in OnHomeStarted after
    // this click handler has returned.
    PostToWindow(MessageWindow::ProcessPanel, WM_HOME_STARTED);
  }
}

int64_t CProcessControl::OnHomeStarted() {
  CThreadRunner& home = m_s.cutter->HomeRunner();
  // On a busy machine a short homing can end, and its WM_HOME_DONE be handled, before
  // this message: then there is nothing left to stop and no dialog opens. The dialog
  // also closes when the worker ends without WM_HOME_DONE (stopped, or a door opened).
  if (m_bHoming && home.IsRunning()) m_host.RunStopHomeDialog([&home] { return home.IsRunning(); });
  // Reached with the flag still set when the worker ended without WM_HOME_DONE; otherwise
  // OnHomeDone has cleared it and nothing is left to do.
  if (m_bHoming && !home.IsRunning()) EndHomingState();
  return 0;
}

// The state is cleared before the dialog is closed, so when OnHomeStarted carries on behind the
// dialog it finds homing already ended.
int64_t CProcessControl::OnHomeDone() {
  EndHomingState();
  m_host.CloseStopHomeDialog();
  return 0;
}

// May be called twice for one homing, from OnHomeDone and from OnHomeStarted. The flag test lets
// only the first call change the run state and notify the panel.
void CProcessControl::EndHomingState() {
  if (!m_bHoming) return;
  m_bHoming = false;
  if (m_s.runState && m_s.runState->Get() == RunState::kHoming) m_s.runState->Set(RunState::kIdle);
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.homing = false;
  }
  NotifyPanel();
}

void CProcessControl::OnBtnMoveZero() {
  m_s.cutter->ZeroRunner().Start();
  LogId(CLogger::INFO, pt::kMoveToZero);
}

// The locate point is stored as an absolute position while the move counts from the work origin,
// so the origin is subtracted first. With a point at 300 and an origin at 120 the move goes to
// 180.
void CProcessControl::OnBtnMoveLocatePoint() {
  LogId(CLogger::INFO, pt::kMoveToLocatePoint);
  XIMCC* mcc = m_s.cutter->ServingMcc();
  if (!mcc) return;
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  double x0 = 0, y0 = 0;
  if (m_s.cutter->CurrentPlatform() == 2) {
    mcc->GetOrigin2(&x0, &y0);
    mcc->MoveXY2(d.LocPosAbsX2 - x0, d.LocPosAbsY2 - y0);
  } else {
    mcc->GetOrigin1(&x0, &y0);
    mcc->MoveXY1(d.LocPosAbsX - x0, d.LocPosAbsY - y0);
  }
}

// Gives the absolute position under the camera: origin plus current position plus camera offset.
// With origin 100, position 20 and offset 5 the result is 125. Without a controller both outputs
// are 0.
void CProcessControl::GetCameraZeroPosition(double* x, double* y) {
  *x = *y = 0;
  XIMCC* mcc = m_s.cutter->ServingMcc();
  if (!mcc) return;
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  const bool two = m_s.cutter->CurrentPlatform() == 2;
  double px = 0, py = 0, pz = 0, pw = 0, x0 = 0, y0 = 0;
  if (two) {
    mcc->GetPosition2(&px, &py, &pz, &pw);
    mcc->GetOrigin2(&x0, &y0);
  } else {
    mcc->GetPosition1(&px, &py, &pz, &pw);
    mcc->GetOrigin1(&x0, &y0);
  }
  double ox = d.OBSC_X, oy = d.OBSC_Y;
  // The second offset pair applies on platform 2, and also on a machine with the high and low
  // power mirror while its right camera is in use.
  if (two || (d.HighAndLowPowerMirror && d.RightCCDID == d.UsingCCDID)) {
    ox = d.OBSC_X2;
    oy = d.OBSC_Y2;
  }
  if (m_s.params->GlobalPara.Info.HaveCCDAxis) {
    double axis8 = 0;
    m_s.cutter->GetAxisPosition(8, &axis8);
    // With the camera on its own axis, the axis 8 reading replaces X. Taking x0 off here cancels
    // the x0 added below, so the result is axis 8 plus the offset: 60 with offset 5 gives 65,
    // whatever the origin.
    px = axis8 - x0;
  }
  *x = x0 + (px + ox);
  *y = y0 + (py + oy);
}

// With camera zero on, the origin goes to the point under the camera; otherwise the cutter takes
// the present position as origin.
void CProcessControl::OnBtnSetZero() {
  if (m_bCameraZero) {
    LogId(CLogger::INFO, pt::kCameraZero);
    double x = 0, y = 0;
    GetCameraZeroPosition(&x, &y);
    if (XIMCC* mcc = m_s.cutter->ServingMcc()) {
      if (m_s.cutter->CurrentPlatform() == 2) mcc->SetOrigin2(x, y);
      else mcc->SetOrigin1(x, y);
    }
  } else {
    LogId(CLogger::INFO, pt::kSetZero);
    m_s.cutter->SetWorkOriginHere();
  }
  // The host takes the drawing lock itself; holding it here too would wait for ever.
  m_host.RedrawAfterZero();
}

// Returns the state the check box should show. When the right is refused, the flag goes back to
// the opposite of what was asked.
bool CProcessControl::OnChkCameraZero(bool checked) {
  m_bCameraZero = checked;
  if (!HasRight(kRightData, 1000)) m_bCameraZero = !checked;
  return m_bCameraZero;
}

// ---- manual locating ----

void CProcessControl::OnBtnAddMarks() {
  if (!HasRight(kRightData, 1000)) return;
  // Module tables are prepared only for fly-cut type 1 or in block mode. In other cases the user
  // is told why no marks are added.
  if (m_s.params->DevicePara.Info.FlyCutType == 1 || m_host.IsBlockMode()) {
    m_locator.PrepareModuleTables(0);
  } else {
    Show(pt::kNoBlocksNoMarks, IPromptService::IconInformation, 1500);
  }
}

void CProcessControl::OnBtnResetMarks() {
  if (!HasRight(kRightData, 1000)) return;
  // The global templates are dropped before the list is rebuilt, and only in bind mode; otherwise
  // they stay as they are.
  if (m_s.params->GlobalPara.Info.UseMarkPointBindMode) m_locator.ClearGlobalTemplates();
  m_locator.RebuildMarkList();
  m_host.RedrawAfterMarkReset();
}

void CProcessControl::OnBtnApplyMarks() {
  // Single-mark mode has no deformation to compute, so the request is only logged.
  if (m_s.params->GlobalPara.Info.UseOneMarkLocator) {
    LogId(CLogger::INFO, pt::kSingleMarkMode);
    return;
  }
  m_locator.ComputeDeformation();
}

int CProcessControl::OnExpansionRadio() {
  m_nCameraCalcMode = m_locator.UseExpansionForCamera() ? 1 : 0;
  return m_nCameraCalcMode;
}

// ---- jog and axis status ----

void CProcessControl::OnJogButton(int id, double step) {
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  const int type = MachineType();
  const bool platform2 = m_s.cutter->CurrentPlatform() == 2;
  // On types 6 and 8 the X and Y motors sit on the second controller when there is one. Z steps
  // below still go to the first controller, which is why both pointers are kept.
  XIMCC* xy = (type == 6 || type == 8) && m_s.cutter->Mcc2() ? m_s.cutter->Mcc2() : m_s.cutter->Mcc();
  XIMCC* first = m_s.cutter->Mcc();
  const bool zOrCamera = id == 1102 || id == 1123 || id == 1108 || id == 1125;
  // In continuous mode X and Y are driven by StartContinuousJog and StopContinuousJog, so a step
  // for the same button is dropped here.
  if (m_bContinuousJog && !zOrCamera) return;
  auto logMove = [this](bool positive, const char* axis) {
    Log(CLogger::INFO, FormatC(pt::Text(positive ? pt::kAxisPositive : pt::kAxisNegative).c_str(), axis));
  };
  switch (id) {
    case 1079:
    case 1114: {
      const bool positive = id == 1079;
      // Platform 1 uses motors 1 and 2 for X and Y, platform 2 uses motors 5 and 6.
      if (xy) xy->MoveAxisRelative(platform2 ? 5 : 1, JogStepDistance(positive, step, d.JogDirectReverseX));
      logMove(positive, "X");
      break;
    }
    case 1092:
    case 1121: {
      const bool positive = id == 1092;
      if (xy) xy->MoveAxisRelative(platform2 ? 6 : 2, JogStepDistance(positive, step, d.JogDirectReverseY));
      logMove(positive, "Y");
      break;
    }
    case 1102:
    case 1123: {
      if (m_s.params->GlobalPara.Info.NoUseAxisZ) return;
      const bool positive = id == 1102;
      int motor = 3;
      // Type 2 has a Z motor for each scan head: 5 for head 1, 6 for the other. Other types use
      // motor 3.
      if (type == 2) motor = m_s.cutter->CurrentHead() == 1 ? 5 : 6;
      if (first) first->MoveAxisRelative(motor, JogStepDistance(positive, step, d.JogDirectReverseZ));
      logMove(positive, "Z");
      break;
    }
    case 1108:
    case 1125:
      m_s.cutter->MoveAxis8By(JogStepDistance(id == 1108, step, d.JogDirectReverseX));
      break;
    default:
      break;
  }
}

void CProcessControl::StartContinuousJog(int id) {
  if (!m_bContinuousJog) return;
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  const int index = JogIndex(id);
  // The Z buttons are not in the table, so they end here; Z moves only in steps.
  if (index < 0) return;
  // Remembered so that the stop methods can find the moving axis even when the cursor has left the
  // button.
  m_jogRunning[index] = true;
  if (id == 1125 || id == 1108) {
    m_s.cutter->JogAxis(8, JogDirectionPlus(id == 1108, d.AXIS_MEASURE_PRECISION_X, d.JogDirectReverseX));
    return;
  }
  const int type = MachineType();
  XIMCC* xy = (type == 6 || type == 8) && m_s.cutter->Mcc2() ? m_s.cutter->Mcc2() : m_s.cutter->Mcc();
  if (!xy) return;
  const bool platform2 = m_s.cutter->CurrentPlatform() == 2;
  const bool isX = id == 1114 || id == 1079;
  const bool positive = id == 1079 || id == 1092;
  const bool plus = isX ? JogDirectionPlus(positive, d.AXIS_MEASURE_PRECISION_X, d.JogDirectReverseX)
                        : JogDirectionPlus(positive, d.AXIS_MEASURE_PRECISION_Y, d.JogDirectReverseY);
  const int motor = isX ? (platform2 ? 5 : 1) : (platform2 ? 6 : 2);
  xy->JogAxis(motor, plus ? 1 : 0);
}

// Goes through the X and Y buttons in table order and stops the axis of the first one that is
// under the cursor or marked as running, then returns. With button 1092 under the cursor and no X
// flag set, index 2 matches and Y is stopped, motor 2 or 6 by platform. Axis 8 is looked at only
// when none of the four matched.
void CProcessControl::StopContinuousJog(int idUnderCursor) {
  if (!m_bContinuousJog) return;
  const int type = MachineType();
  XIMCC* xy = (type == 6 || type == 8) && m_s.cutter->Mcc2() ? m_s.cutter->Mcc2() : m_s.cutter->Mcc();
  const bool platform2 = m_s.cutter->CurrentPlatform() == 2;
  for (int i = 0; i < 4; ++i) {
    if (kJogButtons[i] == idUnderCursor || m_jogRunning[i]) {
      m_jogRunning[i] = false;
      const bool isX = i < 2;
      if (xy) xy->StopJog(isX ? (platform2 ? 5 : 1) : (platform2 ? 6 : 2), kStopJogWaitMs);
      return;
    }
  }
  if (idUnderCursor == 1125 || idUnderCursor == 1108 || m_jogRunning[4] || m_jogRunning[5]) {
    m_jogRunning[4] = m_jogRunning[5] = false;
    if (xy) xy->StopJog(8, kStopJogWaitMs);
  }
}

// Works from the running flags alone, as there is no button id to go by. One call stops at most
// one axis, and axis 8 is not handled here.
void CProcessControl::StopJogOnMouseMove() {
  if (!m_bContinuousJog) return;
  const int type = MachineType();
  XIMCC* xy = (type == 6 || type == 8) && m_s.cutter->Mcc2() ? m_s.cutter->Mcc2() : m_s.cutter->Mcc();
  const bool platform2 = m_s.cutter->CurrentPlatform() == 2;
  for (int i = 0; i < 4; ++i) {
    if (!m_jogRunning[i]) continue;
    m_jogRunning[i] = false;
    const bool isX = i < 2;
    if (xy) xy->StopJog(isX ? (platform2 ? 5 : 1) : (platform2 ? 6 : 2), kStopJogWaitMs);
    return;
  }
}

void CProcessControl::OnStopXY() {
  const int type = MachineType();
  XIMCC* xy = (type == 6 || type == 8) && m_s.cutter->Mcc2() ? m_s.cutter->Mcc2() : m_s.cutter->Mcc();
  if (xy) xy->AbortAll();
}

void CProcessControl::OnStopZ() { OnStopXY(); }

// Reads each axis once, updates its lamps and returns 0 if at least one axis has a fault, else 1.
// The lamps are compared with m_lamps, so the host hears only of changes.
int CProcessControl::RefreshAxisStatus() {
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  const int type = MachineType();
  DVCutter& cutter = *m_s.cutter;
  XIMCC* mcc = cutter.Mcc();
  const bool testController = mcc && std::string(mcc->GetName()) == "MCC_TEST_BASIC";
  const bool homing = cutter.HomeRunner().IsRunning();
  int result = 1;
  int newlyFaulty = 0;
  // The motor behind a lamp row depends on the machine: on type 1 platform 2 has Y on motor 4, and
  // on type 2 the Z row follows the current head, motor 5 or 6.
  const int motors[3] = {1, (type == 1 && cutter.CurrentPlatform() == 2) ? 4 : 2,
                         type == 2 ? (cutter.CurrentHead() == 1 ? 5 : 6) : 3};
  static const int kAxisAlarmText[3] = {pt::kXAxisAlarm, pt::kYAxisAlarm, pt::kZAxisAlarm};
  for (int axis = 0; axis < 3; ++axis) {
    // An unused Z axis has its lit lamps switched off once and is then skipped, so it can raise no
    // alarm. Types 2 and 3 are read in spite of the setting.
    if (axis == 2 && g.NoUseAxisZ && type != 2 && type != 3) {
      for (int lamp = 0; lamp < 4; ++lamp) {
        if (m_lamps[2][lamp] != 0) m_host.ShowAxisLamp(2, static_cast<EAxisLamp>(lamp), false);
        m_lamps[2][lamp] = 0;
      }
      continue;
    }
    const int motor = motors[axis];
    // Only the upper half of the status word is kept, so the bit numbers below are 16 lower than
    // in the raw word: bit 5 here is bit 21 there.
    const uint32_t status = cutter.GetMotorStatus(motor) >> 16;
    platform::SleepMs(kAxisReadPauseMs);
    auto lamp = [&](int index, int value) {
      if (m_lamps[axis][index] == value) return;
      m_lamps[axis][index] = value;
      m_host.ShowAxisLamp(axis, static_cast<EAxisLamp>(index), value == 1);
    };
    lamp(0, (status >> 5) & 1);
    lamp(1, (status >> 6) & 1);
    int home = 0;
    if (XISM* sm = cutter.SmMotor(motor)) {
      // Motor 3 of hardware number 4 runs on the SM board, whose input word 0 carries its
      // home switch.
      home = (sm->StatusWord(0) >> 1) & 1;
    } else if (testController) {
      home = (status >> 8) & 1;
    } else {
      // The motor number is put into the variable name, so motor 1 reads M120. The same scheme
      // gives I102 and M111 below.
      home = QueryInt(FormatC("M%d20", motor).c_str());
    }
    lamp(2, home == 1 ? 1 : 0);
    const bool ignoreOpenLoop = QueryInt(FormatC("I%d02", motor).c_str()) == 1;
    const bool driverAlarm = g.UseDriverAlarm && QueryInt(FormatC("M%d11", motor).c_str()) != 0;
    // An axis that follows another during homing is marked, so that ReadAxisFault can take it into
    // account.
    const bool following = homing && cutter.IsFollowingAxis(motor);
    const TAxisFault fault = ReadAxisFault(status, ignoreOpenLoop, driverAlarm, following);
    platform::SleepMs(kAxisReadPauseMs);
    const int faulty = fault.Any() ? 1 : 0;
    if (faulty) result = 0;
    // Only a change of the alarm state is logged and shown. A fault that lasts over many refreshes
    // is reported once, though result stays 0 for as long as it is there.
    if (m_lamps[axis][3] != faulty) {
      for (const std::string& line : AxisFaultReasons(fault, motor)) Log(CLogger::ERROR, line);
      if (faulty) {
        ++newlyFaulty;
        // Set here and not cleared when the fault goes away, unlike the lamp.
        m_motorAlarm[axis] = 1;
        LogId(CLogger::ERROR, kAxisAlarmText[axis]);
      }
      m_host.ShowAxisLamp(axis, EAxisLamp::Alarm, faulty != 0);
      m_lamps[axis][3] = faulty;
    }
  }
  // One message covers the whole refresh, even when several axes became faulty together; the log
  // names each of them.
  if (newlyFaulty > 0) Show(pt::kAxisAlarmSeeLog);
  return result;
}

// ---- auxiliary commands ----

void CProcessControl::OnBtnAbort() {
  m_host.SetFrameIdle(true);
  LogId(CLogger::INFO, pt::kCutAborted);
  DVCutter& cutter = *m_s.cutter;
  // An abort raises both flags, while OnBtnStopCut clears abortFlag and raises only stopFlag, so
  // the two endings can be told apart. abortFlag goes first and is already set when the stop
  // appears.
  cutter.JobRunner().abortFlag = 1;
  cutter.JobRunner().stopFlag = 1;
  if (XIScanner* scanner = cutter.Scanner()) {
    scanner->Stop();
    scanner->LaserOff();
  }
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  if (g.AutoPullout) {
    LogId(CLogger::INFO, pt::kUnload);
    // The automatic unload passes on the setting for turning the vacuum off; the unload button
    // passes 0 instead.
    cutter.MoveToUnloadPosition(g.CutFinishTurnOffVacuum);
  }
  EnterRunState(false);
}

void CProcessControl::OnBtnStopCut() {
  m_host.SetFrameIdle(true);
  LogId(CLogger::INFO, pt::kCutAborted);
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.stopCut = false;
  }
  NotifyPanel();
  m_s.cutter->JobRunner().abortFlag = 0;
  m_s.cutter->JobRunner().stopFlag = 1;
  SendToWindow(MessageWindow::MainFrame, WM_SET_PROGRESS, static_cast<uint64_t>(-1), 0);
}

void CProcessControl::OnBtnUnload() {
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  // The light curtain is checked only on type 0 and only when the machine is set up with one. If
  // it is interrupted the platform does not move.
  if (MachineType() == 0 && g.OpticalGrating && InputInterrupted(3, g.OpticalGratingReverse != 0)) {
    Show(pt::kPlatform1Curtain, IPromptService::IconWarning, 3000);
    return;
  }
  LogId(CLogger::INFO, pt::kUnload);
  m_s.cutter->MoveToUnloadPosition(0);
}

namespace {
// Gives the output that switches the vacuum for the current platform or head, or -1 for machine
// types without one here; both callers then do nothing.
int VacuumBit(int type, int platform, int head) {
  if (type == 0) return 8;
  if (type == 1) return platform == 2 ? 9 : 8;
  if (type == 2) return head == 2 ? 11 : 10;
  return -1;
}
}  // namespace

void CProcessControl::OnBtnVacuum() {
  const int bit = VacuumBit(MachineType(), m_s.cutter->CurrentPlatform(), m_s.cutter->CurrentHead());
  if (bit < 0) return;
  const bool on = m_s.cutter->ReadIOBit(bit, false);
  // Paints the state that the next line brings about: 51200 when the vacuum is being turned off,
  // 255 when it is being turned on. RefreshVacuumButton uses the same two values for the state it
  // reads.
  m_host.SetVacuumColour(on ? 51200 : 255);
  m_s.cutter->SetOutputBit(bit, !on);
}

void CProcessControl::RefreshVacuumButton() {
  const int bit = VacuumBit(MachineType(), m_s.cutter->CurrentPlatform(), m_s.cutter->CurrentHead());
  if (bit < 0) return;
  m_host.SetVacuumColour(m_s.cutter->ReadIOBit(bit, false) ? 255 : 51200);
}

// The button text is the only record of the lamp state: the text offering to switch on sends
// M46=1, any other text sends M46=0, and the opposite text is returned. With a laser other than
// LASER_FIBER the text comes back unchanged.
std::string CProcessControl::OnBtnRedLight(const std::string& currentText) {
  XILaser* laser = m_s.cutter->Laser();
  if (!laser || std::string(laser->GetName()) != "LASER_FIBER") return currentText;
  XIMCC* mcc = m_s.cutter->Mcc();
  char reply[64] = {};
  if (currentText == "开红光指示") {
    if (mcc) mcc->Query(reply, sizeof reply, "M46=1");
    return "关红光指示";
  }
  if (mcc) mcc->Query(reply, sizeof reply, "M46=0");
  return "开红光指示";
}

void CProcessControl::OnBtnResetCount() {
  m_nProcessCount = 0;
  SaveProcessCount();
  LogId(CLogger::INFO, pt::kCountReset);
}

void CProcessControl::OnPlatformRadio(int platform) {
  // The argument counts from 1, the stored radio value from 0.
  m_nPlatformRadio = platform - 1;
  CParaStore& p = *m_s.params;
  const int type = MachineType();
  if (type == 1) {
    m_s.cutter->SelectPlatform(platform);
    if (p.GlobalPara.Info.HaveCCDAxis) m_s.cutter->SetCameraPlatform(platform);
    const TDpaParaInfo& dpa = p.DpaPara.Info;
    const std::string file = platform == 2 ? dpa.FileName2.Get() : dpa.FileName1.Get();
    // With two job files each platform brings its own, but not while the repeat run is active, as
    // that would change the job under it, and not when no name is set.
    if (dpa.UseDoubleFiles && !m_repeatRunner.IsRunning() && !file.empty()) m_host.OpenJobFile(file);
  } else if (type == 2) {
    m_s.cutter->SelectScanHead(platform);
    TDeviceParaInfo& d = p.DevicePara.Info;
    d.UsingCCDID = platform == 2 ? d.RightCCDID.Get() : d.LeftCCDID.Get();
    // Locating on this head uses this head's camera, not only its scale and offsets.
    if (XIIR* vision = m_s.cutter->Vision()) vision->SelectCamera(d.UsingCCDID.Get());
  }
  // Comes after the selection, because VacuumBit depends on the current platform or head.
  RefreshVacuumButton();
}

// ---- protected settings and board thickness ----

void CProcessControl::OnChkBindTemplate(bool checked) {
  m_s.params->GlobalPara.Info.UseMarkPointBindMode = checked ? 1 : 0;
  if (!m_s.params->GlobalPara.Save()) Log(CLogger::ERROR, "GlobalPara.ini could not be saved");
}

bool CProcessControl::OnChkNoAutoLocate(bool checked) {
  TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  if (Ask(pt::Text(pt::kConfirmChange), IPromptService::IconQuestion, IPromptService::ButtonsYesNo, 0) !=
      IPromptService::kYes)
    return false;
  // A refused right returns the opposite of the request, so the box falls back to its former state
  // and the setting stays untouched.
  if (!HasRight(kRightData, 2000)) return !checked;
  g.NoAutoLocAsRepeatCut = checked ? 1 : 0;
  LogId(CLogger::INFO, checked ? pt::kNoAutoLocateOn : pt::kNoAutoLocateOff);
  return checked;
}

bool CProcessControl::OnChkProcessAll(bool checked) {
  if (!HasRight(kRightData, 2000)) return !checked;
  // The box has the negative sense: checked stores 1 in NoAllProcess.
  m_s.params->GlobalPara.Info.NoAllProcess = checked ? 1 : 0;
  return checked;
}

bool CProcessControl::OnChkUseAutomation(bool checked) {
  if (!HasRight(kRightData, 2000)) return !checked;
  m_s.params->GlobalPara.Info.UseAutoProcess = checked ? 1 : 0;
  m_s.params->GlobalPara.Save();
  return checked;
}

void CProcessControl::OnBtnUnlock() {
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  // On a machine with the high and low power mirror this button starts that production mode and
  // never reaches the password.
  if (d.HighAndLowPowerMirror) {
    m_modes.Act(IProductionModes::HighLow, IProductionModes::Start);
    return;
  }
  if (d.HaveAoiCheck) return;  // the AOI parameter dialog is the widget's own
  if (!HasRight(kRightData, 2000)) return;
  const std::optional<std::string> entered = m_host.AskPassword();
  // No value means the dialog was cancelled, which is not treated as a wrong password.
  if (!entered) return;
  // Compared whole and case-sensitively; the password itself is a setting, never logged.
  if (!m_s.settingsPassword.empty() && *entered == m_s.settingsPassword) {
    m_host.EnableProtectedControls();
  } else {
    Show(pt::kWrongPassword, IPromptService::IconInformation, 500);
  }
}

void CProcessControl::OnBtnMeasureThickness() {
  CParaStore& p = *m_s.params;
  TDeviceParaInfo& d = p.DevicePara.Info;
  const int type = MachineType();
  const bool two = type == 2 ? m_s.cutter->CurrentHead() == 2 : m_s.cutter->CurrentPlatform() == 2;
  double x = 0, y = 0, z = 0, z2 = 0;
  XIMCC* mcc = type == 2 ? m_s.cutter->Mcc() : m_s.cutter->ServingMcc();
  if (mcc) {
    if (m_s.cutter->CurrentPlatform() == 2) mcc->GetPosition2(&x, &y, &z, &z2);
    else mcc->GetPosition1(&x, &y, &z, &z2);
  }
  // One position read returns both Z values; on type 2 the second head's height is the fourth one.
  if (type == 2 && two) z = z2;
  // On types 6 and 8 the height for platform 1 is read from axis 3 of the first controller,
  // replacing the value from the serving one.
  if ((type == 6 || type == 8) && !two && m_s.cutter->Mcc()) m_s.cutter->Mcc()->GetAxisPosition(3, &z);
  const double reference = two ? d.HeadHeight2 : d.HeadHeight;
  // The thickness is how far Z stands above the head's reference height: Z at 11.5 with a
  // reference of 10 gives 1.5. It is also saved as the focus offset.
  m_dBoardThickness = z - reference;
  m_host.ShowBoardThickness(m_dBoardThickness);
  d.FocusOffset = m_dBoardThickness;
  p.DevicePara.Save();
}

void CProcessControl::OnBtnMoveFocus(double thickness) {
  CParaStore& p = *m_s.params;
  TDeviceParaInfo& d = p.DevicePara.Info;
  if (p.GlobalPara.Info.NoUseAxisZ || !d.HaveAxisZ) return;
  m_dBoardThickness = thickness;
  const int type = MachineType();
  if (type == 2) {
    const bool head2 = m_s.cutter->CurrentHead() == 2;
    if (XIMCC* mcc = m_s.cutter->Mcc())
      mcc->MoveAxis(head2 ? 6 : 5, (head2 ? d.HeadHeight2 : d.HeadHeight) + thickness);
  } else {
    const bool two = m_s.cutter->CurrentPlatform() == 2;
    XIMCC* mcc = (type == 6 || type == 8) && m_s.cutter->Mcc2() ? m_s.cutter->Mcc2() : m_s.cutter->Mcc();
    if (mcc) mcc->MoveAxis(3, (two ? d.HeadHeight2 : d.HeadHeight) + thickness);
  }
  d.FocusOffset = thickness;
  p.DevicePara.Save();
}

// Stores a typed thickness as the focus offset without moving Z; the move belongs to
// OnBtnMoveFocus.
void CProcessControl::OnThicknessEdited(double thickness) {
  m_dBoardThickness = thickness;
  m_s.params->DevicePara.Info.FocusOffset = thickness;
  m_s.params->DevicePara.Save();
}
