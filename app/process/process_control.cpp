// Run control of the process panel: start, stop, pause, continue and the emergency
// stop, with the safety inputs they check and the hand-over to the production modes.
#include "app/process/process_control.h"

#include "app/cam/block.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_utils.h"
#include "app/process/rights_check.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/devices/laser.h"
#include "app/params/para_store.h"
#include "app/vision/mark_locator.h"
#include "app/process/cycle_worker.h"
#include "app/process/laser_status_texts.h"
#include "app/process/power_check.h"
#include "app/process/process_texts.h"
#include "app/process/settings_password.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

using platform::FormatC;
namespace pt = process_text;

namespace {

// Gate() falls back to the event of this name when the services bring no pauseGate of their own.
// The recognition event below has no such substitute and is fetched by its name in every case.
constexpr const char* kPauseGateName = "ProgramPauseEvent";
constexpr const char* kRecognitionEventName = "MarkRecgProcessEvent";
// How long closing waits for the cycle worker before it logs and leaves it.
constexpr uint32_t kWorkerStopWaitMs = 5000;
// How long a Start waits for the last cycle's worker to finish its end steps (controller
// commands only, which take milliseconds; the bound is for a controller that hangs).
constexpr uint32_t kWorkerWindDownWaitMs = 10000;

// Start, Stop, Pause and Continue treat the listed types alike and handle 1, 2 and 3 in branches
// of their own. A type in neither group, such as 7, matches no branch: Start only logs that there
// is nothing to run.
bool IsSinglePlatformType(int type) {
  return type == 0 || type == 4 || type == 5 || type == 6 || type == 8 || type == 9;
}

}  // namespace

CProcessControl::CProcessControl(const TProcessServices& services)
    : m_s(services),
      m_noLocator(std::make_unique<IMarkLocator>()),
      m_host(services.host ? *services.host : m_noHost),
      m_modes(services.modes ? *services.modes : m_noModes),
      m_locator(services.locator ? *services.locator : *m_noLocator),
      m_namedGate(platform::NamedEvent(kPauseGateName, true, true)),
      m_recogEvent(platform::NamedEvent(kRecognitionEventName, true, true)),
      m_worker(std::make_unique<CCycleWorker>(*this)),
      m_powerCheck(std::make_unique<CPowerCheck>(*services.params, *services.cutter)),
      m_repeatRunner(nullptr, "cycle worker") {
  // The runner gets a raw pointer while m_worker keeps ownership, so the worker object must stay
  // alive as long as the runner can call it.
  m_repeatRunner.SetCallback(m_worker.get());
  if (m_s.settingsPassword.empty()) m_s.settingsPassword = LoadSettingsPassword();
  // The running count continues from the stored parameter, not from zero.
  m_nProcessCount = static_cast<unsigned>(m_s.params->ControlPara.Info.ProcessCount.Get());
  m_locator.LoadSettings();
}

CProcessControl::~CProcessControl() {
  // The PLC programs the lines started end with the panel; only those it started.
  m_outsidePrograms.EndAll();
  if (m_repeatRunner.IsRunning()) {
    // The stop flag goes up before the gate opens, so a worker held in a pause finds it set as
    // soon as it wakes. In the other order it could pass the gate and carry on with the cycle.
    m_repeatRunner.stopFlag = 1;
    Gate().Set();
    // Terminate waits its bound and logs a worker that does not end; nothing is killed.
    m_repeatRunner.Terminate(kWorkerStopWaitMs);
  }
}

// ---- helpers ----

int CProcessControl::MachineType() const { return m_s.params->DevicePara.Info.AxisCtrlMode; }

// Read from the parameters at each call, not cached. The command handlers therefore take it once
// into a local and decide the whole command on that value.
bool CProcessControl::Automation() const { return m_s.params->GlobalPara.Info.UseAutoProcess != 0; }

platform::Event& CProcessControl::Gate() { return m_s.pauseGate ? *m_s.pauseGate : *m_namedGate; }

// The text is passed as an argument to "%s", not as the format itself, so a percent sign in a
// message is printed and not read as a placeholder.
void CProcessControl::Log(int level, const std::string& text) {
  CLogger::GetInstance()->WriteLine(level, "%s", text.c_str());
}

void CProcessControl::LogId(int level, int id) { Log(level, pt::Text(id)); }

// Without a prompt service the question counts as confirmed: Yes for a yes/no box, Ok for any
// other. Start's question about locating then lets the run go on. icon and buttons are cast to the
// service's enums unchecked, so callers must pass IPromptService values.
int CProcessControl::Ask(const std::string& text, int icon, int buttons, int timeoutMs, const std::string& caption) {
  if (!m_s.prompts) return buttons == IPromptService::ButtonsYesNo ? IPromptService::kYes : IPromptService::kOk;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.caption = caption;
  prompt.icon = static_cast<IPromptService::EIcon>(icon);
  prompt.buttons = static_cast<IPromptService::EButtons>(buttons);
  prompt.timeoutMs = timeoutMs;
  return m_s.prompts->Ask(prompt);
}

void CProcessControl::Show(int id, int icon, int timeoutMs, const std::string& caption) {
  Ask(pt::Text(id), icon, IPromptService::ButtonsOk, timeoutMs, caption);
}

// With no controller the command is dropped without a log line or a result, so a caller can't
// learn from here whether it went out.
void CProcessControl::Send(const char* command) {
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->Send(command);
}

// No controller, a failed query and a reply of zero all give 0. AreAxesHomed relies on this: an
// axis whose flag can't be read counts as not homed. The cast drops any fraction, so a reply of
// 2.7 gives 2.
int CProcessControl::QueryInt(const char* command) {
  XIMCC* mcc = m_s.cutter->Mcc();
  if (!mcc) return 0;
  char reply[64] = {};
  if (!mcc->Query(reply, sizeof reply, command)) return 0;
  return static_cast<int>(platform::ParseRealPrefix(reply));
}

// A refusal has already been shown to the operator when this returns false, so the caller only
// needs to leave.
bool CProcessControl::HasRight(int right, int timeoutMs) {
  if (UserHasRight(m_s.rights, right)) return true;
  Show(pt::kNoPermission, IPromptService::IconInformation, timeoutMs);
  return false;
}

void CProcessControl::NotifyPanel() { m_host.PanelChanged(); }

// Returns a copy made under the lock, so the four flags a caller sees belong to one state and not
// to a half-finished update.
TPanelButtons CProcessControl::Buttons() const {
  std::lock_guard<std::mutex> lock(m_buttonMutex);
  return m_buttons;
}

void CProcessControl::SetRunButtons(bool start, bool stop, bool pause, bool resume) {
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.start = start;
    m_buttons.stop = stop;
    m_buttons.pause = pause;
    m_buttons.resume = resume;
  }
  // Called after the lock's scope has closed: a host that answers PanelChanged by calling
  // Buttons() takes the same mutex, which is not recursive and would deadlock if still held here.
  // The other button setters keep to the same order.
  NotifyPanel();
}

void CProcessControl::SetPauseButtons(bool pause, bool resume) {
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.pause = pause;
    m_buttons.resume = resume;
  }
  NotifyPanel();
}

void CProcessControl::SetStatusText(const std::string& text, int pane) {
  // The frame copies the text while the send waits, so a local string is enough.
  std::string copy = text;
  SendToWindow(MessageWindow::MainFrame, WM_SET_STATUS_TEXT, static_cast<uint64_t>(pane),
               reinterpret_cast<int64_t>(copy.c_str()));
}

// A paused run stays kPaused when running is reported again; only GatePause moves it back to
// kRunning for a semi-automatic cycle. At the end of a run the state becomes kHoming if homing is
// under way, otherwise kIdle. The host is told even when there is no run state object.
void CProcessControl::EnterRunState(bool running) {
  if (m_s.runState) {
    if (running) {
      if (m_s.runState->Get() != RunState::kPaused) m_s.runState->Set(RunState::kRunning);
    } else {
      m_s.runState->Set(m_bHoming ? RunState::kHoming : RunState::kIdle);
    }
  }
  m_host.SetRunState(running);
}

// Follows the same state rules as EnterRunState but leaves the host uninformed.
void CProcessControl::SetArrayRunState(bool running) {
  if (!m_s.runState) return;
  if (!running) m_s.runState->Set(m_bHoming ? RunState::kHoming : RunState::kIdle);
  else if (m_s.runState->Get() != RunState::kPaused) m_s.runState->Set(RunState::kRunning);
}

// reverse swaps the polarity of the input: a set bit means interrupted when reverse is false, and
// a cleared bit means interrupted when it is true.
bool CProcessControl::InputInterrupted(int bit, bool reverse) {
  const bool set = m_s.cutter->ReadIOBit(bit, true);
  return reverse ? !set : set;
}

bool CProcessControl::DoorOpen() {
  const int value = QueryInt("M56");
  const bool reverse = m_s.params->GlobalPara.Info.SafetyDoorReverse != 0;
  return reverse ? value == 0 : value != 0;
}

// The result tells callers whether the mode took the action, so they write their own "started" log
// line only on true. A refusal is logged here under the name in what, and no box is shown.
bool CProcessControl::HandOver(IProductionModes::EMode mode, IProductionModes::EAction action, const char* what) {
  if (m_modes.Act(mode, action)) return true;
  Log(CLogger::INFO, FormatC("%s: this production mode is not available here; nothing started", what));
  return false;
}

// True means the start must be given up, and the operator has been told why. Only hardware number
// 32 has its codes looked up; with any other number, or without factory or laser, the start goes
// on unchecked.
bool CProcessControl::LaserStatusRefuses() {
  CBaseDeviceFactory* factory = m_s.cutter->Factory();
  XILaser* laser = m_s.cutter->Laser();
  if (!factory || !laser || factory->HardwareNumber() != 32) return false;
  const int code = laser->GetErrorCode();
  if (const laser_status::TLaserFault* fault = laser_status::Machine32Fault(code)) {
    // The vendor's texts are logged as they stand; the operator reads the box in the
    // interface language.
    Log(CLogger::ERROR, std::string(fault->simplified) + ",不能加工");
    const int language = res::InterfaceLanguage();
    Ask(std::string(laser_status::FaultText(*fault, language)) +
            res::SelectLangText(language, ",不能加工！", "; the job cannot be cut!", ",不能加工！"),
        IPromptService::IconInformation, IPromptService::ButtonsOk, 0,
        res::SelectLangText(language, "提示", "Prompt", "提示"));
    return true;
  }
  Log(CLogger::INFO, FormatC("Laser hua kuai status check ok:%d", code));
  return false;
}

// ---- the run commands ----

bool CProcessControl::AreAxesHomed() {
  const TDeviceParaInfo& dev = m_s.params->DevicePara.Info;
  const bool withZ = dev.HaveAxisZ != 0 && m_s.params->GlobalPara.Info.NoUseAxisZ == 0;
  // The motor number becomes part of the variable name: motor 3 asks for M303, motor 5 for M503.
  // The && chains below stop at the first axis not homed, so later ones are not queried.
  auto homed = [this](int motor) { return QueryInt(FormatC("M%d03", motor).c_str()) != 0; };
  switch (MachineType()) {
    case 0:
    case 3:
      return homed(1) && homed(2) && (!withZ || homed(3));
    case 1:
      return homed(1) && homed(2) && homed(4) && (!withZ || homed(3));
    // With Z in use, this type needs both motors 5 and 6 homed where types 0, 1 and 3 need motor
    // 3. For example, M503=1 with M603=0 still counts as not homed.
    case 2:
      return homed(1) && homed(2) && (!withZ || (homed(5) && homed(6)));
    default:
      return true;
  }
}

// True only when this call brought the window up. A missing window, one already visible, or a job
// without marks gives false and changes nothing.
bool CProcessControl::ShowHiddenVisionWindow() {
  if (!m_host.VisionWindowExists() || m_host.VisionWindowVisible() || m_locator.MarkCount() <= 0) return false;
  m_host.ShowVisionWindow();
  return true;
}

// Goes through the refusals first, then marks the start time, then picks the run by machine type
// and automation: either OnBtnRepeat for a semi-automatic cycle or HandOver to a production mode.
// The request flag is raised ahead of the checks, so a refused start leaves it at 1.
void CProcessControl::OnBtnStart() {
  m_bStartRequested = 1;
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  const TDeviceParaInfo& dev = m_s.params->DevicePara.Info;
  const int type = MachineType();
  const bool automation = Automation();

  if (g.CheckProcessFinishHome && !AreAxesHomed()) {
    LogId(CLogger::INFO, pt::kAxesNotHomed);
    Ask(pt::Text(pt::kAxesNotHomed), IPromptService::IconInformation, IPromptService::ButtonsOk, 0,
        pt::Text(pt::kPromptCaption));
    return;
  }
  if (m_repeatRunner.IsRunning()) {
    // The last cycle has ended (its end was handled here, and Start shows enabled a
    // moment later) while its worker still finishes its end steps on the controller:
    // start as soon as it has ended.
    const bool windingDown = m_bCycleEnded != 0 || Buttons().start;
    if (!windingDown) {
      Log(CLogger::INFO, "Start: a cycle is running; nothing more started");
      return;
    }
    // This blocks the caller until the worker ends, 10 seconds at most. On a timeout nothing has
    // been started and the operator is asked to press Start again.
    if (!m_repeatRunner.WaitFinished(kWorkerWindDownWaitMs)) {
      const std::string text = res::SelectLangText(res::InterfaceLanguage(), "上一次加工尚未结束，请稍后再按开始",
                                                   "The last cycle has not ended yet; press Start again shortly",
                                                   "上一次加工尚未結束，請稍後再按開始");
      Log(CLogger::WARNING, text);
      Ask(text, IPromptService::IconInformation, IPromptService::ButtonsOk, 0, pt::Text(pt::kPromptCaption));
      return;
    }
  }
  if (m_bHoming) {
    Ask(res::SelectLangText(res::InterfaceLanguage(), "正在回零，不能加工", "Return home not cut",
                            "正在回零，不能加工"),
        IPromptService::IconInformation, IPromptService::ButtonsOk, 0);
    return;
  }
  // Cleared only once the homing and running checks have passed; a start refused before this point
  // keeps the mark of the last user stop.
  m_bStoppedByUser = 0;
  // Blocks are not demanded for fly cut type 1, nor for automated types 2 and 3, whose reel jobs
  // get their blocks later. An automated type 0 with fly cut type 0 and no block mode is refused
  // here.
  if (dev.FlyCutType != 1 && !m_host.IsBlockMode() && !(automation && (type == 2 || type == 3))) {
    Show(pt::kNoBlocks);
    return;
  }
  if (!automation && m_locator.MarkCount() > 0 && g.NoAutoLocAsRepeatCut) {
    if (Ask(pt::Text(pt::kNoAutoLocateConfirm), IPromptService::IconWarning, IPromptService::ButtonsYesNo, 0) !=
        IPromptService::kYes)
      return;
  }
  LogId(CLogger::INFO, pt::kStartProcess);
  if (ShowHiddenVisionWindow()) Log(CLogger::INFO, "Locator Process");
  if (LaserStatusRefuses()) return;
  if (g.SafetyDoorCheck && (type == 0 || type == 1) && DoorOpen()) {
    Show(pt::kDoorOpen);
    return;
  }
  if (g.OpticalGrating) {
    const bool reverse = g.OpticalGratingReverse != 0;
    if ((type == 2 || type == 3) && InputInterrupted(type == 2 ? 10 : 5, reverse)) {
      Show(pt::kDoorOpen);
      return;
    }
    if (type == 0 && InputInterrupted(3, reverse)) {
      Show(pt::kCurtainInterrupted);
      return;
    }
  }
  // Array mode leaves before the controller check and the timing marks below, so none of those are
  // touched for it. A Start while the array already runs is ignored.
  if (m_bArrayMode) {
    if (!m_modes.IsRunning(IProductionModes::ArrayRun))
      HandOver(IProductionModes::ArrayRun, IProductionModes::Start, "Array run");
    return;
  }
  if (!m_s.cutter->Mcc() || !m_s.cutter->Mcc()->IsOpened()) return;
  m_s.cutter->SetAutoRunStart(LocalSeconds());
  m_s.cutter->Progress().priorTime = 0;
  // One clock reading serves both this field and m_timing.runStart, so the two can't differ by a
  // second.
  m_nCycleStartSecond = LocalSeconds();
  m_timing.runStart = m_nCycleStartSecond;
  m_timing.runStartTick = platform::TickMs();
  m_timing.active = true;
  // An available cut test takes the Start whatever the machine type or automation setting, so this
  // has to come before the branches by type.
  if (m_modes.IsRunning(IProductionModes::CutTest) || m_modes.Has(IProductionModes::CutTest)) {
    HandOver(IProductionModes::CutTest, IProductionModes::Start, "Cut test");
    return;
  }

  const bool highLow = dev.HighAndLowPowerMirror != 0;
  if (IsSinglePlatformType(type)) {
    if (!automation && !highLow) {
      LogId(CLogger::INFO, pt::kSemiAutomatic);
      m_s.params->GlobalPara.Info.UseAutoProcess = 0;
      OnBtnRepeat();
    } else if (!automation) {
      if (m_modes.Has(IProductionModes::HighLow))
        HandOver(IProductionModes::HighLow, IProductionModes::Start, "High/low run");
      else
        Ask(res::SelectLangText(res::InterfaceLanguage(), "请打开高低倍镜参数", "Open High low mirror parameter",
                                "請開啟高低倍鏡參數"),
            IPromptService::IconInformation, IPromptService::ButtonsOk, 0);
    } else if (type == 0) {
      // IsRunning is asked first, so a second Start never reaches a line that is already running.
      if (!m_modes.IsRunning(IProductionModes::AutoLine) &&
          HandOver(IProductionModes::AutoLine, IProductionModes::Start, "Automated line"))
        Log(CLogger::INFO, "Stardard auto process");
    } else {
      if (!m_modes.IsRunning(IProductionModes::AutoLine2) &&
          HandOver(IProductionModes::AutoLine2, IProductionModes::Start, "Second automated line"))
        Log(CLogger::INFO, "Stardard auto process2");
    }
  } else if (type == 1) {
    // With the robot-arm loader in use, input 15 is the arm's stack sensor.
    const bool armStack = m_s.params->DpaPara.Info.UseMachanicalAram && m_s.params->GlobalPara.Info.HaveMachanicalArm;
    // Without the arm loader, input 15 is read as the laser's alarm, and a set bit refuses the
    // start.
    if (!armStack && m_s.cutter->ReadIOBit(15, true)) {
      Ask(res::SelectLangText(res::InterfaceLanguage(), "激光器报警不能加工", "Laser alarm: the job cannot be cut",
                              "雷射器報警不能加工"),
          IPromptService::IconInformation, IPromptService::ButtonsOk, 0);
      return;
    }
    if (automation) {
      if (HandOver(IProductionModes::DualPlatform, IProductionModes::Start, "Dual-platform line"))
        LogId(CLogger::INFO, pt::kDualAutomatic);
    } else {
      const int platform = m_s.cutter->CurrentPlatform();
      const bool vacuum = g.UseVacuumAdsorb != 0;
      // M30 and M31 work as a pair. The current platform's variable is raised only with
      // UseVacuumAdsorb, while the other platform's is cleared either way: platform 1 with vacuum
      // sends M30=1, then M31=0.
      if (platform == 1) {
        if (vacuum) Send("M30=1");
        Send("M31=0");
      } else {
        if (vacuum) Send("M31=1");
        Send("M30=0");
      }
      Log(CLogger::INFO, FormatC("Plat %d process", platform));
      OnBtnRepeat();
    }
  } else if (type == 2) {
    // The IO board shows the two-head machine running (bit 4) and not stopped (bit 5).
    m_s.cutter->ChangeOutputBits(1u << 4, 1u << 5);
    const int workMode = m_s.params->CoilAutoProc.Info.WorkMode;
    // Work mode 0 selects M35 alone, 1 selects M36 alone and 2 selects both. Any other mode sends
    // nothing, so the controller keeps its previous values.
    if (dev.DoubleAdgMode == 1) {
      if (workMode == 0) Send("M35=1"), Send("M36=0");
      else if (workMode == 1) Send("M35=0"), Send("M36=1");
      else if (workMode == 2) Send("M35=1"), Send("M36=1");
    }
    if (automation) {
      // The reel line's jobs split themselves, unless the fly cut does without blocks.
      m_host.SetReelAutoSplit(dev.FlyCutType == 1 ? 0 : 1);
      LogId(CLogger::INFO, pt::kReelAutomatic);
      HandOver(IProductionModes::Reel, IProductionModes::Start, "Roll-material task");
    } else {
      // Outputs 10 and 11 follow the same choice: mode 0 gives on/off, 1 gives off/on, 2 gives
      // on/on. Both are written each time, so nothing lingers from an earlier mode.
      m_s.cutter->SetOutputBit(10, workMode == 0 || workMode == 2);
      m_s.cutter->SetOutputBit(11, workMode != 0);
      LogId(CLogger::INFO, pt::kSemiAutomatic);
      OnBtnRepeat();
    }
  } else if (type == 3) {
    if (automation) {
      LogId(CLogger::INFO, pt::kReelAutomatic);
      HandOver(IProductionModes::Reel, IProductionModes::Start, "Roll-material task");
    } else {
      m_s.cutter->SetOutputBit(6, true);
      OnBtnRepeat();
      LogId(CLogger::INFO, pt::kSemiAutomatic);
    }
  } else {
    Log(CLogger::INFO, FormatC("Machine type %d: start accepted, nothing to run", type));
  }
  if (dev.SupportFlyCut && m_s.params->FlyCutPara.Info.UseOnTheFly)
    Log(CLogger::INFO, FormatC(pt::Text(pt::kFlyMode).c_str(), static_cast<int>(dev.FlyCutType)));
}

// Asks the cycle to end and returns at once; the bounded wait for the worker is in the destructor.
// As there, the flag is set before the gate opens.
void CProcessControl::EndCycleForClosing() {
  if (!m_repeatRunner.IsRunning()) return;
  m_repeatRunner.stopFlag = 1;
  GatePause(false);
}

// Closes or opens the pause gate and the recognition event together, and does nothing when no
// cycle runs. The run state only moves between kRunning and kPaused, so kHoming or kIdle is never
// overwritten. Both directions leave the resume button on, which is why semiContinue sets the
// buttons again afterwards.
void CProcessControl::GatePause(bool pause) {
  if (!m_repeatRunner.IsRunning()) return;
  if (pause) {
    m_recogEvent->Reset();
    Gate().Reset();
    if (m_s.runState && m_s.runState->Get() == RunState::kRunning) m_s.runState->Set(RunState::kPaused);
  } else {
    m_recogEvent->Set();
    Gate().Set();
    if (m_s.runState && m_s.runState->Get() == RunState::kPaused) m_s.runState->Set(RunState::kRunning);
  }
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.pause = false;
    m_buttons.resume = true;
  }
  NotifyPanel();
}

void CProcessControl::CommonStop() {
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.pause = false;
    m_buttons.resume = false;
  }
  NotifyPanel();
  StopLocatingAndCutting();
}

// Only raises requests and does not wait, so the threads may still be running on return. The
// cutter's flags go up before the scanner is halted, so the job can see them by the time its
// scanner stops. The laser is switched off last.
void CProcessControl::StopLocatingAndCutting() {
  if (m_locator.IsLocating()) {
    m_locator.RequestStop();
    m_locator.ClearLocating();
  }
  if (m_repeatRunner.IsRunning()) m_repeatRunner.stopFlag = 1;
  if (m_s.cutter->JobRunner().IsRunning() || m_s.cutter->Progress().running) {
    m_s.cutter->JobRunner().stopFlag = 1;
    m_s.cutter->JobRunner().abortFlag = 1;
    if (XIScanner* scanner = m_s.cutter->Scanner()) {
      scanner->Stop();
      scanner->LaserOff();
    }
  }
}

void CProcessControl::OnBtnStop() {
  Send("M42=0");
  Send("M47=0");
  Send("M43=1");
  m_bStoppedByUser = 1;
  LogId(CLogger::INFO, pt::kStop);
  if (m_bArrayMode) {
    HandOver(IProductionModes::ArrayRun, IProductionModes::Stop, "Array run");
    return;
  }
  const int type = MachineType();
  const bool automation = Automation();
  // The gate is closed first to hold the cycle, then the stop flags are set, then the gate opens
  // so that a waiting worker wakes and sees them. Opening it before CommonStop would let the
  // worker run on.
  auto semiStop = [this] {
    GatePause(true);
    CommonStop();
    GatePause(false);
  };
  if (IsSinglePlatformType(type)) {
    if (automation) {
      const auto mode = type == 0 ? IProductionModes::AutoLine : IProductionModes::AutoLine2;
      // Has is tested instead of using HandOver, so stopping a mode that isn't there stays silent
      // and does not log that nothing was started.
      if (m_modes.Has(mode)) m_modes.Act(mode, IProductionModes::Stop);
    } else if (m_s.params->DevicePara.Info.HighAndLowPowerMirror) {
      if (m_modes.Has(IProductionModes::HighLow)) m_modes.Act(IProductionModes::HighLow, IProductionModes::Stop);
    } else {
      semiStop();
    }
  } else if (type == 1) {
    Send("M42=0");
    Send("M47=0");
    if (automation) {
      if (m_modes.Has(IProductionModes::DualPlatform))
        m_modes.Act(IProductionModes::DualPlatform, IProductionModes::Stop);
    } else {
      semiStop();
    }
  } else if (type == 2 || type == 3) {
    // The first mask sets bits and the second clears them: 0x20 turns output 5 on, 0x10 turns
    // output 4 off.
    m_s.cutter->ChangeOutputBits(1u << 5, 1u << 4);
    if (automation) {
      if (!m_modes.Has(IProductionModes::Reel)) return;
      m_modes.Act(IProductionModes::Reel, IProductionModes::Stop);
    } else {
      semiStop();
    }
  }
}

void CProcessControl::OnBtnPause() {
  LogId(CLogger::INFO, pt::kPause);
  // Outputs 4 and 3 change places for the pause. OnBtnContinue swaps them back at its very end, so
  // a Continue refused by the door or the light curtain leaves the paused pair standing.
  m_s.cutter->SetOutputBit(4, false);
  m_s.cutter->SetOutputBit(3, true);
  const int type = MachineType();
  const bool automation = Automation();
  if (IsSinglePlatformType(type)) {
    if (automation)
      HandOver(type == 0 ? IProductionModes::AutoLine : IProductionModes::AutoLine2, IProductionModes::Pause,
               "Automated line");
    else if (m_s.params->DevicePara.Info.HighAndLowPowerMirror)
      HandOver(IProductionModes::HighLow, IProductionModes::Pause, "High/low run");
    else
      GatePause(true);
  } else if (type == 1) {
    if (automation) HandOver(IProductionModes::DualPlatform, IProductionModes::Pause, "Dual-platform line");
    else GatePause(true);
  } else if (type == 2 || type == 3) {
    if (automation) HandOver(IProductionModes::Reel, IProductionModes::Pause, "Roll-material task");
    else GatePause(true);
  }
}

void CProcessControl::OnBtnContinue() {
  LogId(CLogger::INFO, pt::kContinue);
  Send("M44=1");
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  const int type = MachineType();
  const bool automation = Automation();
  // Types 6 and 8 are checked for the door here in addition to 0 and 1, the two that Start checks.
  // M42 and M47 are cleared only after the door has been found closed.
  if (g.SafetyDoorCheck && (type == 0 || type == 1 || type == 6 || type == 8)) {
    if (DoorOpen()) {
      Show(pt::kDoorOpen);
      return;
    }
    Send("M42=0");
    Send("M47=0");
  }
  if (g.OpticalGrating && (type == 2 || type == 3) &&
      InputInterrupted(type == 2 ? 10 : 5, g.OpticalGratingReverse != 0)) {
    Show(pt::kDoorOpen);
    return;
  }
  auto semiContinue = [this] {
    GatePause(false);
    {
      std::lock_guard<std::mutex> lock(m_buttonMutex);
      m_buttons.pause = true;
      m_buttons.resume = false;
    }
    NotifyPanel();
  };
  if (IsSinglePlatformType(type)) {
    if (automation)
      HandOver(type == 0 ? IProductionModes::AutoLine : IProductionModes::AutoLine2, IProductionModes::Continue,
               "Automated line");
    else if (m_s.params->DevicePara.Info.HighAndLowPowerMirror)
      HandOver(IProductionModes::HighLow, IProductionModes::Continue, "High/low run");
    else
      semiContinue();
  } else if (type == 1 || type == 2 || type == 3) {
    Send("M42=0");
    Send("M47=0");
    if (automation)
      HandOver(type == 1 ? IProductionModes::DualPlatform : IProductionModes::Reel, IProductionModes::Continue,
               "Production line");
    else
      semiContinue();
  }
  m_s.cutter->SetOutputBit(4, true);
  m_s.cutter->SetOutputBit(3, false);
}

void CProcessControl::OnEmergencyStop(bool pressed) {
  CBaseDeviceFactory* factory = m_s.cutter->Factory();
  XIMCC* mcc = m_s.cutter->Mcc();
  // Each output command is built by the factory and sent by the controller, so it is skipped
  // unless both exist.
  auto output = [&](int n, int on) {
    if (factory && mcc) mcc->Send(factory->GetOutputCmd(n, on).c_str());
  };
  if (pressed) {
    LogId(CLogger::INFO, pt::kEstopPressed);
    if (mcc)
      for (int motor = 1; motor <= 8; ++motor) mcc->KillMotor(motor);
    OnBtnStop();
    output(2, 1);
    output(1, 1);
    // Gives both threads up to 51 rounds to react to the stop flags and leaves early once both
    // have ended. The limit keeps a hanging thread from holding back the outputs and the homing
    // prompt below.
    for (int i = 0; i < 51 && (m_s.cutter->JobRunner().IsRunning() || m_repeatRunner.IsRunning()); ++i)
      m_s.cutter->WaitWithMessages(51);
    output(6, 0);
    m_s.cutter->SetOutputBit(3, false);
    Ask(pt::Text(pt::kHomeAfterEstop), IPromptService::IconInformation, IPromptService::ButtonsOk, 0,
        res::SelectLangText(res::InterfaceLanguage(), "提示", "Prompt", "提示"));
  } else {
    // Release takes back outputs 2 and 1, which the press had set, then turns on output 3 and
    // aborts what the controller still runs. No cycle is resumed from here.
    output(2, 0);
    output(1, 0);
    output(3, 1);
    if (mcc) mcc->AbortAll();
    // Holds the calling thread for one second after the abort before the handler returns.
    platform::SleepMs(1000);
  }
}
