/*
 * Runs a loading arm that picks panels from a stack, puts them on two platforms and carries the
 * finished ones away. StartArm launches the thread, and Run picks the standard or the TeldaVerson
 * sequence, which prepares the axes and then repeats a step function driven by m_nStep. Between
 * steps the thread passes the pause gate and checks for a stop. Motor moves are text commands to
 * the controller, while cylinders, suction and sensors go through the cutter's I/O bits. The
 * platform state is shared with the rest of the line through atomics and callbacks.
 */
#include "app/process/robot_arm.h"

#include <algorithm>
#include <cmath>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

// Inputs and outputs of the standard arm.
constexpr int kStdHeadUp = 9, kStdHeadDown = 10, kStdVacuum = 8, kStdTravelBlocked = 6;
// Outputs are numbered apart from inputs: output 11 drives the head, while input 11 is kMaterial.
constexpr int kStdHeadOut = 11, kStdSuctionOut = 13;
// Motor numbers, not I/O bits.
constexpr int kStdTravel = 7, kStdStack = 8;
// Inputs and outputs of the TeldaVerson arm.
constexpr int kTelUp = 8, kTelDown = 9, kTelVacuum = 10;
constexpr int kTelCylinderOut = 10, kTelSuctionOut = 15;
// Motor 7 is the stack here but the travel axis on the standard arm, so "#7j/" stops a different
// axis depending on the arm.
constexpr int kTelTravel = 5, kTelArm = 6, kTelStack = 7;
// Both.
constexpr int kMaterial = 11, kStackSensor = 15;

constexpr uint32_t kArmSensorTimeoutMs = 10000;
constexpr uint32_t kTravelTimeoutMs = 20000;
// The TeldaVerson in-position poll asks without a pause; a few milliseconds keep it
// off the CPU and the controller's command channel free for the others.
constexpr uint32_t kTeldaInPositionPollMs = 5;

// The text is passed as an argument and not as the format, so a percent sign in it is harmless.
void ArmLog(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

}  // namespace

CMachanicalArm::CMachanicalArm(const TArmServices& services)
    : m_s(services), m_namedGate(platform::NamedEvent("ProgramPauseEvent", true, true)), m_runner(this, "robot arm") {}

CMachanicalArm::~CMachanicalArm() {
  // The thread works on this object's members, so it has to end before they are destroyed.
  if (m_runner.IsRunning()) m_runner.Terminate(CThreadRunner::kDefaultStopWaitMs);
}

bool CMachanicalArm::IsTelda() const { return m_s.params && m_s.params->DevicePara.Info.TeldaVerson == 1; }

bool CMachanicalArm::StartArm() {
  if (!m_s.params || !m_s.cutter) return false;
  // The flag must be up before the wait, or a run still in progress would have no reason to
  // finish.
  m_runner.stopFlag = 1;
  m_runner.WaitFinished(CThreadRunner::kDefaultStopWaitMs);
  m_telda = IsTelda();
  // Parked while the stop flag still stands: the move is sent, not waited for.
  if (m_telda) MoveArmAxis(kTelArm, m_s.params->DpaPara.Info.UpPos2);
  platform::SleepMs(500);
  return m_runner.Start() != 0;
}

// On the standard arm this only raises the flag, and the thread leaves at its next check. The
// TeldaVerson arm also has its jogs halted and its arm axis sent back to UpPos2; with the flag up,
// that move does not wait for arrival.
void CMachanicalArm::StopArm() {
  m_runner.stopFlag = 1;
  if (!IsTelda() || !m_s.cutter) return;
  StopArmJogs();
  MoveArmAxis(kTelArm, m_s.params->DpaPara.Info.UpPos2);
}

void CMachanicalArm::StopArmJogs() {
  for (int motor : {5, 6, 7}) Send(platform::FormatC("#%dj/", motor));
}

// ---------------------------------------------------------------- common

bool CMachanicalArm::In(int bit) { return m_s.cutter->ReadIOBit(bit, true); }
void CMachanicalArm::Out(int bit, bool on) { m_s.cutter->SetOutputBit(bit, on); }

// Without a cutter or a controller the command is dropped silently, so callers get no sign that
// nothing was sent.
void CMachanicalArm::Send(const std::string& command) {
  if (XIMCC* mcc = m_s.cutter ? m_s.cutter->Mcc() : nullptr) mcc->Send(command.c_str());
}

std::string CMachanicalArm::Query(const std::string& command) {
  XIMCC* mcc = m_s.cutter ? m_s.cutter->Mcc() : nullptr;
  if (!mcc) return {};
  char reply[128] = {};
  mcc->Query(reply, sizeof reply, command.c_str());
  // Guarantees a terminated string whatever the query wrote into the buffer.
  reply[sizeof reply - 1] = 0;
  return reply;
}

// The return does not tell an open gate from a stop, so callers that go on to move something test
// Stopped() afterwards.
void CMachanicalArm::WaitGate() {
  platform::Event& gate = m_s.pauseGate ? *m_s.pauseGate : *m_namedGate;
  // In slices, so a stop while the machine is paused still ends the arm.
  while (!gate.Wait(100))
    if (Stopped()) return;
}

// Has to name the same words as ResetAlarm, otherwise an alarm word would stay set after the
// reset.
void CMachanicalArm::RaiseAlarm() {
  for (const char* c : {"M42=1", "M43=1", "M47=1"}) Send(c);
}

void CMachanicalArm::ResetAlarm() {
  for (const char* c : {"M42=0", "M43=0", "M47=0"}) Send(c);
}

int CMachanicalArm::Box(const std::string& text, int buttons) {
  // With no prompt service a yes/no question counts as No and any other as OK, so the thread does
  // not hang on an answer nobody can give.
  if (!m_s.prompts) return buttons == IPromptService::ButtonsYesNo ? IPromptService::kNo : IPromptService::kOk;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.icon = IPromptService::IconWarning;
  prompt.buttons = static_cast<IPromptService::EButtons>(buttons);
  return m_s.prompts->Ask(prompt);
}

// Yes requests the pause and leaves the alarm words set; No clears them and carries on. The 500 ms
// give the pause request time to act before the gate is looked at.
void CMachanicalArm::AlarmQuestion(const std::string& logText, const std::string& question) {
  ArmLog(CLogger::WARNING, logText);
  RaiseAlarm();
  if (Box(question, IPromptService::ButtonsYesNo) == IPromptService::kYes) {
    if (m_s.safetyPause) m_s.safetyPause();
    platform::SleepMs(500);
  } else {
    ResetAlarm();
  }
  WaitGate();
}

bool CMachanicalArm::PlatformBusy(int platform) const {
  // The callback takes precedence over the line's own flags. In the fallback, a number other than
  // 2 reads platform 1.
  if (m_s.platformBusy) return m_s.platformBusy(platform);
  return (platform == 2 ? m_line.plat2Busy : m_line.plat1Busy) != 0;
}

namespace {
// Marks the arm as over a platform for the time it takes the panel off.
class CUnloadingMark {
 public:
  // Tying the flag to a scope clears it on the many early returns of UnloadTelda and
  // ServiceOtherPlatform as well.
  explicit CUnloadingMark(std::atomic<int>& flag) : m_flag(flag) { m_flag = 1; }
  ~CUnloadingMark() { m_flag = 0; }
  // A copy would clear the flag in its own destructor while the arm is still over the platform.
  CUnloadingMark(const CUnloadingMark&) = delete;
  CUnloadingMark& operator=(const CUnloadingMark&) = delete;

 private:
  std::atomic<int>& m_flag;
};
}  // namespace

void CMachanicalArm::Loaded(int platform) {
  if (m_s.platformLoaded) m_s.platformLoaded(platform);
}

// Polls a flag named after the motor, M205 for motor 2. It has no timeout and returns true on a
// stop too, so the result does not prove arrival; callers check Stopped() themselves.
bool CMachanicalArm::WaitMotorInPosition(int motor) {
  const std::string flag = platform::FormatC("M%d05", motor);
  while (!Stopped()) {
    if (platform::ParseInt64Prefix(Query(flag)) != 0) return true;
    platform::SleepMs(m_telda ? kTeldaInPositionPollMs : 50);
  }
  return true;
}

// The two arms differ in what true means. The standard arm refuses to move while the head is not
// up, and otherwise returns as soon as the command is sent. The TeldaVerson arm caps the target,
// sends the speeds and waits for the motor, so true means that no stop came during the move.
bool CMachanicalArm::MoveArmAxis(int motor, double position) {
  if (!m_s.cutter || !m_s.params) return false;
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  if (!IsTelda()) {
    if (!In(kStdHeadUp)) {
      ArmLog(CLogger::WARNING, "气缸没有上升到位不能移动机械手");
      return false;
    }
    Send(platform::FormatC("#%dj=%.4f", motor, m_s.cutter->GetAxisScale(motor) * position));
    return true;
  }
  // The limit caps the target from above: with a limit of 850, a target of 900 becomes 850 and 800
  // passes unchanged.
  if (motor == 5) position = std::min(position, a.NagativeLimt5.Get());
  else if (motor == 6) position = std::min(position, a.NagativeLimt6.Get());
  else if (motor == 7) position = std::min(position, a.NagativeLimt7.Get());
  Send("I524=" + a.MotorSpeedWork1.Get());
  Send("I624=" + a.MotorSpeedWork2.Get());
  Send("I724=" + a.MotorSpeedWork4.Get());
  platform::SleepMs(100);
  // The scale converts the position to controller units: a scale of 2 and a position of 100 on
  // motor 5 give "#5j=200.0000".
  Send(platform::FormatC("#%dj=%.4f", motor, m_s.cutter->GetAxisScale(motor) * position));
  // Without this pause, an in-position flag still set from the previous stand could end the wait
  // at once.
  platform::SleepMs(55);
  WaitMotorInPosition(motor);
  return !Stopped();
}

// Returns 1 once the cylinder is up. The standard path may ask the operator after ten seconds and
// waits at the pause gate; the TeldaVerson path waits until the input comes or a stop is seen.
int CMachanicalArm::LiftCylinder() {
  if (!m_s.cutter || !m_s.params) return 0;
  m_telda = IsTelda();
  if (m_telda) return CylinderUp() ? 1 : 0;
  return RaiseHead(false) ? 1 : 0;
}

// Returns 0 so that a step can fail in one statement: step 7 records the failure and the 0 ends
// the loop.
int CMachanicalArm::StepFailed() {
  m_nStep = 7;
  return 0;
}

int CMachanicalArm::Run(CThreadRunner*) {
  m_bStockOut = 0;
  m_telda = IsTelda();
  ArmLog(CLogger::WARNING, "进入机械手自动化");
  const int entered = m_telda ? RunTelda() : RunStandard();
  // 0 means that the preparation failed before the step loop began, and the outputs below are then
  // left alone. A step that fails later still arrives here with 1; m_nStep holds 7 in that case.
  if (!entered) return 0;
  Out(kTelSuctionOut, false);
  m_s.cutter->ChangeOutputBits(0, 1u << 10);
  ArmLog(CLogger::WARNING, "退出机械手自动化！");
  return 1;
}

// ---------------------------------------------------------------- standard arm

int CMachanicalArm::RunStandard() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  m_nStep = 0;
  if (!In(kMaterial)) {
    ArmLog(CLogger::WARNING, "没有检测到料");
    return StepFailed();
  }
  Out(kStdHeadOut, false);
  // The head has to be up before the first travel, because MoveArmAxis refuses to move the
  // standard arm otherwise.
  if (!RaiseHead(false)) {
    ArmLog(CLogger::WARNING, "检测不到气缸上升到位信号");
    return StepFailed();
  }
  if (MoveTravelAndWait(a.UpPos) != 0) {
    ArmLog(CLogger::WARNING, "移动到取料位置失败");
    return StepFailed();
  }
  m_bPlat1Loaded = 0;
  m_bPlat2Loaded = 0;
  ArmLog(CLogger::WARNING, "进入机械手自动化");
  for (;;) {
    if (!StepStandard()) break;
    WaitGate();
    if (Stopped()) break;
    platform::SleepMs(100);
  }
  return 1;
}

// Returns 0 on arrival, 1 on timeout, 2 on a stop and 3 when the move was refused. Callers only
// compare with 0.
int CMachanicalArm::MoveTravelAndWait(double position, double tolerance) {
  WaitGate();
  if (!MoveArmAxis(kStdTravel, position)) return 3;
  uint64_t start = platform::TickMs();
  for (;;) {
    // While this input is set the axis is halted; once it clears, the same target is sent again
    // and the move resumes by itself. Each clear pass restarts the clock, so the 20 seconds run
    // only while the input stays set.
    if (In(kStdTravelBlocked)) {
      Send("#7j/");
    } else {
      if (!MoveArmAxis(kStdTravel, position)) return 3;
      start = platform::TickMs();
    }
    WaitGate();
    double actual = 0;
    m_s.cutter->GetAxisPosition(kStdTravel, &actual);
    if (std::fabs(actual - position) <= tolerance) return 0;
    if (Stopped()) return 2;
    if (platform::TickMs() - start > kTravelTimeoutMs) {
      const std::string state = Query("#7V");
      // The wait ends after 20 s; that is the time printed.
      ArmLog(CLogger::WARNING, platform::FormatC("【警告】轴[%d]:出问题[%s][ActPos=%g,fPos=%g,fTol=%g,nTimeOutMS=%d]",
                                              kStdTravel, state.c_str(), actual, position, tolerance,
                                              static_cast<int>(kTravelTimeoutMs)));
      const long long status = platform::ParseInt64Prefix(Query("#7MS"));
      // The two lowest bits are tested independently, so a status of 3 logs both limits.
      if (status & 1) ArmLog(CLogger::WARNING, "【警告】正极限报警！");
      if (status & 2) ArmLog(CLogger::WARNING, "【警告】负极限报警！");
      return 1;
    }
    platform::SleepMs(20);
  }
}

namespace {
// The question of a vacuum signal that does not come or does not go.
const char* NoVacuumQuestion() {
  return res::SelectLangText(res::InterfaceLanguage(), "没有检测到负压信号，是否立即暂停？",
                             "No vacuum signal was detected. Pause at once?", "沒有偵測到負壓訊號，是否立即暫停？");
}
}  // namespace

// A timeout does not fail the wait: the operator is asked, the clock restarts and polling goes on.
// False therefore means a stop. The input is read before the stop is tested, so true can still
// come back during a stop, which is why most callers check again.
bool CMachanicalArm::WaitInput(int bit, bool wanted, uint32_t pollMs, const std::string& logText,
                               const std::string& question, const std::function<void()>& eachPoll) {
  uint64_t start = platform::TickMs();
  for (;;) {
    if (eachPoll) eachPoll();
    if (In(bit) == wanted) return true;
    if (Stopped()) return false;
    if (platform::TickMs() - start > kArmSensorTimeoutMs) {
      AlarmQuestion(logText, question);
      start = platform::TickMs();
    }
    platform::SleepMs(pollMs);
  }
}

// Raises the head and waits for the up input. With shake, the cylinder output is pulsed first to
// shake the picked panel; the final state of the output is off, which is what raises the head.
bool CMachanicalArm::RaiseHead(bool shake) {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  Out(kStdHeadOut, false);
  if (shake) {
    // The clamp matters because a negative time cast to unsigned would become a wait of weeks.
    platform::SleepMs(static_cast<uint32_t>(std::max(0, a.UpTime.Get())));
    // Each round takes two ShakeTime waits: a count of 3 with 200 ms adds 1200 ms.
    for (int i = 0; i < a.ShakeCount; ++i) {
      Out(kStdHeadOut, true);
      platform::SleepMs(static_cast<uint32_t>(std::max(0, a.ShakeTime.Get())));
      Out(kStdHeadOut, false);
      platform::SleepMs(static_cast<uint32_t>(std::max(0, a.ShakeTime.Get())));
    }
  }
  if (!WaitInput(kStdHeadUp, true, 50, "没有检测到气缸上升到位信号，检测超时即将退出",
                 res::SelectLangText(res::InterfaceLanguage(), "没有检测到气缸上升到位信号,是否暂停!",
                                     "No cylinder-up signal was detected. Pause?", "沒有偵測到氣缸上升到位訊號,是否暫停!")))
    return false;
  if (shake) Send("M32=0");
  WaitGate();
  return !Stopped();
}

// Suction is switched on together with the descent, so it is already drawing when the head
// arrives. The second option switches it off before each read of the down input, for setting a
// panel down.
bool CMachanicalArm::LowerHead(bool suctionOn, bool suctionOffWhilePolling) {
  Out(kStdHeadOut, true);
  if (suctionOn) Out(kStdSuctionOut, true);
  std::function<void()> eachPoll;
  if (suctionOffWhilePolling) eachPoll = [this] { Out(kStdSuctionOut, false); };
  if (!WaitInput(kStdHeadDown, true, 50, "没有检测到气缸下降到位信号，检测超时即将退出",
                 res::SelectLangText(res::InterfaceLanguage(), "没有检测到气缸下降到位信号!,是否立即暂停!",
                                     "No cylinder-down signal was detected! Pause at once?",
                                     "沒有偵測到氣缸下降到位訊號!,是否立即暫停!"), eachPoll))
    return false;
  WaitGate();
  return !Stopped();
}

bool CMachanicalArm::ReleaseSuction() {
  Send("M35=0");
  platform::SleepMs(30);
  // When the vacuum is already gone after 30 ms, the settling time and the pause gate are skipped.
  if (!In(kStdVacuum)) return true;
  if (!WaitInput(kStdVacuum, false, 30, "没有检测到泄压信号，检测超时", NoVacuumQuestion()))
    return false;
  platform::SleepMs(500);
  WaitGate();
  return !Stopped();
}

bool CMachanicalArm::WaitVacuum() {
  if (!WaitInput(kStdVacuum, true, 50, "没有检测到负压信号，检测超时即将退出", res::SelectLangText(res::InterfaceLanguage(), "真空不OK，是否立即暂停？",
                                     "The vacuum is not OK. Pause at once?", "真空不OK，是否立即暫停？")))
    return false;
  WaitGate();
  return !Stopped();
}

// Asked after the head is up, to learn whether the panel came along. Unlike WaitVacuum it does not
// pass the pause gate.
bool CMachanicalArm::CheckVacuumHeld() {
  return WaitInput(kStdVacuum, true, 50, "没有检测到负压信号，料可能已经落", NoVacuumQuestion());
}

// Jogs the stack axis up until the sensor sees the top; a stack already there is not moved.
// Running out of time ends the attempt with a message instead of starting another wait. Each exit
// after the jog began sends the stop command, otherwise the axis would keep running.
bool CMachanicalArm::ProbeStackHeight() {
  if (In(kStackSensor)) return true;
  Send("#8j+");
  const uint64_t start = platform::TickMs();
  for (;;) {
    if (In(kStackSensor) || Stopped()) {
      Send("#8j/");
      return !Stopped();
    }
    if (platform::TickMs() - start > kArmSensorTimeoutMs) {
      Send("#8j/");
      Box(res::SelectLangText(res::InterfaceLanguage(), "检测不到料高信号", "No stack height signal is detected",
                              "偵測不到料高訊號"),
          IPromptService::ButtonsOk);
      return false;
    }
    platform::SleepMs(15);
  }
}

// Returns 1 when the vacuum has been missing for more than four seconds, whichever answer is
// given. Yes clears the alarm, while No asks for a line pause first; after the gate the caller
// repeats the pick in both cases. 0 means that the vacuum is there or a stop came.
int CMachanicalArm::WatchVacuum() {
  m_bRetry = 0;
  const uint64_t start = platform::TickMs();
  for (;;) {
    if (In(kStdVacuum)) return m_bRetry;
    if (Stopped()) return 0;
    if (platform::TickMs() - start > 4000) {
      ArmLog(CLogger::WARNING, "没有检测到负压信号，料可能已经落");
      RaiseAlarm();
      if (Box(res::SelectLangText(res::InterfaceLanguage(), "没有检测到负压信号，是否重试上一步动作？",
                                  "No vacuum signal is detected. Retry the last step?",
                                  "沒有偵測到負壓訊號，是否重試上一步動作？"),
              IPromptService::ButtonsYesNo) == IPromptService::kYes) {
        ArmLog(CLogger::WARNING, "继续执行");
        ResetAlarm();
      } else {
        ArmLog(CLogger::WARNING, "暂停执行");
        if (m_s.pauseLine) m_s.pauseLine();
        platform::SleepMs(1000);
      }
      m_bRetry = 1;
      WaitGate();
      return 1;
    }
    platform::SleepMs(50);
  }
}

// The chain keeps the order and stops at the first failure: stack to height, head down with
// suction on, vacuum present, head up with shaking.
bool CMachanicalArm::PickSequence() {
  return ProbeStackHeight() && LowerHead(true, false) && WaitVacuum() && RaiseHead(true);
}

bool CMachanicalArm::RecheckPick() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  // Repeats until the vacuum is seen. Kind 1 means that the arm is still over the stack and can
  // pick again on the spot; kinds 2 and 3 go back to the stack, pick, and return to platform 1 or
  // 2.
  while (WatchVacuum() == 1) {
    bool ok = true;
    if (m_nRecheckKind == 1) {
      ok = PickSequence();
    } else {
      ok = MoveTravelAndWait(a.UpPos) == 0 && PickSequence() &&
           MoveTravelAndWait(m_nRecheckKind == 2 ? a.PlatPos1.Get() : a.PlatPos2.Get()) == 0;
    }
    if (!ok) return false;
  }
  return !Stopped();
}

bool CMachanicalArm::UnloadStandard(int platform) {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  const bool one = platform == 1;
  WaitMotorInPosition(one ? 2 : 4);
  Send(one ? "M30=0" : "M31=0");
  // The loaded mark below is cleared only after the vacuum has held with the head up, so a failed
  // pick leaves the platform marked as loaded.
  if (!LowerHead(true, false) || !WaitVacuum() || !RaiseHead(false) || !CheckVacuumHeld()) return false;
  ArmLog(CLogger::INFO, one ? "平台1加工的料已经取出" : "平台2加工的料已经取出");
  (one ? m_bPlat1Loaded : m_bPlat2Loaded) = 0;
  std::atomic<int>& unloadOk = one ? m_line.plat1UnloadOk : m_line.plat2UnloadOk;
  if (unloadOk) return MoveTravelAndWait(a.DownPos) == 0;
  // The flag covers one panel: a panel that is not OK goes to fAbnormalPos, and the flag returns
  // to 1 for the next one.
  unloadOk = 1;
  return MoveTravelAndWait(a.fAbnormalPos) == 0;
}

// Step 0 picks, 2 and 3 put on platform 1 and 2, 4 and 5 take off, 6 sets the finished panel down;
// 7 is failure and 8 the regular end. With material at hand the steps run 0, 2, 0, 3, 4, 6, 0, 2,
// 5, 6 and so on, alternating the platforms. A return of 1 keeps the loop going.
int CMachanicalArm::StepStandard() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  switch (m_nStep) {
    case 0:
      ArmLog(CLogger::WARNING, "AutoStatus_Get");
      // With no material and both platforms empty, the step stays 0 and the input is read again on
      // the next pass.
      if (In(kMaterial)) {
        m_nRecheckKind = 1;
        if (!PickSequence() || !RecheckPick()) return StepFailed();
        if (!m_bPlat1Loaded) {
          if (MoveTravelAndWait(a.PlatPos1) != 0) return StepFailed();
          // Marked when the arm arrives over the platform; the panel itself is put down in step 2.
          m_bPlat1Loaded = 1;
          m_nStep = 2;
        } else if (!m_bPlat2Loaded) {
          if (MoveTravelAndWait(a.PlatPos2) != 0) return StepFailed();
          m_bPlat2Loaded = 1;
          m_nStep = 3;
        }
      } else if (m_bPlat1Loaded) {
        if (MoveTravelAndWait(a.PlatPos1) != 0) return StepFailed();
        m_nStep = 4;
      } else if (m_bPlat2Loaded) {
        if (MoveTravelAndWait(a.PlatPos2) != 0) return StepFailed();
        m_nStep = 5;
      }
      return 1;
    case 2:
    case 3: {
      const bool one = m_nStep == 2;
      m_nRecheckKind = one ? 2 : 3;
      if (!RecheckPick() || !LowerHead(false, false) || !ReleaseSuction() || !RaiseHead(false)) return StepFailed();
      // Reported only after the head is up again, so the platform is announced as loaded with the
      // head clear of it.
      Loaded(one ? 1 : 2);
      const bool otherLoaded = one ? m_bPlat2Loaded != 0 : m_bPlat1Loaded != 0;
      if (otherLoaded) {
        if (MoveTravelAndWait(one ? a.PlatPos2.Get() : a.PlatPos1.Get()) != 0) return StepFailed();
        m_nStep = one ? 5 : 4;
      } else {
        if (MoveTravelAndWait(a.UpPos) != 0) return StepFailed();
        m_nStep = 0;
      }
      return 1;
    }
    case 4:
    case 5: {
      const bool one = m_nStep == 4;
      // Leaves the step unchanged, so the platform is asked again on the next pass, after the
      // pause gate and the stop check.
      if (PlatformBusy(one ? 1 : 2)) return 1;
      if (!UnloadStandard(one ? 1 : 2)) return StepFailed();
      m_nStep = 6;
      return 1;
    }
    case 6:
      if (!LowerHead(false, true) || !ReleaseSuction() || !RaiseHead(false)) return StepFailed();
      if (In(kMaterial)) {
        if (MoveTravelAndWait(a.UpPos) != 0) return StepFailed();
        m_nStep = 0;
        return 1;
      }
      // No material and nothing on the platforms is the regular end: step 8 with a return of 0
      // leaves the loop without counting as a failure.
      if (!m_bPlat1Loaded && !m_bPlat2Loaded) {
        ArmLog(CLogger::ERROR, "无料结束加工！");
        MoveTravelAndWait(a.DownPos);
        m_nStep = 8;
        return 0;
      }
      ArmLog(CLogger::ERROR, "平台2上料盘已经没有料是否要结束加工！");
      if (m_bPlat1Loaded) {
        if (MoveTravelAndWait(a.PlatPos1) != 0) return StepFailed();
        m_nStep = 4;
      } else {
        if (MoveTravelAndWait(a.PlatPos2) != 0) return StepFailed();
        m_nStep = 5;
      }
      Send("#8j-");
      return 1;
    default:
      return 1;
  }
}

// ---------------------------------------------------------------- TeldaVerson arm

int CMachanicalArm::RunTelda() {
  // Brings the arm axis to UpPos2, raises the cylinder, frees the stack sensor and checks for
  // material, in that order. A return of 0 from this preparation means that the step loop was not
  // entered.
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  m_bFirstCycle = 1;
  MoveArmAxis(kTelArm, a.UpPos2);
  while (!Stopped() && !m_s.cutter->IsAxisInPosition(kTelArm)) platform::SleepMs(50);
  Out(kTelCylinderOut, false);
  platform::SleepMs(100);
  const uint64_t upStart = platform::TickMs();
  while (!In(kTelUp)) {
    if (Stopped()) return 0;
    if (platform::TickMs() - upStart > 2000) {
      Box(res::SelectLangText(res::InterfaceLanguage(), "取料气缸未到位！", "The pick cylinder is not in place!",
                              "取料氣缸未到位！"),
          IPromptService::ButtonsOk);
      return 0;
    }
    platform::SleepMs(10);
  }
  ArmLog(CLogger::WARNING, "探高...");
  const uint64_t probeStart = platform::TickMs();
  if (In(kStackSensor)) {
    ArmLog(CLogger::WARNING, "检测到料高！");
    Send("I724=" + a.MotorSpeedWork4.Get());
    Send(platform::FormatC("#%dj-", kTelStack));
    // Down until the sensor clears (set in fewer than 6 of 8 reads) or 5 s after the probe began.
    while (In(kStackSensor) && platform::TickMs() - probeStart <= 5000) {
      if (Stopped()) {
        Send("#7j/");
        return 0;
      }
    }
    Send("#7j/");
  }
  ArmLog(CLogger::WARNING, "探高完成...");
  m_nStep = 0;
  // Free mode runs without a material sensor: its input is not asked for here either.
  if (!a.bUseFreeMachanicalAram && !In(kMaterial)) {
    MaterialAlarm();
    m_nStep = 7;
    if (m_s.stopLine) m_s.stopLine();
    return 0;
  }
  Send("I525=" + a.MotorReturnHomeSpeed1.Get());
  Send("I524=" + a.MotorSpeedWork1.Get());
  Send("I625=" + a.MotorReturnHomeSpeed2.Get());
  Send("I624=" + a.MotorSpeedWork2.Get());
  Send("I825=" + a.MotorReturnHomeSpeed3.Get());
  Send("I824=" + a.MotorSpeedWork3.Get());
  m_bPlat1Loaded = m_bPlat2Loaded = 0;
  // A hold left from an earlier run would keep step 2 or 3 waiting over its platform.
  m_bPlat1Hold = m_bPlat2Hold = 0;
  for (;;) {
    platform::SleepMs(55);
    if (!StepTelda()) break;
    WaitGate();
    if (m_nStep == 7 || m_nStep == 8) {
      MoveArmAxis(kTelTravel, a.PlatPos1);
      break;
    }
    if (Stopped()) break;
    platform::SleepMs(100);
  }
  return 1;
}

// Takes the position first, the reverse of MoveArmAxis; int and double convert silently, so
// swapped arguments would compile. A travel move first waits for the arm axis to be in position,
// so the two do not move together.
bool CMachanicalArm::MoveArmAxisAndWait(double position, int motor) {
  if (motor == kTelTravel) WaitMotorInPosition(kTelArm);
  if (Stopped() || !MoveArmAxis(motor, position)) return false;
  while (!m_s.cutter->IsAxisInPosition(motor)) {
    if (Stopped()) return false;
    platform::SleepMs(50);
  }
  return !Stopped();
}

// Suction is set after the cylinder is down, unlike LowerHead: true takes hold of the panel and
// false lets go of it. The 500 ms let the change take effect before the cylinder rises.
bool CMachanicalArm::CylinderDown(bool suction) {
  Out(kTelCylinderOut, true);
  ArmLog(CLogger::INFO, "等待气缸下降...");
  platform::SleepMs(100);
  while (!In(kTelDown)) {
    if (Stopped()) return false;
    platform::SleepMs(10);
  }
  Out(kTelSuctionOut, suction);
  platform::SleepMs(500);
  return !Stopped();
}

bool CMachanicalArm::CylinderUp() {
  Out(kTelCylinderOut, false);
  ArmLog(CLogger::INFO, "等待气缸下上升...");
  platform::SleepMs(100);
  while (!In(kTelUp)) {
    if (Stopped()) return false;
    platform::SleepMs(10);
  }
  return true;
}

// When the delay runs out, outputs 7 and 2 stay on while the message is open, then the wait begins
// anew; it is left without vacuum only on a stop. Free mode does not read the vacuum input.
bool CMachanicalArm::WaitSuction() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  const bool free = a.bUseFreeMachanicalAram != 0;
  uint64_t start = platform::TickMs();
  for (;;) {
    if (platform::TickMs() - start > static_cast<uint64_t>(std::max(0, a.nFuYaDelay.Get()))) {
      Out(7, true);
      Out(2, true);
      Box(platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "%dms内未接收到负压信号",
                                                "No vacuum signal within %dms", "%dms內未接收到負壓訊號"),
                            a.nFuYaDelay.Get()),
          IPromptService::ButtonsOk);
      Out(7, false);
      Out(2, false);
      start = platform::TickMs();
    }
    if (free || In(kTelVacuum)) return true;
    if (Stopped()) return false;
    platform::SleepMs(50);
  }
}

bool CMachanicalArm::RaiseStackToSensor() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  Send("I724=" + a.MotorSpeedWork4.Get());
  platform::SleepMs(100);
  Send(platform::FormatC("#%dj+", kTelStack));
  // Free mode has no sensor to wait for, so the jog is halted directly after it was started.
  if (a.bUseFreeMachanicalAram) {
    Send("#7j/");
    return true;
  }
  for (;;) {
    if (In(kStackSensor)) {
      Send("#7j/");
      return true;
    }
    if (Stopped()) {
      Send("#7j/");
      return false;
    }
    platform::SleepMs(50);
  }
}

bool CMachanicalArm::LowerStackBelowSensor() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  Send("I724=" + a.MotorSpeedWork4.Get());
  platform::SleepMs(100);
  Send(platform::FormatC("#%dj-", kTelStack));
  const uint64_t start = platform::TickMs();
  for (;;) {
    const uint64_t jogged = platform::TickMs() - start;
    // The jog lasts more than 500 ms even if the sensor clears after 200, and ends after 1500 ms
    // even if it is still set. That also counts as success, since RaiseStackToSensor then brings
    // the top back up to the sensor.
    if (a.bUseFreeMachanicalAram || (!In(kStackSensor) && jogged > 500) || jogged > 1500) {
      Send("#7j/");
      return true;
    }
    if (Stopped()) {
      Send("#7j/");
      return false;
    }
    platform::SleepMs(50);
  }
}

// Both shake parameters serve as times in milliseconds, whatever their names say. A half period of
// 150.7 is cut to 150, so three rounds take 900 ms. Even with a count of 0 this raises the
// cylinder and waits for the up input, which PickAtStack relies on.
bool CMachanicalArm::Shake() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  ArmLog(CLogger::INFO, "机械手抖动");
  Out(kTelCylinderOut, false);
  platform::SleepMs(static_cast<uint32_t>(std::max<long long>(0, platform::ParseInt64Prefix(a.fShakeSpeed.Get()))));
  const uint32_t half = static_cast<uint32_t>(std::max(0.0, std::trunc(a.fShakeDistanse.Get())));
  for (int i = 1; i <= a.ShakeCount; ++i) {
    ArmLog(CLogger::INFO, platform::FormatC("抖动次数：%d", i));
    Out(kTelCylinderOut, true);
    platform::SleepMs(half);
    Out(kTelCylinderOut, false);
    platform::SleepMs(half);
  }
  while (!In(kTelUp)) {
    if (Stopped()) return false;
    platform::SleepMs(10);
  }
  return true;
}

// The stack is lowered and raised again before each pick, so the top panel approaches the sensor
// from below and lies at the same height. Of the four texts only suction may be null.
bool CMachanicalArm::PickAtStack(const TPickTexts& t) {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  if (!MoveArmAxisAndWait(a.UpPos, kTelTravel)) return false;
  ArmLog(CLogger::INFO, t.arrival);
  if (!LowerStackBelowSensor() || !RaiseStackToSensor() || !CylinderDown(true)) return false;
  ArmLog(CLogger::INFO, t.taken);
  if (!WaitSuction()) return false;
  if (t.suction) ArmLog(CLogger::INFO, t.suction);
  if (!Shake() || !CylinderUp()) return false;
  ArmLog(CLogger::INFO, t.raised);
  return true;
}

// Blocks until the message is confirmed; the alarm words stay set for that time.
void CMachanicalArm::MaterialAlarm() {
  RaiseAlarm();
  Box(res::SelectLangText(res::InterfaceLanguage(), "没有检测到有料信号", "No material signal is detected",
                          "沒有偵測到有料訊號"),
      IPromptService::ButtonsOk);
  ArmLog(CLogger::WARNING, "没有检测到有料信号");
  ResetAlarm();
}

// The feed stack ran out earlier and nothing is left on the platforms: the line ends.
bool CMachanicalArm::StockOutEnd() {
  // The stock-out flag lasts for the rest of the run, so once it is set, empty platforms end the
  // line even if material has been put back.
  if (!m_bStockOut || m_bPlat1Loaded || m_bPlat2Loaded) return false;
  MaterialAlarm();
  if (m_s.stopLine) m_s.stopLine();
  return true;
}

bool CMachanicalArm::UnloadTelda(int platform) {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  const bool one = platform == 1;
  const char* const texts1[] = {"d、机械手拿起平台1加工完成的料", "d、机械手上升到初始位置", "d、机械手到下料位置",
                                "d、机械手到异常板位置", "d、平台1加工完成的料已经放下"};
  const char* const texts2[] = {"f、机械手拿起平台2加工完成的料", "f、机械手上升到初始位置", "f、机械手到下料位置",
                                "f、机械手到异常板位置", "f、平台2加工完成的料已经在下料位置放下"};
  const char* const* t = one ? texts1 : texts2;
  const CUnloadingMark unloading(m_bUnloading[one ? 0 : 1]);
  WaitMotorInPosition(one ? 2 : 4);
  if (!MoveArmAxisAndWait(one ? a.PlatUpPos1.Get() : a.PlatUpPos2.Get(), kTelTravel)) return false;
  // The output that was switched on after this panel was put down; it goes off before the cylinder
  // takes the panel.
  Out(one ? 8 : 9, false);
  if (!CylinderDown(true) || !WaitSuction()) return false;
  ArmLog(CLogger::INFO, t[0]);
  if (!CylinderUp()) return false;
  ArmLog(CLogger::INFO, t[1]);
  (one ? m_bPlat1Loaded : m_bPlat2Loaded) = 0;
  std::atomic<int>& good = one ? m_line.plat1BoardOk : m_line.plat2BoardOk;
  // Copied before the flag is set back to 1 for the next board, because the hold, the destination
  // and the log text all depend on the old value.
  const int wasGood = good;
  (one ? m_bPlat1Hold : m_bPlat2Hold) = wasGood;
  // Despite its name, NormalPos takes the boards that are not good, as the log text for that case
  // shows.
  if (!MoveArmAxisAndWait(wasGood ? a.DownPos.Get() : a.NormalPos.Get(), kTelTravel)) return false;
  ArmLog(CLogger::INFO, wasGood ? t[2] : t[3]);
  good = 1;
  if (!CylinderDown(false)) return false;
  if (a.ShakeCount > 0 && !Shake()) return false;
  ArmLog(CLogger::INFO, t[4]);
  if (!CylinderUp()) return false;
  ArmLog(CLogger::INFO, t[1]);
  return true;
}

// Uses the time while the awaited platform is still working to exchange a board on the other one.
// Returns 0 on a stop or failure, 1 after a full exchange, 2 when the board was removed but no
// material is left, and 3 when there was nothing to do.
int CMachanicalArm::ServiceOtherPlatform(int p) {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  const bool one = p == 1;
  const bool otherBusy = PlatformBusy(one ? 2 : 1);
  const bool ownBusy = PlatformBusy(p);
  if (!otherBusy || ownBusy) return Stopped() ? 0 : 3;
  WaitMotorInPosition(one ? 2 : 4);
  if (Stopped()) return 0;
  std::atomic<int>& good = one ? m_line.plat1BoardOk : m_line.plat2BoardOk;
  std::atomic<int>& loaded = one ? m_bPlat1Loaded : m_bPlat2Loaded;
  // Only a loaded board that is not good is handled here; a good one waits for its own unloading
  // step.
  if (good || !loaded) return 3;
  // Stays set to the end of the function, so it also covers putting the new panel down.
  CUnloadingMark unloading(m_bUnloading[one ? 0 : 1]);
  const char tag = one ? 'h' : 'i';
  auto text = [tag, p](const char* format) { return platform::FormatC(format, tag, p); };
  if (!MoveArmAxisAndWait(one ? a.PlatUpPos1.Get() : a.PlatUpPos2.Get(), kTelTravel)) return 0;
  Out(one ? 8 : 9, false);
  if (!CylinderDown(true)) return 0;
  ArmLog(CLogger::INFO, text("%c、机械手拿起平台%d加工完成的料"));
  if (!WaitSuction() || !CylinderUp()) return 0;
  ArmLog(CLogger::INFO, text("%c、机械手上升到初始位置"));
  loaded = 0;
  // It was 0 at the test above, but the flag is shared and may have changed during the moves, so
  // it is read again.
  const int wasGood = good;
  (one ? m_bPlat1Hold : m_bPlat2Hold) = wasGood;
  if (!MoveArmAxisAndWait(wasGood ? a.DownPos.Get() : a.NormalPos.Get(), kTelTravel)) return 0;
  ArmLog(CLogger::INFO, text(wasGood ? "%c、机械手到下料位置" : "%c、机械手到异常板位置"));
  good = 1;
  if (!CylinderDown(false)) return 0;
  if (a.ShakeCount > 0 && !Shake()) return 0;
  ArmLog(CLogger::INFO, text("%c、平台%d加工完成的料已经在下料位置放下"));
  if (!CylinderUp()) return 0;
  ArmLog(CLogger::INFO, text("%c、机械手上升到初始位置"));
  if (!one && !MoveArmAxisAndWait(a.UpPos2, kTelArm)) return 0;
  if (!a.bUseFreeMachanicalAram && !In(kMaterial)) return 2;
  const TPickTexts pick1 = {"h、机械手到达取料位置", "h、机械手取到料", "h、接收到负压信号", "h、机械手上升到初始位置"};
  const TPickTexts pick2 = {"i、机械手到达取料位置", "i、机械手取到料", "i、接收到负压信号", "i、机械手上升到初始位置"};
  if (!PickAtStack(one ? pick1 : pick2)) return 0;
  if (!MoveArmAxisAndWait(one ? a.PlatPos1.Get() : a.PlatPos2.Get(), kTelTravel)) return 0;
  ArmLog(CLogger::INFO, text("%c、机械手移动到平台%d上料位置"));
  if (!CylinderDown(false)) return 0;
  Out(one ? 8 : 9, true);
  platform::SleepMs(500);
  ArmLog(CLogger::INFO, text("%c、机械手向平台%d放料完成"));
  if (!CylinderUp()) return 0;
  loaded = 1;
  Loaded(p);
  if (!one) m_bFirstCycle = 0;
  return Stopped() ? 0 : 1;
}

// Steps 0, 9 and 10 pick, 2 and 3 load platform 1 and 2, 4 and 5 unload them, 6 decides what to do
// without material. With material present and idle platforms the order is 0, 2, 0, 3, 4, 9, 2, 5,
// 10, 3, 4. The first cycle ends when platform 2 is loaded.
int CMachanicalArm::StepTelda() {
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  const bool free = a.bUseFreeMachanicalAram != 0;
  switch (m_nStep) {
    case 0: {
      if (!free && !In(kMaterial)) return 1;
      ArmLog(CLogger::INFO, "AutoStatus_Get");
      if (!PickAtStack({"a、机械手到达取料位置", "a、机械手取到料", "a、感应到负压信号", "a、机械手上升到初始位置"}))
        return StepFailed();
      if (!m_bPlat1Loaded) {
        m_nStep = 2;
        ArmLog(CLogger::INFO, "AutoStatus_Plat1Put1");
      } else if (!m_bPlat2Loaded) {
        m_nStep = 3;
        ArmLog(CLogger::INFO, "AutoStatus_Plat2Put2");
      }
      return 1;
    }
    case 2:
      if (!MoveArmAxisAndWait(a.PlatPos1, kTelTravel)) return StepFailed();
      // The arm stays over the platform with its panel until the hold is 0; UnloadTelda sets it
      // when the board taken off was good.
      if (m_bPlat1Hold) return 1;
      ArmLog(CLogger::INFO, "b、机械手移动到平台1上料位置");
      if (!CylinderDown(false)) return StepFailed();
      ArmLog(CLogger::INFO, "b、机械手向平台1放料完成");
      if (!CylinderUp()) return StepFailed();
      ArmLog(CLogger::INFO, "b、机械手上升到初始位置");
      Out(8, true);
      platform::SleepMs(500);
      m_bPlat1Loaded = 1;
      Loaded(1);
      // This choice counts in the first cycle only; afterwards step 5 replaces it below.
      if (free) m_nStep = 0;
      else m_nStep = (!m_bPlat2Loaded && In(kMaterial)) ? 0 : 4;
      if (!m_bFirstCycle) {
        if (!MoveArmAxisAndWait(a.PlatUpPos2, kTelTravel)) return StepFailed();
        m_nStep = 5;
      }
      return 1;
    case 3:
      if (!MoveArmAxisAndWait(a.PlatPos2, kTelTravel)) return StepFailed();
      if (m_bPlat2Hold) return 1;
      ArmLog(CLogger::INFO, "c、机械手移动到平台2上料位置");
      if (!CylinderDown(false)) return StepFailed();
      ArmLog(CLogger::INFO, "c、机械手向平台2放料完成");
      if (!CylinderUp()) return StepFailed();
      ArmLog(CLogger::INFO, "c、机械手上升到初始位置");
      Out(9, true);
      platform::SleepMs(500);
      m_bPlat2Loaded = 1;
      Loaded(2);
      if (!MoveArmAxisAndWait(a.PlatUpPos1, kTelTravel)) return StepFailed();
      ArmLog(CLogger::INFO, "c、机械手移动到平台1上料位置等待加工完成取料");
      m_bFirstCycle = 0;
      m_nStep = 4;
      return 1;
    case 4:
    case 5: {
      const bool one = m_nStep == 4;
      if (!PlatformBusy(one ? 1 : 2)) {
        if (!UnloadTelda(one ? 1 : 2)) return StepFailed();
        m_nStep = one ? 9 : 10;
      } else if (ServiceOtherPlatform(one ? 2 : 1) == 0) {
        return StepFailed();
      }
      // Overrides step 9 or 10 as well, so the arm does not go to an empty stack after unloading.
      if (!free && !In(kMaterial)) m_nStep = 6;
      if (StockOutEnd()) return StepFailed();
      return 1;
    }
    case 6:
      if (free || In(kMaterial)) {
        m_nStep = 0;
      } else if (m_bPlat1Loaded) {
        if (!MoveArmAxisAndWait(a.PlatPos1, kTelTravel)) return StepFailed();
        m_nStep = 4;
        // With both platforms loaded, the one that has finished is served first instead of waiting
        // for platform 1.
        if (m_bPlat2Loaded && !PlatformBusy(2)) {
          m_nStep = 5;
          ArmLog(CLogger::INFO, "平台2完成加工先下料");
        }
        m_bStockOut = 1;
      } else if (m_bPlat2Loaded) {
        if (!MoveArmAxisAndWait(a.PlatPos2, kTelTravel)) return StepFailed();
        m_nStep = 5;
        m_bStockOut = 1;
      } else {
        MaterialAlarm();
        if (m_s.stopLine) m_s.stopLine();
        return StepFailed();
      }
      return 1;
    case 9:
    case 10: {
      const bool one = m_nStep == 9;
      if (StockOutEnd()) return StepFailed();
      if (!free && !In(kMaterial)) {
        m_nStep = 6;
        return 1;
      }
      const TPickTexts e = {"e、机械手到达取料位置", "e、机械手取到料", "e、接受到负压信号", "e、机械手上升到初始位置"};
      const TPickTexts g = {"g、机械手到达取料位置", "g、机械手取到料", nullptr, "g、机械手上升到初始位置"};
      if (!PickAtStack(one ? e : g)) return StepFailed();
      // The new panel goes to the platform that was just emptied: step 9 leads to platform 1, step
      // 10 to platform 2.
      m_nStep = one ? 2 : 3;
      return 1;
    }
    default:
      return 1;
  }
}
