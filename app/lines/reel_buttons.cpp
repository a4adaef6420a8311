/*
 * Carries out the operator buttons of a reel machine: it switches outputs, jogs or steps the pull
 * motors, and runs the knife, suction and head-selection sequences through controller commands.
 * AxisCtrlMode decides which outputs and motors a button stands for, and WorkMode decides which of
 * the two knives and pull axes take part. The sequences run step by step in the caller, pausing
 * mainly through m_wait, and return only when finished. Commands are dropped when there is no
 * motion controller.
 */
#include "app/lines/reel_buttons.h"

#include <cmath>

#include "app/executor/cutter.h"
#include "app/lines/reel_controller_vars.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace reel_buttons {

// Returns -1 for a button without an output; callers must test for it before using the bit. Only
// button 2114 depends on the axis mode.
int OutputBit(int button, int axisMode) {
  switch (button) {
    case 2112: return reel_bits::kOutKnife1;
    case 2113: return reel_bits::kOutKnife2;
    case 2114: return axisMode == 2 ? reel_bits::kOutSuction1 : reel_bits::kOutSuctionSix;
    case 2115: return reel_bits::kOutSuction2;
    case 2116: return reel_bits::kOutPressRoll1;
    case 2117: return reel_bits::kOutPressRoll2;
    default: return -1;
  }
}

// An unknown mode gives an empty list, so M35 and M36 keep their values.
std::vector<std::string> HeadSelection(int workMode) {
  switch (workMode) {
    case 0: return {"M35=1", "M36=0"};
    case 1: return {"M35=0", "M36=1"};
    case 2: return {"M35=1", "M36=1"};
    default: return {};
  }
}

}  // namespace reel_buttons

namespace lv = line_vars;

void CReelMachineButtons::Send(const std::string& command) {
  if (XIMCC* mcc = m_cutter.Mcc()) mcc->Send(command.c_str());
}

bool CReelMachineButtons::IsOutputOn(int button) {
  const int bit = reel_buttons::OutputBit(button, m_params.DevicePara.Info.AxisCtrlMode);
  return bit >= 0 && m_cutter.ReadIOBit(bit, false);
}

// Returns the state just set, not the earlier one. A button without an output also gives false,
// and nothing is switched.
bool CReelMachineButtons::ToggleOutput(int button) {
  const int bit = reel_buttons::OutputBit(button, m_params.DevicePara.Info.AxisCtrlMode);
  if (bit < 0) return false;
  const bool on = !m_cutter.ReadIOBit(bit, false);
  m_cutter.SetOutputBit(bit, on);
  return on;
}

// Switches the matching suction output off before the motor moves. In continuous mode the motor
// then runs until PullReleased stops it; otherwise it makes one relative move of the given step.
void CReelMachineButtons::PullPressed(int button, bool continuous, double step) {
  XIMCC* mcc = m_cutter.Mcc();
  const bool modeTwo = m_params.DevicePara.Info.AxisCtrlMode == 2;
  int motor = 4;
  if (button == reel_buttons::kPull1) {
    m_cutter.SetOutputBit(modeTwo ? reel_bits::kOutSuction1 : reel_bits::kOutSuctionSix, false);
    if (modeTwo) motor = 3;
  } else {
    m_cutter.SetOutputBit(reel_bits::kOutSuction2, false);
  }
  if (continuous) Send(platform::FormatC("#%dj+", motor));
  else if (mcc) mcc->MoveAxisRelative(motor, step);
}

void CReelMachineButtons::PullReleased(int button, bool continuous) {
  if (!continuous) return;
  // This choice must match the motor picked in PullPressed, or the release would stop the wrong
  // one and leave the jog running.
  const int motor = button == reel_buttons::kPull1 && m_params.DevicePara.Info.AxisCtrlMode == 2 ? 3 : 4;
  Send(platform::FormatC("#%dJ/", motor));
}

// Waits until the motor is within 0.6 of the target: for 100, a position of 99.5 ends the wait and
// 99.3 does not. It also ends when the position cannot be read or 20 seconds after start, and the
// caller is not told which.
void CReelMachineButtons::PollAxis(int motor, double target, uint64_t start) {
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return;
  for (;;) {
    double pos = 0;
    if (!mcc->GetAxisPosition(motor, &pos)) return;
    if (std::fabs(pos - target) <= 0.6) return;
    if (platform::TickMs() - start > 20000) return;
    m_wait(50);
  }
}

void CReelMachineButtons::MovePullAxesToKnives() {
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return;
  const TCoilAutoProcInfo& c = m_params.CoilAutoProc.Info;
  uint64_t start = platform::TickMs();
  if (m_params.DevicePara.Info.AxisCtrlMode == 3) {
    Send("#4hmz");
    m_wait(100);
    mcc->MoveAxis(4, c.Distance2);
    PollAxis(4, c.Distance2, start);
    return;
  }
  Send("#3hmz");
  Send("#4hmz");
  m_wait(100);
  switch (static_cast<int>(c.WorkMode)) {
    case 0:
      mcc->MoveAxis(3, c.Distance);
      PollAxis(3, c.Distance, start);
      break;
    case 1:
      mcc->MoveAxis(4, c.Distance2);
      PollAxis(4, c.Distance2, start);
      break;
    case 2:
      mcc->MoveAxis(3, c.Distance);
      mcc->MoveAxis(4, c.Distance2);
      PollAxis(3, c.Distance, start);
      // The clock is restarted so that motor 4 gets its own 20 seconds. Both motors are already
      // moving, so this wait is often short.
      start = platform::TickMs();
      PollAxis(4, c.Distance2, start);
      break;
    default: break;
  }
}

// Suction is switched on before the knives go down and off only after they are up again, with a
// configured delay between the steps. The knife-cut output stays on around the whole cycle.
void CReelMachineButtons::KnifeCycle() {
  const TCoilAutoProcInfo& c = m_params.CoilAutoProc.Info;
  if (m_params.DevicePara.Info.AxisCtrlMode == 2) {
    m_cutter.SetOutputBit(reel_bits::kOutKnifeCut, true);
    Send(lv::Assign(lv::kSuction1, 1));
    Send(lv::Assign(lv::kSuction2, 1));
    m_wait(c.CylinderOnDelay);
    if (c.WorkMode == 0 || c.WorkMode == 2) Send(lv::Assign(lv::kKnife1, 1));
    if (c.WorkMode == 1 || c.WorkMode == 2) Send(lv::Assign(lv::kKnife2, 1));
    m_wait(c.KinfeDownDelay);
    // Both knives are reset whatever the work mode, so neither is left down.
    Send(lv::Assign(lv::kKnife1, 0));
    Send(lv::Assign(lv::kKnife2, 0));
    m_wait(c.KnifeUpDelay);
    platform::SleepMs(c.KnifeUpDelay);
    Send(lv::Assign(lv::kSuction1, 0));
    Send(lv::Assign(lv::kSuction2, 0));
  } else {
    m_cutter.SetOutputBit(reel_bits::kOutKnifeCut, true);
    Send(lv::Assign(lv::kModeThreeSuction, 1));
    m_wait(c.CylinderOnDelay);
    m_cutter.SetOutputBit(reel_bits::kOutKnifeCut, true);
    Send(lv::Assign(lv::kKnife1, 1));
    m_wait(c.KinfeDownDelay);
    Send(lv::Assign(lv::kKnife1, 0));
    m_wait(c.KnifeUpDelay);
    Send(lv::Assign(lv::kModeThreeSuction, 0));
  }
  m_wait(c.CylinderOffDelay);
  m_cutter.SetOutputBit(reel_bits::kOutKnifeCut, false);
}

void CReelMachineButtons::KnifeDistanceTest() {
  MovePullAxesToKnives();
  KnifeCycle();
}

// M35 is dropped before M36 is raised, so the two pulses do not overlap. HeadSelection uses the
// same variables, so a head choice made earlier is gone afterwards: both end at 0.
void CReelMachineButtons::SuctionPushPulse() {
  const TCoilAutoProcInfo& c = m_params.CoilAutoProc.Info;
  Send("M35=1");
  m_wait(c.BeatMaterialDelay);
  Send("M35=0");
  Send("M36=1");
  m_wait(c.DishargeDelay);
  Send("M36=0");
}

void CReelMachineButtons::SelectHeads(int workMode) {
  for (const std::string& command : reel_buttons::HeadSelection(workMode)) Send(command);
  // Only mode 0 counts as single head. An unknown mode sends no M35 or M36 but still sets this
  // variable to 0.
  Send(lv::Assign(lv::kSingleHead, workMode != 0 ? 0 : 1));
}
