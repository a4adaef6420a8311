/*
 * Drives one platform's Y axis through its cleaning passes on a worker thread. StartCleaning keeps
 * the platform number and starts the runner, which calls back Run; Run clears the pass counter,
 * hands the work to Clean and then calls toLoadPositions, whatever Clean returned. After every
 * move Clean waits in WaitInPosition until the controller's flag is non-zero. Clean notices a stop
 * request only in that wait, so a pass ends early at a move and not between two output changes.
 */
#include "app/process/platform_clean.h"

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

constexpr uint32_t kCleanInPositionPollMs = 30;

}  // namespace

// With origin 400, end 100, length 120 and compensation 5 the pass starts at 100 + 120 + 5 = 225.
// An origin equal to the end is handled on this side too.
double CleanStartPoint(double origin, double end, double drawingLength, double compensation, bool automatic) {
  if (!automatic || drawingLength == 0) return origin;
  return end > origin ? end - drawingLength - compensation : end + drawingLength + compensation;
}

CPlatCleanRun::CPlatCleanRun(const TPlatCleanServices& services) : m_s(services), m_runner(this, "platform cleaning") {}

CPlatCleanRun::~CPlatCleanRun() {
  // The worker uses this object and its services, so it has to end before the members go.
  if (m_runner.IsRunning()) m_runner.Terminate(CThreadRunner::kDefaultStopWaitMs);
}

bool CPlatCleanRun::StartCleaning(int platform) {
  if (!m_s.params || !m_s.cutter) return false;
  // Every number but 2 means platform 1. If the first start is refused, the stop flag is raised,
  // half a second is left for a running worker to leave, and one more start is tried.
  m_platform = platform == 2 ? 2 : 1;
  if (m_runner.Start()) return true;
  m_runner.stopFlag = 1;
  platform::SleepMs(500);
  return m_runner.Start() != 0;
}

bool CPlatCleanRun::WaitInPosition(CThreadRunner* runner, int platform) {
  XIMCC* mcc = m_s.cutter->ServingMcc();
  if (!mcc) return false;
  const char* flag = platform == 1 ? "M205" : "M405";
  while (!runner->IsStopRequested()) {
    char reply[64] = {};
    mcc->Query(reply, sizeof reply, flag);
    reply[sizeof reply - 1] = 0;
    if (platform::ParseInt64Prefix(reply) != 0) return true;
    platform::SleepMs(kCleanInPositionPollMs);
  }
  return false;
}

bool CPlatCleanRun::Clean(CThreadRunner* runner, int platform) {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  DVCutter& cutter = *m_s.cutter;
  XIMCC* mcc = cutter.ServingMcc();
  if (!mcc) return false;
  const bool one = platform == 1;
  const int axis = one ? 2 : 6;
  const std::string speed = std::string(one ? "I224=" : "I424=") +
                            (one ? a.strMotorSpeedCleanWork1.Get() : a.strMotorSpeedCleanWork2.Get());
  const double start = one ? a.CleanOriginPos1 : a.CleanOriginPos2;
  const double end = one ? a.CleanEndPos1 : a.CleanEndPos2;
  const double compensation = one ? a.fComAmount1 : a.fComAmount2;
  const uint32_t startBits = one ? 0x14u : 0x28u;  // bits 2, 4 or 3, 5
  const uint32_t endBit = one ? 0x01u : 0x02u;
  auto originY = [&] {
    double x = 0, y = 0;
    if (one) mcc->GetOrigin1(&x, &y);
    else mcc->GetOrigin2(&x, &y);
    return y;
  };
  for (int pass = 0; pass < a.CleanCount; ++pass) {
    mcc->Send(speed.c_str());
    // The drawing is measured afresh every pass, as the operator may change it meanwhile.
    const double length = m_s.drawingLength ? m_s.drawingLength() : 0.0;
    const double s = CleanStartPoint(start, end, length, compensation, a.bAutoGetDrawlength != 0);
    // Positions include the origin, so it is read again and taken off before each move: start 275
    // with origin 100 sends 175.
    mcc->MoveAxis(axis, s - originY());
    if (!WaitInPosition(runner, platform)) return false;
    // The first mask switches outputs on, the second switches them off.
    cutter.ChangeOutputBits(startBits, 0);
    platform::SleepMs(50);
    mcc->Send(speed.c_str());
    mcc->MoveAxis(axis, end - originY());
    if (!WaitInPosition(runner, platform)) return false;
    cutter.ChangeOutputBits(endBit, 0);
    mcc->Send(speed.c_str());
    mcc->MoveAxis(axis, s - originY());
    if (!WaitInPosition(runner, platform)) return false;
    cutter.ChangeOutputBits(0, startBits | endBit);
    ++m_passes;
    platform::SleepMs(1000);
  }
  return true;
}

int CPlatCleanRun::Run(CThreadRunner* runner) {
  m_passes = 0;
  m_s.cutter->SetOutputBit(m_platform == 1 ? 8 : 9, false);
  Clean(runner, m_platform);
  if (m_s.toLoadPositions) m_s.toLoadPositions();
  return 1;
}
