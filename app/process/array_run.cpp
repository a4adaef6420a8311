/*
 * Runs one panel cycle for each array element the grid keeps. Start checks the machine and
 * launches the worker; Run plans the elements from the current origin, then for each one moves the
 * origin, sets its compensation and lets the panel cut, and CloseRun puts the origin and the
 * panel's state back. Pause, Continue and Stop come from outside the worker and reach it through
 * two named events and the runner's stop flag. The flag has to be set before the events are
 * opened, so that a thread that wakes sees it.
 */
#include "app/process/array_run.h"

#include <algorithm>
#include <ctime>

#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/block_select_grid.h"
#include "app/process/process_control.h"
#include "app/process/production_texts.h"
#include "app/motion/scanner.h"
#include "app/res/string_table.h"
#include "app/vision/mark_locator.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace ptx = production_text;

namespace {

// Example: 01:02:03 gives 3600 + 120 + 3 = 3723.
int ArrayRunSecondOfDay(const std::tm& t) { return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec; }

// The longest single wait at a closed gate before the stop flag is looked at again.
constexpr uint32_t kGateSliceMs = 50;

}  // namespace

// ---- parameters ----

void TArrayParams::Load(const CParaStore& params) {
  // useMarkShift and localLocate have no counterpart here and keep the values they had.
  const TControlParaInfo& c = params.ControlPara.Info;
  pitchX = c.ArrayOffsetX;
  pitchY = c.ArrayOffsetY;
  numberX = c.NumberX;
  numberY = c.NumberY;
  markShiftX = c.MarkOffsetX;
  markShiftY = c.MarkOffsetY;
  secondOffset = c.SecondOffsetX;
  secondOffsetY = c.SecondOffsetY;
  useSecondOffset = c.UseSecondOffset;
  transverse = c.UseColArray;
  // The file holds just the first 64 compensations, so the others are zeroed first; without this
  // they would keep values from before the load.
  compX.fill(0);
  compY.fill(0);
  for (int i = 0; i < kStoredCompensations; ++i) {
    compX[i] = c.ArrayBlockOffsetX[i];
    compY[i] = c.ArrayBlockOffsetY[i];
  }
}

void TArrayParams::Store(CParaStore& params) const {
  TControlParaInfo& c = params.ControlPara.Info;
  c.ArrayOffsetX = pitchX;
  c.ArrayOffsetY = pitchY;
  c.NumberX = numberX;
  c.NumberY = numberY;
  c.MarkOffsetX = markShiftX;
  c.MarkOffsetY = markShiftY;
  c.SecondOffsetX = secondOffset;
  c.SecondOffsetY = secondOffsetY;
  c.UseSecondOffset = useSecondOffset;
  c.UseColArray = transverse;
  // Compensations from index 64 on are not carried over and last no longer than this object.
  for (int i = 0; i < kStoredCompensations; ++i) {
    c.ArrayBlockOffsetX[i] = compX[i];
    c.ArrayBlockOffsetY[i] = compY[i];
  }
}

// Cells of another colour are left out, but the element number still counts them, so a
// compensation stays with its place in the grid whichever cells are switched off.
std::vector<TArrayElement> PlanArrayElements(const TArrayParams& p, const CBlockSelectGrid& grid, double ox,
                                             double oy) {
  std::vector<TArrayElement> plan;
  // Example with 2 columns and 4 rows: half is 4, so rows 2 and 3 form the second half. With pitch
  // Y 50 and a second offset of 60 they start at oy + 110 and oy + 160 instead of oy + 100 and oy
  // + 150.
  const int half = p.numberX * p.numberY / 2;
  for (int r = 0; r < p.numberY; ++r) {
    for (int c = 0; c < p.numberX; ++c) {
      const int e = r * p.numberX + c;
      if (grid.GetCellColour(c, r) != grid_colour::kToProcess) continue;
      TArrayElement element{c, r, e, ox + c * p.pitchX, oy + r * p.pitchY};
      if (p.useSecondOffset) {
        // The second half of the panel sits one "second offset" after the first
        // instead of one pitch.
        if (!p.transverse && e >= half) element.originY = oy + r * p.pitchY + (p.secondOffset - p.pitchY);
        // The same by columns: of 4 columns with pitch X 50 and a second offset of 60, column 2
        // starts at ox + 110.
        if (p.transverse && c >= p.numberX / 2) element.originX = ox + c * p.pitchX + (p.secondOffset - p.pitchX);
      }
      plan.push_back(element);
    }
  }
  return plan;
}

// ---- the run ----

CArrayRun::CArrayRun(const TArrayRunServices& services, CBlockSelectGrid& grid)
    : m_s(services),
      m_grid(grid),
      m_view(services.view ? *services.view : m_noView),
      m_namedGate(platform::NamedEvent("ProgramPauseEvent", true, true)),
      m_recogEvent(platform::NamedEvent("MarkRecgProcessEvent", true, true)),
      m_runner(this, "array run") {}

// The flag is set before the gate opens, so a paused worker wakes and leaves instead of cutting
// on. The worker uses this object, so it is ended before the members go.
CArrayRun::~CArrayRun() {
  if (m_runner.IsRunning()) {
    m_runner.stopFlag = 1;
    Gate().Set();
    m_runner.Terminate(CThreadRunner::kDefaultStopWaitMs);
  }
}

platform::Event& CArrayRun::Gate() { return m_s.pauseGate ? *m_s.pauseGate : *m_namedGate; }

// Null without a cutter; the origin calls below then have no controller to talk to.
XIMCC* CArrayRun::PlatformMcc() const { return m_s.cutter ? m_s.cutter->ServingMcc() : nullptr; }

// Each platform has its own origin on the controller. Without a controller the result is 0, 0.
void CArrayRun::GetOrigin(double* x, double* y) const {
  *x = *y = 0;
  XIMCC* mcc = PlatformMcc();
  if (!mcc) return;
  if (m_s.cutter->CurrentPlatform() == 1) mcc->GetOrigin1(x, y);
  else mcc->GetOrigin2(x, y);
}

// Must pick the platform by the same test as GetOrigin, or CloseRun would put one platform's
// origin back on the other.
void CArrayRun::SetOrigin(double x, double y) const {
  XIMCC* mcc = PlatformMcc();
  if (!mcc) return;
  if (m_s.cutter->CurrentPlatform() == 1) mcc->SetOrigin1(x, y);
  else mcc->SetOrigin2(x, y);
}

void CArrayRun::ReadSavedOrigin() {
  GetOrigin(&m_savedOriginX, &m_savedOriginY);
  m_originRestored = true;
}

// Does nothing without a prompt service, so the run also works with no one to tell.
void CArrayRun::Notice(const std::string& text, int timeoutMs, bool warning) {
  if (!m_s.prompts) return;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.caption = ptx::Text(ptx::kPromptCaption);
  prompt.icon = warning ? IPromptService::IconWarning : IPromptService::IconInformation;
  prompt.timeoutMs = timeoutMs;
  m_s.prompts->Ask(prompt);
}

// The controller is asked with M56 only when the door check is switched on, the axis type is 0 or
// 1 and a controller exists; in every other case the door counts as closed.
bool CArrayRun::DoorOpen() {
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  const int type = m_s.params->DevicePara.Info.AxisCtrlMode;
  XIMCC* mcc = m_s.cutter->Mcc();
  if (!g.SafetyDoorCheck || (type != 0 && type != 1) || !mcc) return false;
  char reply[255] = {};
  mcc->Query(reply, sizeof reply, "M56");
  // The last byte is forced to zero so that parsing ends inside the buffer even when the reply
  // fills it.
  reply[sizeof reply - 1] = 0;
  const long long value = platform::ParseInt64Prefix(reply);
  // Normally a reply of 1 means open and 0 closed; with the reverse setting 0 means open.
  return g.SafetyDoorReverse ? value == 0 : value != 0;
}

// Runs its checks in order and returns at the first that fails. m_startRefused is set at the top
// and cleared only after the controller check, which tells a refusal from a worker that failed to
// start.
bool CArrayRun::Start(const std::function<void()>& readControls) {
  m_startRefused = true;
  if (!m_s.params || !m_s.cutter || !m_s.panel) return false;
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  if (m_runner.IsRunning()) return false;
  if (g.CheckProcessFinishHome && !m_s.panel->AreAxesHomed()) {
    const std::string text = ptx::Text(ptx::kAxesNotHomed);
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text.c_str());
    ptx::ShowBox(m_s.prompts, text, IPromptService::IconInformation, 0, ptx::Text(ptx::kPromptCaption));
    return false;
  }
  if (DoorOpen()) {
    ptx::ShowBox(m_s.prompts, ptx::Text(ptx::kDoorOpen), IPromptService::IconNone);
    return false;
  }
  m_bSkipBlock = 1;
  // The edits are read after the homing and door checks, so a start refused there leaves the
  // parameters alone, and before the worker starts, because Run plans from them.
  if (readControls) readControls();
  m_s.panel->ShowHiddenVisionWindow();
  XIMCC* mcc = m_s.cutter->Mcc();
  if (!mcc || !mcc->IsOpened()) return false;
  m_startRefused = false;
  // Running before the worker starts: a short run may end (and give the state back)
  // before Start would return.
  m_s.panel->SetArrayRunState(true);
  const bool started = m_runner.Start() != 0;
  // The window is told only about a worker that did start; otherwise the panel's state, set just
  // above, is taken back.
  if (started) m_view.RunStateChanged(true);
  else m_s.panel->SetArrayRunState(false);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", ptx::Text(ptx::kArrayStart).c_str());
  m_s.panel->m_bStoppedByUser = 0;
  // The production run's summary: who, when.
  const std::tm now = platform::Clock::Current().LocalTime();
  TRunSummary& r = m_s.params->RunSummary;
  r.Texts[TRunSummary::DeviceName] = m_s.params->DevicePara.Info.DeviceName.Get();
  r.Texts[TRunSummary::Result] = "OK";
  r.Texts[TRunSummary::StartDate] = platform::FormatC("%04d/%02d/%2d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  r.Texts[TRunSummary::StartDateSuffix] =
      platform::FormatC("_%04d-%02d-%2d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  r.Texts[TRunSummary::StartTime] = platform::FormatC("%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
  // CloseRun subtracts this from the end time to get the duration.
  m_startSecondOfDay = ArrayRunSecondOfDay(now);
  return started;
}

// The events are only closed here; the worker halts when it next reaches a gate. Outputs 3 and 4
// are switched against each other, and Continue turns them back.
void CArrayRun::Pause() {
  if (!m_runner.IsRunning()) return;
  m_recogEvent->Reset();
  Gate().Reset();
  m_s.cutter->SetOutputBit(4, false);
  m_s.cutter->SetOutputBit(3, true);
}

void CArrayRun::Continue() {
  // An open door keeps the pause in force: neither the outputs nor the events are touched.
  if (DoorOpen()) {
    ptx::ShowBox(m_s.prompts, ptx::Text(ptx::kDoorOpen), IPromptService::IconNone);
    return;
  }
  if (XIMCC* mcc = m_s.cutter->Mcc()) {
    mcc->Send("M42=0");
    mcc->Send("M47=0");
  }
  m_s.cutter->SetOutputBit(4, true);
  m_s.cutter->SetOutputBit(3, false);
  if (m_s.panel->Locator().MarkCount() > 0 && m_s.prompts) {
    IPromptService::TPrompt prompt;
    prompt.text = ptx::Text(ptx::kSkipOrRecognise);
    prompt.icon = IPromptService::IconWarning;
    prompt.buttons = IPromptService::ButtonsYesNo;
    // Yes stores 0 and No stores 1. The question comes before the events are opened, so the answer
    // is in place when the worker moves on.
    m_bSkipBlock = m_s.prompts->Ask(prompt) == IPromptService::kYes ? 0 : 1;
  }
  if (m_runner.IsRunning()) {
    m_recogEvent->Set();
    Gate().Set();
  }
}

// The flags go first and the events last, so a waiting thread finds its stop request as soon as it
// wakes. The panel's repeat runner is flagged too, because a cycle may be under way there.
void CArrayRun::RequestStop() {
  m_runner.stopFlag = 1;
  if (m_s.panel && m_s.panel->RepeatRunner().IsRunning()) m_s.panel->RepeatRunner().stopFlag = 1;
  m_recogEvent->Set();
  Gate().Set();
}

void CArrayRun::Stop() {
  if (!m_s.panel || !m_s.cutter) return;
  CProcessControl& panel = *m_s.panel;
  panel.m_bStoppedByUser = 1;
  const bool running = m_runner.IsRunning();
  // Both events are closed until the flag is set and the panel has been told to stop, so no thread
  // slips through to the next step in between.
  if (running) {
    m_recogEvent->Reset();
    Gate().Reset();
    m_runner.stopFlag = 1;
  }
  panel.StopLocatingAndCutting();
  // Every waiting thread wakes and sees its stop flag.
  m_recogEvent->Set();
  Gate().Set();
  DVCutter& cutter = *m_s.cutter;
  XIMCC* mcc = cutter.Mcc();
  CBaseDeviceFactory* factory = cutter.Factory();
  if (mcc && factory) {
    // Outputs 2 and 1 are switched on for one second and off again. The caller is held for that
    // second, and this happens even when no array run was active.
    mcc->Send(factory->GetOutputCmd(2, 1).c_str());
    mcc->Send(factory->GetOutputCmd(1, 1).c_str());
    platform::SleepMs(1000);
    mcc->Send(factory->GetOutputCmd(2, 0).c_str());
    mcc->Send(factory->GetOutputCmd(1, 0).c_str());
  }
}

// Returns true when the worker may go on. The flag is read again after the wait, because a stop
// opens the gate as well and an open gate alone does not mean continue.
bool CArrayRun::PassGate(CThreadRunner* runner) {
  while (!Gate().Wait(kGateSliceMs))
    if (runner->IsStopRequested()) break;
  return !runner->IsStopRequested();
}

void CArrayRun::PlatformOutputsOn() {
  DVCutter& cutter = *m_s.cutter;
  const int type = m_s.params->DevicePara.Info.AxisCtrlMode;
  // Type 2 works with heads: mode 2 switches on outputs 10 and 11 together, otherwise just the
  // output of the current head. Type 3 uses output 6. The other types go by platform, 8 for
  // platform 1 and 9 for the other.
  if (type == 2) {
    if (m_s.params->CoilAutoProc.Info.WorkMode == 2) {
      cutter.SetOutputBit(10, true);
      cutter.SetOutputBit(11, true);
    } else {
      const bool head1 = cutter.CurrentHead() == 1;
      cutter.SetOutputBit(10, head1);
      cutter.SetOutputBit(11, !head1);
    }
  } else if (type == 3) {
    cutter.SetOutputBit(6, true);
  } else {
    cutter.SetOutputBit(cutter.CurrentPlatform() == 1 ? 8 : 9, true);
  }
}

// The worker's body. Every way out of the element loop leads to CloseRun, which undoes the
// settings changed here.
int CArrayRun::Run(CThreadRunner* runner) {
  CParaStore& p = *m_s.params;
  CProcessControl& panel = *m_s.panel;
  DVCutter& cutter = *m_s.cutter;
  TGlobalParaInfo& g = p.GlobalPara.Info;
  panel.m_bStartRequested = 1;
  PlatformOutputsOn();
  cutter.ApplyAxisSpeeds(2);
  panel.EnableJogControls(false);
  const int savedShowMsg = g.ShowMsgOnCutFinished;
  // Switched off for the length of the run, since each element is a full cycle of its own;
  // CloseRun restores the saved value.
  g.ShowMsgOnCutFinished = 0;
  double ox = 0, oy = 0;
  // Read before any element moves the origin: the plan's positions are absolute from this point,
  // and CloseRun returns to it.
  GetOrigin(&ox, &oy);
  m_processed = 0;
  if (m_params.localLocate) panel.Locator().PrepareModuleTables(0);
  const bool markShift = m_params.useMarkShift != 0;
  if (markShift) {
    // The saved places are what every row's shift starts from and what CloseRun goes back to.
    panel.Locator().SaveMarkPositions();
    panel.Locator().RefreshMarkList();
  }
  // The plan is made once, before the loop recolours finished cells, so colour changes during the
  // run do not alter the list.
  const std::vector<TArrayElement> plan = PlanArrayElements(m_params, m_grid, ox, oy);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", ptx::Text(ptx::kArrayBegins).c_str());
  // No row has the number -1, so the first planned row always sets its marks, even when the rows
  // above it are skipped.
  int shiftedRow = -1;
  bool lastCut = false;
  for (const TArrayElement& element : plan) {
    lastCut = false;
    if (markShift && element.row != shiftedRow) {
      ShiftMarksForRow(element.row);
      shiftedRow = element.row;
    }
    TJobProgress& progress = cutter.Progress();
    progress.startTime = static_cast<int64_t>(std::time(nullptr));
    progress.startTick = platform::TickMs();
    ++m_processed;
    if (!PassGate(runner)) {
      Notice(ptx::Text(ptx::kArrayStopped), 1000);
      break;
    }
    p.ControlPara.Info.CurrentArrayOffsetX = element.column * m_params.pitchX;
    p.ControlPara.Info.CurrentArrayOffsetY = element.row * m_params.pitchY;
    SetOrigin(element.originX, element.originY);
    // With both counts held to 40 the index is at most 40 x 40 - 1 = 1599, the last compensation
    // entry.
    p.ControlPara.Info.OffsetX = m_params.compX[element.index];
    p.ControlPara.Info.OffsetY = m_params.compY[element.index];
    // A second look at the gate catches a pause or stop that came while the origin and offsets
    // were being set, before the cycle starts.
    if (!PassGate(runner)) {
      Notice(ptx::Text(ptx::kArrayStopped), 1000);
      break;
    }
    // The contours the previous element cut are marked again just before this one, so
    // nothing the drawing does after a job (on its own thread) can undo it.
    if (m_processed > 1) m_view.RemarkProcessedDrills();
    const std::string progressText = platform::FormatC(ptx::Text(ptx::kArrayProgress).c_str(), m_params.numberX,
                                                       m_params.numberY, element.column + 1, element.row + 1);
    bool stopped = false;
    if (m_params.localLocate && m_view.ModuleLocateMode()) {
      // A job that reports no modules still gets one cycle.
      const int modules = std::max(1, m_view.LocateModuleCount());
      // Module numbers start at 2: three modules are run as 2, 3 and 4, and a stop ends the loop
      // after the current one.
      for (int k = 0; k < modules && !stopped; ++k) {
        // The order matters: old cut marks and the mark list are cleared first, then this module's
        // marks and drills are put in. Clearing later would remove what was just selected.
        m_view.ClearCutMarks();
        m_view.ResetMarkList();
        panel.Locator().AddModuleMarks(k + 2);
        m_view.SelectModuleDrills(k + 2);
        panel.RunCycleFor(*runner);
        stopped = runner->IsStopRequested();
      }
      // Each module's cycle is waited for, so the element is named once they are done.
      if (!stopped) m_view.StatusText(progressText);
    } else {
      // The element is named while its single cycle cuts.
      m_view.StatusText(progressText);
      // A Stop while the element was being prepared kept its cycle from starting.
      stopped = !panel.RunCycleFor(*runner);
    }
    if (stopped) {
      Notice(ptx::Text(ptx::kArrayStopped), 1000);
      break;
    }
    // The cycle ended without a stop request but did not cut well. The failure text is shown only
    // when the user did not stop it, and the array ends either way.
    if (!panel.m_bCutOk) {
      if (!panel.m_bStoppedByUser) {
        const std::string text = ptx::Text(ptx::kArrayFailed);
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
        Notice(text, 1000);
      }
      panel.m_bStoppedByUser = 1;
      break;
    }
    // Reached only after a good cycle, so a stopped or failed element keeps its colour until
    // CloseRun resets the grid.
    m_grid.SetCellColour(element.column, element.row, grid_colour::kFinished);
    m_view.GridChanged();
    // Stays false when the loop is left early, so the contours of an element that was stopped or
    // failed are not marked again.
    lastCut = true;
  }
  // The last element's contours are marked to be cut again as every other's.
  if (lastCut) m_view.RemarkProcessedDrills();
  CloseRun(ox, oy, savedShowMsg);
  return 1;
}

void CArrayRun::ShiftMarksForRow(int row) {
  IMarkLocator& locator = m_s.panel->Locator();
  // Going back to the saved places first keeps shifts from adding up: rows 1 and 3 each get one
  // shift, and row 2 gets none.
  locator.RestoreMarkPositions();
  // Every second row of the panel carries its marks shifted against its copy.
  if (row % 2 == 1) locator.ShiftMarkPositions(m_params.markShiftX, m_params.markShiftY);
  locator.RefreshMarkList();
}

// Ends the run in the same way whether it finished, failed or was stopped, on the worker's thread.
void CArrayRun::CloseRun(double ox, double oy, int savedShowMsg) {
  CParaStore& p = *m_s.params;
  DVCutter& cutter = *m_s.cutter;
  TGlobalParaInfo& g = p.GlobalPara.Info;
  g.ShowMsgOnCutFinished = savedShowMsg;
  m_view.StatusText(res::SelectLangText(res::InterfaceLanguage(), "阵列加工结束", "Array process finish", "陣列加工結束"));
  // The origin goes back before the unload move, so the machine no longer works from the last
  // element's origin.
  SetOrigin(ox, oy);
  if (g.AutoPullout) cutter.MoveToUnloadPosition(g.CutFinishTurnOffVacuum);
  if (g.CutFinishTurnOffVacuum) {
    if (p.DevicePara.Info.AxisCtrlMode == 2) {
      cutter.SetOutputBit(10, false);
      cutter.SetOutputBit(11, false);
    } else {
      cutter.SetOutputBit(cutter.CurrentPlatform() == 1 ? 8 : 9, false);
    }
  }
  p.ControlPara.Info.CurrentArrayOffsetX = 0;
  p.ControlPara.Info.CurrentArrayOffsetY = 0;
  if (m_params.useMarkShift) {
    m_s.panel->Locator().RestoreMarkPositions();
    m_s.panel->Locator().RefreshMarkList();
  }
  m_grid.ResetColours();
  m_view.GridChanged();
  const std::string done = ptx::Text(ptx::kArrayDone);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", done.c_str());
  // In operation mode 3 the jog controls and zero buttons are left as they are.
  if (p.Settings.Info.OperationMode != 3) {
    m_s.panel->EnableJogControls(true);
    m_s.panel->EnableZeroButtons();
  }
  cutter.ApplyAxisSpeeds(3);
  m_view.RunStateChanged(false);
  XIMCC* mcc = cutter.Mcc();
  // M47 is set here and cleared at the end of this method, so it spans the summary, the closing
  // notice and the extra second.
  if (mcc) mcc->Send("M47=1");
  // The production run's summary: when it ended, how long it took, how many pieces.
  const std::tm now = platform::Clock::Current().LocalTime();
  TRunSummary& r = p.RunSummary;
  r.Texts[TRunSummary::EndTime] = platform::FormatC("%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
  r.Texts[TRunSummary::EndTimeSuffix] = platform::FormatC("_%2d-%02d-%02d", now.tm_hour, now.tm_min, now.tm_sec);
  r.Texts[TRunSummary::Duration] = platform::FormatC("%d", ArrayRunSecondOfDay(now) - m_startSecondOfDay);
  // The summary's piece count is multiplied by the elements: 4 pieces with 6 elements give 24.
  const long long perPanel = platform::ParseInt64Prefix(r.Texts[TRunSummary::Pieces].Get().c_str());
  const std::string pieces = platform::FormatC("%lld", perPanel * m_processed.load());
  r.Texts[TRunSummary::Pieces] = pieces;
  r.Texts[TRunSummary::PiecesCopy] = pieces;
  Notice(done, 2000);
  platform::SleepMs(1000);
  if (mcc) mcc->Send("M47=0");
  // Each copy's cycle leaves the state running for the next, and a copy skipped at the
  // recognition's question runs no job at all: the run itself gives the state back.
  m_s.panel->SetArrayRunState(false);
}
