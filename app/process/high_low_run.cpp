/*
 * Runs a grid of blocks on a worker thread, after an optional direction check and an optional
 * round of mark locating. StartRun, StopRun, PauseRun and ContinueRun are called from outside and
 * act on the worker through its stop flag and two events, while Run repeats Step until the step is
 * kStepFinished or a stop is requested. PassGate is where the worker waits during a pause and
 * notices a stop. For each block the platform origin is shifted, one production cycle runs, and
 * the starting origin is put back at the end.
 */
#include "app/process/high_low_run.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/process/array_run.h"
#include "app/process/block_select_grid.h"
#include "app/process/process_control.h"
#include "app/process/production_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/vision/mark_locator.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace ptx = production_text;

namespace {

// Length of one wait at the gate, and so roughly the longest time a paused worker needs to notice
// the stop flag.
constexpr uint32_t kHighLowGateSliceMs = 50;
constexpr int kHighLowArrayAborted = 32940;

void HighLowLog(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

// Lower-casing makes "Default" and "DEFAULT" match. The unsigned char parameter matters because
// tolower is undefined for negative values, which the bytes of a Chinese name can be; that name is
// compared unchanged.
bool IsDefaultTemplate(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.empty() || lower == "default" || name == "默认";
}

}  // namespace

// The direction check comes before everything else, and locating needs both mode 2 and at least
// one mark. Mode 2 with 3 marks starts with locating, with 0 marks it goes straight to the blocks,
// and with the direction flag set it starts with the check in both cases.
int HighLowFirstStep(int locatorMode, int recogniseDirection, int markCount) {
  if (recogniseDirection) return kStepCheckDirection;
  if (locatorMode == 2 && markCount > 0) return kStepStartLocating;
  return kStepRunBlocks;
}

CHighLowRun::CHighLowRun(const THighLowRunServices& services, CBlockSelectGrid& grid)
    : m_s(services),
      m_grid(grid),
      m_namedGate(platform::NamedEvent("ProgramPauseEvent", true, true)),
      m_recogEvent(platform::NamedEvent("MarkRecgProcessEvent", true, true)),
      m_runner(this, "high/low run") {}

// The flag is raised before the gate opens, so a paused worker that wakes up in PassGate sees the
// stop and does not begin another step.
CHighLowRun::~CHighLowRun() {
  if (m_runner.IsRunning()) {
    m_runner.stopFlag = 1;
    Gate().Set();
    m_runner.Terminate(CThreadRunner::kDefaultStopWaitMs);
  }
}

// A gate supplied with the services takes precedence; the named event serves when there is none.
platform::Event& CHighLowRun::Gate() { return m_s.pauseGate ? *m_s.pauseGate : *m_namedGate; }

void CHighLowRun::Box(const std::string& text, int timeoutMs) {
  ptx::ShowBox(m_s.prompts, text, IPromptService::IconInformation, timeoutMs, ptx::Text(ptx::kPromptCaption));
}

// The id is recorded even when there is no vision device, because the choice between the two
// camera offset pairs depends on UsingCCDID.
void CHighLowRun::SelectCamera(int camera) {
  if (XIIR* vision = m_s.cutter ? m_s.cutter->Vision() : nullptr) vision->SelectCamera(camera);
  if (m_s.params) m_s.params->DevicePara.Info.UsingCCDID = camera;
}

// Returns true once the worker has started, not when the blocks are done. A second start during a
// run is refused before the panel is touched.
bool CHighLowRun::StartRun() {
  if (!m_s.panel || !m_s.cutter || !m_s.params || m_runner.IsRunning()) return false;
  CProcessControl& panel = *m_s.panel;
  panel.ResetCycles();
  // While the run goes on the panel offers pause and stop only.
  panel.SetRunButtons(false, true, true, false);
  // The run state goes to running before the worker starts: a short run may end (and
  // set it back to idle) before Start would return.
  panel.SetLineRunState(true);
  if (m_s.runStateChanged) m_s.runStateChanged(true);
  if (!m_runner.Start()) {
    // A failed start is tried once more after half a second, with the stop flag raised in the
    // meantime; only a second failure takes the run state back.
    m_runner.stopFlag = 1;
    platform::SleepMs(500);
    if (!m_runner.Start()) {
      // No run: the panel is not running, but its buttons stay as the start set them.
      panel.SetLineRunState(false);
      if (m_s.runStateChanged) m_s.runStateChanged(false);
      ptx::ShowBox(m_s.prompts, ptx::Text(33142), IPromptService::IconWarning);
      return false;
    }
  }
  return true;
}

// Asks for the stop and returns without waiting; the worker restores the buttons when it leaves
// Run. The events are closed first and opened last, after the flag is up and locating and cutting
// have been told to stop, so a waiting worker wakes into the stop and not into more work.
void CHighLowRun::StopRun() {
  if (!m_s.panel || !m_s.cutter) return;
  CProcessControl& panel = *m_s.panel;
  if (m_runner.IsRunning()) {
    m_recogEvent->Reset();
    Gate().Reset();
    m_runner.stopFlag = 1;
  } else {
    // A start that failed left pause and stop on with nothing running: Stop hands the
    // operator an idle window again.
    panel.SetRunButtons(true, false, false, false);
  }
  panel.StopLocatingAndCutting();
  m_recogEvent->Set();
  Gate().Set();
}

// Closing the gate does not interrupt the current step: Run holds at its next PassGate.
void CHighLowRun::PauseRun() {
  if (!m_runner.IsRunning()) return;
  m_recogEvent->Reset();
  Gate().Reset();
  m_s.panel->SetRunButtons(false, true, false, true);
}

void CHighLowRun::ContinueRun() {
  if (!m_runner.IsRunning()) return;
  m_recogEvent->Set();
  Gate().Set();
  m_s.panel->SetRunButtons(false, true, true, false);
}

// Waits while the gate is closed and returns true only if no stop is requested. Waiting in slices
// lets a stop end the wait even if the gate is never opened.
bool CHighLowRun::PassGate(CThreadRunner* runner) {
  while (!Gate().Wait(kHighLowGateSliceMs))
    if (runner->IsStopRequested()) break;
  return !runner->IsStopRequested();
}

// The worker's body. Stop, failure and normal completion all leave the loop by break, so the
// clean-up after it runs in each case.
int CHighLowRun::Run(CThreadRunner* runner) {
  CParaStore& p = *m_s.params;
  TDeviceParaInfo& d = p.DevicePara.Info;
  DVCutter& cutter = *m_s.cutter;
  cutter.Progress().startTime = static_cast<int64_t>(std::time(nullptr));
  cutter.Progress().startTick = platform::TickMs();
  cutter.Progress().running = 1;
  m_locatingStarts = 0;
  m_blocksRun = 0;
  const int marks = m_s.panel->Locator().MarkCount();
  m_step = HighLowFirstStep(d.LocatorMode, d.CameraRecogniseDirection, marks);
  // The right camera is used first for the direction check and for modes 1 and 2; mode 0 without
  // the check starts on the left one. Step changes over to the left camera later where the work
  // needs it.
  if (d.CameraRecogniseDirection || d.LocatorMode != 0) SelectCamera(d.RightCCDID);
  else SelectCamera(d.LeftCCDID);
  static const char* const kModeLog[] = {"High mirror process", "Low mirror process", "High low mirror process"};
  HighLowLog(CLogger::INFO, d.CameraRecogniseDirection ? "High low mirror process"
                                                 : kModeLog[std::clamp<int>(d.LocatorMode, 0, 2)]);
  while (true) {
    if (!PassGate(runner)) break;
    Step(runner);
    if (runner->IsStopRequested() || m_step == kStepFinished) break;
    // Also sets the pace at which kStepWaitLocating polls the locating thread.
    platform::SleepMs(120);
  }
  cutter.Progress().running = 0;
  cutter.Progress().endTime = static_cast<int64_t>(std::time(nullptr));
  m_s.panel->SetRunButtons(true, false, false, false);
  m_s.panel->SetLineRunState(false);
  // Colours are cleared before the callback so that the repaint it asks for shows the clean grid.
  m_grid.ResetColours();
  if (m_s.gridChanged) m_s.gridChanged();
  if (m_s.runStateChanged) m_s.runStateChanged(false);
  for (int bit : {5, 0, 1, 14, 15}) cutter.SetOutputBit(bit, false);
  return 1;
}

// Does one step and picks the next, without looping, so that Run can check for pause and stop
// between steps.
void CHighLowRun::Step(CThreadRunner* runner) {
  TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  IMarkLocator& locator = m_s.panel->Locator();
  switch (m_step) {
    case kStepCheckDirection:
      if (!RecogniseDirection(runner)) {
        m_step = kStepFinished;
      } else if (d.LocatorMode == 0) {
        SelectCamera(d.LeftCCDID);
        m_step = kStepRunBlocks;
      } else {
        // The same condition as in HighLowFirstStep, applied once the direction check has passed.
        m_step = d.LocatorMode == 2 && locator.MarkCount() > 0 ? kStepStartLocating : kStepRunBlocks;
      }
      break;
    case kStepStartLocating:
      ++m_locatingStarts;
      locator.StartLocateThread();
      // The next step takes a locating thread that is not running as finished, so the new thread
      // gets time to come up first.
      platform::SleepMs(200);
      m_step = kStepWaitLocating;
      break;
    case kStepWaitLocating:
      if (!locator.IsLocateThreadRunning()) {
        SelectCamera(d.LeftCCDID);
        m_step = kStepRunBlocks;
      }
      break;
    case kStepRunBlocks:
      RunBlockArray(runner);
      m_step = kStepFinished;
      break;
    default: m_step = kStepFinished; break;
  }
}

// Moves the camera over the saved direction position, loads the direction template and returns
// whether the vision device delivers an average result. A failure ends the run before any block is
// cut.
bool CHighLowRun::RecogniseDirection(CThreadRunner* runner) {
  TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  DVCutter& cutter = *m_s.cutter;
  XIMCC* mcc = cutter.ServingMcc();
  double ox = 0, oy = 0;
  if (mcc) {
    if (cutter.CurrentPlatform() == 1) mcc->GetOrigin1(&ox, &oy);
    else mcc->GetOrigin2(&ox, &oy);
  }
  const bool left = d.UsingCCDID == d.LeftCCDID;
  const double cx = left ? d.OBSC_X : d.OBSC_X2;
  const double cy = left ? d.OBSC_Y : d.OBSC_Y2;
  // dirX and dirY are absolute, so origin and camera offset come off: 125 with origin 100 and
  // offset 5 moves to 20.
  cutter.MovePlatformAndWait(runner, dirX - ox - cx, dirY - oy - cy, 0.02, 10000);
  const std::string name = d.LocatorMode11.Get();
  // Template names come from the folder list; a name with a separator or ".." would
  // leave the template folder and is not loaded.
  const bool unsafe = name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos;
  const std::filesystem::path dir = m_s.programDir;
  // "Default" loads HexSightPara.ini from the program folder, while a template named A loads
  // VisionData/A.ini.
  const std::filesystem::path file =
      IsDefaultTemplate(name) ? dir / "HexSightPara.ini" : dir / "VisionData" / (name + ".ini");
  XIIR* vision = cutter.Vision();
  if (!vision || unsafe) {
    ptx::ShowBox(
        m_s.prompts,
        res::SelectLangText(res::InterfaceLanguage(), "识别方向失败", "Recognise direction faile", "辨識方向失敗"),
        IPromptService::IconWarning);
    return false;
  }
  vision->LoadParaFile(file.string(), 0, 0);
  HighLowLog(CLogger::INFO, "Direction Model：" + file.string());
  // A negative delay is raised to 0, because converting a negative double to an unsigned type is
  // undefined.
  platform::SleepMs(static_cast<uint32_t>(std::max(0.0, m_s.params->GlobalPara.Info.RecognizeDelay.Get())));
  // Results gathered before the move and the template change are dropped, and the short wait lets
  // new ones arrive before the average is read.
  vision->ResetResults();
  platform::SleepMs(100);
  double x = 0, y = 0, third = 0;
  if (!vision->GetAverageResult(&x, &y, &third)) {
    ptx::ShowBox(
        m_s.prompts,
        res::SelectLangText(res::InterfaceLanguage(), "识别方向失败", "Recognise direction faile", "辨識方向失敗"),
        IPromptService::IconWarning);
    return false;
  }
  return true;
}

// Relies on the cycle working relative to the platform origin, so moving the origin is what places
// each block. Every early exit is a break, so the origin is always restored below.
void CHighLowRun::RunBlockArray(CThreadRunner* runner) {
  CProcessControl& panel = *m_s.panel;
  DVCutter& cutter = *m_s.cutter;
  XIMCC* mcc = cutter.ServingMcc();
  const bool one = cutter.CurrentPlatform() == 1;
  double ox = 0, oy = 0;
  if (mcc) {
    if (one) mcc->GetOrigin1(&ox, &oy);
    else mcc->GetOrigin2(&ox, &oy);
  }
  auto setOrigin = [&](double x, double y) {
    if (!mcc) return;
    if (one) mcc->SetOrigin1(x, y);
    else mcc->SetOrigin2(x, y);
  };
  TArrayParams plan;
  plan.numberX = countX;
  plan.numberY = countY;
  plan.pitchX = pitchX;
  plan.pitchY = pitchY;
  // The plan is made once from the starting origin, so shifting the origin for one block does not
  // add to the next.
  for (const TArrayElement& block : PlanArrayElements(plan, m_grid, ox, oy)) {
    if (!PassGate(runner)) {
      Box(ptx::Text(kHighLowArrayAborted), 0);
      break;
    }
    setOrigin(block.originX, block.originY);
    // A pause or stop may arrive while the origin is being set, so the gate is passed again before
    // the cycle.
    if (!PassGate(runner)) {
      Box(ptx::Text(ptx::kArrayStopped), 1000);
      break;
    }
    // Column and row count from 0 and are shown from 1: in a 3 by 2 grid, column 0 and row 1 are
    // passed as 3, 2, 1, 2.
    if (m_s.statusText)
      m_s.statusText(platform::FormatC(ptx::Text(ptx::kArrayProgress).c_str(), countX, countY, block.column + 1,
                                       block.row + 1));
    if (!panel.RunCycleFor(*runner)) {
      // A Stop while the block was being prepared kept its cycle from starting.
      Box(ptx::Text(ptx::kArrayStopped), 1000);
      break;
    }
    ++m_blocksRun;
    // The cycle ran but did not end well, unlike the case above where it never began. A stop by
    // the operator is not logged as an error, and no further blocks are run.
    if (!panel.m_bCutOk) {
      if (!panel.m_bStoppedByUser) HighLowLog(CLogger::ERROR, ptx::Text(ptx::kArrayFailed));
      cutter.SetOutputBit(15, true);
      break;
    }
    m_grid.SetCellColour(block.column, block.row, grid_colour::kFinished);
    if (m_s.gridChanged) m_s.gridChanged();
  }
  // Later work must start from the origin that was set before the array, whether or not all blocks
  // were finished.
  setOrigin(ox, oy);
  m_grid.ResetColours();
  HighLowLog(CLogger::INFO, ptx::Text(ptx::kArrayDone));
}
