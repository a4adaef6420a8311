/*
 * Runs the cover-plate cycle of one platform on a worker thread, where output switches alternate
 * with waits for the press's answering inputs. Start launches the runner, which calls Run, and Run
 * puts Sequence between disabling and re-enabling the manual button. Both platforms share this
 * path; their bits, axes and alarm texts come from kStations. The axis and signal waits watch the
 * runner's stop request, and the outcome is kept for LastResult.
 */
#include "app/process/cover_plate.h"

#include <algorithm>

#include "app/executor/cutter.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace ptx = production_text;

namespace {

constexpr uint32_t kInPositionPollMs = 30;
constexpr uint32_t kInPositionRetryMs = 50;
// The input word is read "continuously"; a short sleep keeps the poll off the CPU
// and lets a virtual clock move.
constexpr uint32_t kSignalPollMs = 10;
constexpr int kThreadStartFailed = 33142;

// The values are positional and follow the field order of TPressStation. Motor and axis numbers
// may differ, as for platform 2 with motor 4 and axis 6, and the vacuum-break bits are 5 for
// platform 1 and 4 for platform 2.
const TPressStation kStations[2] = {
    {1, 8, 2, 2, 0, 2, 5, 0, 4, 2, "未接收到左气缸伸出完成信号！", "未接受到左治具盖板关闭吸附信号！",
     "未接收到左气缸缩回信号！"},
    {2, 9, 4, 6, 1, 3, 4, 1, 5, 3, "未接收到右气缸伸出完成信号！", "未接受到右治具盖板关闭吸附信号！",
     "未接收到右气缸缩回信号！"},
};

// The text goes through "%s" so that a percent sign in it is not taken as a format.
void Log(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

double PlatformOriginY(XIMCC& mcc, int platform) {
  double x = 0, y = 0;
  if (platform == 1) mcc.GetOrigin1(&x, &y);
  else mcc.GetOrigin2(&x, &y);
  return y;
}

// Moves the platform's Y axis to a stored position (stored with the origin included).
bool MovePlatformY(DVCutter& cutter, int platform, double position) {
  XIMCC* mcc = cutter.ServingMcc();
  if (!mcc) return false;
  // The axis is commanded relative to the origin: a stored position of 120 with an origin of 20
  // gives a move to 100.
  mcc->MoveAxis(PressStation(platform).axis, position - PlatformOriginY(*mcc, platform));
  return true;
}

}  // namespace

int WaitAxisInPosition(XIMCC* mcc, int motor, CThreadRunner* runner) {
  if (!mcc) return 0;
  const std::string flag = platform::FormatC("M%d05", motor);
  for (;;) {
    char reply[64] = {};
    mcc->Query(reply, sizeof reply, flag.c_str());
    reply[sizeof reply - 1] = 0;
    if (platform::ParseInt64Prefix(reply) != 0) return 1;
    // The flag is read first, so an axis already in position answers 1 even when a stop is
    // requested. Without a runner only the flag ends the loop.
    if (runner && runner->IsStopRequested()) return 0;
    platform::SleepMs(kInPositionPollMs);
  }
}

const TPressStation& PressStation(int platform) { return kStations[platform == 2 ? 1 : 0]; }

bool MoveToCoverPosition(const TCoverPlateServices& s, int platform) {
  if (!s.params || !s.cutter) return false;
  const TDpaParaInfo& a = s.params->DpaPara.Info;
  if (platform == 1) s.cutter->ApplyAxisSpeeds(2);
  return MovePlatformY(*s.cutter, platform, platform == 1 ? a.PlatePosAbsY1.Get() : a.PlatePosAbsY2.Get());
}

bool ToggleExtendedOutput(DVCutter& cutter, int bit, bool lampShowsSet) {
  // The range check comes before the shift, which is undefined for a negative bit or one of 32 and
  // up.
  if (bit < 0 || bit > 5) return false;
  const uint32_t mask = 1u << bit;
  // The first argument holds the bits to set, the second those to clear: bit 2 shown set gives (0,
  // 4).
  return lampShowsSet ? cutter.ChangeOutputBits(0, mask) : cutter.ChangeOutputBits(mask, 0);
}

CPlateUnloadRun::CPlateUnloadRun(const TCoverPlateServices& services, int platform)
    : m_s(services), m_station(PressStation(platform)), m_runner(this, "cover plate") {}

CPlateUnloadRun::~CPlateUnloadRun() {
  if (m_runner.IsRunning()) m_runner.Terminate(CThreadRunner::kDefaultStopWaitMs);
}

bool CPlateUnloadRun::Start() {
  if (m_s.params && m_s.cutter && m_runner.Start()) return true;
  Log(CLogger::WARNING, ptx::Text(kThreadStartFailed));
  // A refused second start shares this runner, so the flag also ends the run under way at its next
  // stop check.
  m_runner.stopFlag = 1;
  return false;
}

bool CPlateUnloadRun::SetExtended(int bit, bool on) {
  const uint32_t mask = 1u << bit;
  return on ? m_s.cutter->ChangeOutputBits(mask, 0) : m_s.cutter->ChangeOutputBits(0, mask);
}

bool CPlateUnloadRun::WaitSignal(int bit, CThreadRunner* runner) {
  XIIO* io = m_s.cutter->IO();
  const uint64_t start = platform::TickMs();
  while (io && !runner->IsStopRequested()) {
    // The input is read before the time is checked, so a signal present at the last poll still
    // counts. Timeout, stop and a missing IO board all return false; the caller asks the runner
    // whether it was a stop.
    if ((io->ReadInputs() >> bit) & 1u) return true;
    if (platform::TickMs() - start >= kSignalWaitMs) break;
    platform::SleepMs(kSignalPollMs);
  }
  return false;
}

EPlateResult CPlateUnloadRun::Sequence(CThreadRunner* runner) {
  const TPressStation& st = m_station;
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  DVCutter& cutter = *m_s.cutter;
  XIMCC* mcc = cutter.ServingMcc();
  if (!mcc || !cutter.IO()) return kPlateNoDevice;
  const bool two = st.platform == 2;
  if (two) platform::SleepMs(300);
  cutter.SetOutputBit(st.holdDownOutput, true);
  Log(CLogger::INFO, res::DialogText(two ? "移动平台2到盖板位置" : "移动平台1到盖板位置"));
  MoveToCoverPosition(m_s, st.platform);
  platform::SleepMs(two ? 300 : 200);
  auto inPosition = [&] {
    while (!WaitAxisInPosition(mcc, st.motor, runner)) {
      if (runner->IsStopRequested()) return false;
      platform::SleepMs(kInPositionRetryMs);
    }
    return true;
  };
  if (!inPosition()) return kPlateStopped;
  // A press signal that does not come means the press is in an unknown state: the
  // sequence ends there instead of moving the platform away under the press.
  auto signal = [&](int bit, const char* missing) {
    if (WaitSignal(bit, runner)) return true;
    // A requested stop is not a press fault, so it ends the wait without a warning or an alarm.
    if (runner->IsStopRequested()) return false;
    Log(CLogger::WARNING, res::DialogText(missing));
    if (m_s.prompts)
      m_s.prompts->ShowAlarm(res::DialogText(missing),
                             res::DialogText(two ? "平台2盖板流程已停止" : "平台1盖板流程已停止"));
    return false;
  };
  SetExtended(st.cylinderOutput, true);
  if (!signal(st.extendedInput, st.extendedMissing)) return runner->IsStopRequested() ? kPlateStopped : kPlateSignalMissing;
  SetExtended(st.pressSuctionOutput, false);
  platform::SleepMs(100);
  SetExtended(st.vacuumBreakOutput, true);
  // A negative delay is raised to 0 first, because the cast would turn -1 into 4294967295 ms,
  // about 49 days.
  platform::SleepMs(static_cast<uint32_t>(std::max(0, a.VacuumBreakDelayTime.Get())));
  SetExtended(st.vacuumBreakOutput, false);
  if (!signal(st.plateHeldInput, st.plateHeldMissing))
    return runner->IsStopRequested() ? kPlateStopped : kPlateSignalMissing;
  // The cylinder lifts only after the fixture reports holding the plate, and the platform moves
  // only after the cylinder reports being retracted.
  SetExtended(st.cylinderOutput, false);
  if (!signal(st.retractedInput, st.retractedMissing))
    return runner->IsStopRequested() ? kPlateStopped : kPlateSignalMissing;
  MovePlatformY(cutter, st.platform, two ? a.Platform2UnloadPosAbsY.Get() : a.Platform1UnloadPosAbsY.Get());
  Log(CLogger::INFO, res::DialogText(two ? "平台2到下料位置" : "平台1到下料位置"));
  if (!inPosition()) return kPlateStopped;
  cutter.SetOutputBit(st.holdDownOutput, false);
  return kPlateDone;
}

int CPlateUnloadRun::Run(CThreadRunner* runner) {
  if (m_s.buttonEnabled) m_s.buttonEnabled(m_station.platform, false);
  // The result is stored before the button is re-enabled, so whoever reacts to the button reads
  // this run's outcome. Until then LastResult gives the previous one, or kPlateDone before a first
  // run.
  m_result = Sequence(runner);
  // The button comes back however the sequence ended, so the operator can run it again
  // once the press is put right.
  if (m_s.buttonEnabled) m_s.buttonEnabled(m_station.platform, true);
  return 1;
}
