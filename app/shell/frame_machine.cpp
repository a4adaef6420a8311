/*
 * Passes the frame's machine calls on to the cutting executor, or to the controller, laser or
 * scanner reached through it. Each method looks up its device anew and tests the pointers on the
 * way, so a missing device turns a command into a no-op and a query into a neutral value: an empty
 * string, false, a zero origin or platform 1. Only the two waits still do something without an
 * executor.
 */
#include "app/shell/frame_machine.h"

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "platform/core/clock.h"

namespace {
constexpr int kReplyCapacity = 256;
}  // namespace

std::string CCutterFrameMachine::Query(const std::string& command) {
  XIMCC* mcc = m_pCutter ? m_pCutter->Mcc() : nullptr;
  if (!mcc) return {};
  // The buffer starts zeroed, so it reads as an empty string if the controller writes nothing into
  // it.
  char reply[kReplyCapacity] = {};
  mcc->Query(reply, kReplyCapacity, command.c_str());
  return reply;
}

void CCutterFrameMachine::Send(const std::string& command) {
  if (XIMCC* mcc = m_pCutter ? m_pCutter->Mcc() : nullptr) mcc->Send(command.c_str());
}

void CCutterFrameMachine::SetOutputBit(int bit, bool on) {
  if (m_pCutter) m_pCutter->SetOutputBit(bit, on);
}

bool CCutterFrameMachine::ReadInputBit(int bit) { return m_pCutter && m_pCutter->ReadIOBit(bit, true); }

void CCutterFrameMachine::WaitWithMessages(uint32_t milliseconds) {
  if (m_pCutter) {
    // The executor's own wait is preferred here, while Sleep goes to the plain platform sleep in
    // every case.
    m_pCutter->WaitWithMessages(milliseconds);
  } else {
    // Without an executor the time still has to pass, so callers that rely on the delay keep their
    // timing.
    platform::SleepMs(milliseconds);
  }
}

void CCutterFrameMachine::Sleep(uint32_t milliseconds) { platform::SleepMs(milliseconds); }

void CCutterFrameMachine::ApplyAxisSpeeds(int set) {
  if (m_pCutter) m_pCutter->ApplyAxisSpeeds(set);
}

void CCutterFrameMachine::MoveAxis(int axis, double position) {
  if (XIMCC* mcc = m_pCutter ? m_pCutter->Mcc() : nullptr) mcc->MoveAxis(axis, position);
}

void CCutterFrameMachine::GetOrigin(int platform, double& x, double& y) {
  // Both outputs are set before the controller is looked up, so the caller reads 0, 0 and not
  // stale values when there is none.
  x = y = 0;
  XIMCC* mcc = m_pCutter ? m_pCutter->Mcc() : nullptr;
  if (!mcc) return;
  // Any platform number other than 2 reads the first origin.
  if (platform == 2) {
    mcc->GetOrigin2(&x, &y);
  } else {
    mcc->GetOrigin1(&x, &y);
  }
}

int CCutterFrameMachine::CurrentPlatform() { return m_pCutter ? m_pCutter->CurrentPlatform() : 1; }

void CCutterFrameMachine::LaserEmissionOff() {
  // Every source model, the Inngu lasers included, switches emission through its own
  // driver's SetEmission.
  if (XILaser* laser = m_pCutter ? m_pCutter->Laser() : nullptr) laser->SetEmission(0);
}

void CCutterFrameMachine::ScannerLaserOff() {
  if (XIScanner* scanner = m_pCutter ? m_pCutter->Scanner() : nullptr) scanner->LaserOff();
}

void CCutterFrameMachine::PulseAlarm() {
  if (m_pCutter) m_pCutter->PulseAlarm(1, 500, 3);
}

void CCutterFrameMachine::ClearExtendedOutputBits(uint32_t mask) {
  if (m_pCutter) m_pCutter->ChangeOutputBits(0, mask);
}
