// The semi-automatic cycle: the repeat command, the cycle worker, the panel's side of
// the cycle messages, the blocks of the job and the job's completion.
#include <algorithm>
#include <cmath>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/devices/laser.h"
#include "app/devices/light_control.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_utils.h"
#include "app/factory/core/cutting_done_tips.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/process/cycle_worker.h"
#include "app/process/laser_status_texts.h"
#include "app/process/power_check.h"
#include "app/process/process_control.h"
#include "app/process/process_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "app/vision/mark_locator.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

using platform::FormatC;
namespace pt = process_text;

namespace {

// Each wait for the other thread or for a runner is cut into slices of this length, so a stop
// request or a cleared flag is noticed about 50 ms later at worst.
constexpr uint32_t kCyclePollMs = 50;
constexpr uint32_t kCycleGateSliceMs = 100;
// Answer of a step that has not decided the cycle: the caller goes on with the next step. Other
// values become the cycle's result, which Run hands to EndOfCycle.
constexpr int kNotGoingOn = -1;

void CycleLog(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

}  // namespace

// ---- the worker ----

bool CProcessControl::CCycleWorker::PassGate(CThreadRunner* runner) {
  // Holds the worker while the gate is closed and answers false once a stop is requested. A stop
  // request alone does not end the wait while the run state is kPaused, nor when there is no run
  // state; then the gate itself has to be opened. Whoever stops a paused cycle must therefore set
  // the stop flag and also open the gate or leave kPaused.
  platform::Event& gate = m_panel.Gate();
  while (!gate.Wait(kCycleGateSliceMs)) {
    if (runner->IsStopRequested() && m_panel.m_s.runState &&
        m_panel.m_s.runState->Get() != RunState::kPaused)
      break;
  }
  // The flag is read again after the wait, so a gate that was opened only to let a stop through
  // still answers false.
  return !runner->IsStopRequested();
}

// Writes the bits one after another in the order listed, so a caller that needs one output to
// change before another lists it first.
void CProcessControl::CCycleWorker::Outputs(std::initializer_list<std::pair<int, bool>> bits) {
  for (const auto& [bit, on] : bits) m_panel.m_s.cutter->SetOutputBit(bit, on);
}

// The thread's own return value is 1 whatever happened. The outcome travels only through
// EndOfCycle and its WM_CYCLE_END message, which is why Cycle may return early from many places
// and the clean-up still runs.
int CProcessControl::CCycleWorker::Run(CThreadRunner* runner) {
  const int result = Cycle(runner);
  EndOfCycle(result);
  return 1;
}

void CProcessControl::CCycleWorker::CheckDust() {
  CParaStore& p = *m_panel.m_s.params;
  TGlobalParaInfo& g = p.GlobalPara.Info;
  // The limit is CleanDustTimeOut times 3600: a setting of 8 gives 28800, and a count of exactly
  // 28800 does not trigger yet, 28801 does.
  if (!g.CleanDust || !(g.CutTimeCount > g.CleanDustTimeOut * 3600)) return;
  if (m_panel.m_bArrayMode) m_panel.m_modes.Act(IProductionModes::ArrayRun, IProductionModes::Pause);
  else m_panel.OnBtnPause();
  Outputs({{2, true}, {3, false}, {4, false}, {7, true}});
  const std::string text =
      res::SelectLangText(res::InterfaceLanguage(), "清洁灰尘时间到，请清洁之后再继续加工",
                          "Time to clean the dust: clean, then go on cutting", "清潔灰塵時間到，請清潔之後再繼續加工");
  CycleLog(CLogger::INFO, text);
  m_panel.Ask(text, IPromptService::IconInformation, IPromptService::ButtonsOk, 0,
              res::SelectLangText(res::InterfaceLanguage(), "提示", "Prompt", "提示"));
  // The outputs go back and the counter is cleared only after the box was closed, so a reminder
  // that is still open has not yet restarted the interval.
  Outputs({{2, false}, {3, false}, {4, true}, {7, false}});
  g.CutTimeCount = 0;
}

void CProcessControl::CCycleWorker::StartProductionRecord() {
  CParaStore& p = *m_panel.m_s.params;
  const int type = m_panel.MachineType();
  const bool reel = type == 2 || type == 3;
  // Reel machines (types 2 and 3) under automation get no record from the cycle.
  if (reel && m_panel.Automation()) return;
  TBoundRect box{};
  double width = 0, height = 0;
  // Without job bounds the width and height stay 0, and the record is still written, with
  // "0.000*0.000" as its size.
  if (m_panel.m_host.JobBounds(box)) {
    width = box.fMaxX - box.fMinX;
    height = box.fMaxY - box.fMinY;
  }
  // The area is divided by a million before printing: 500 by 400 gives 200000 and the text
  // "0.200". With ShowAllDrillsLength on a reel machine the total cut length follows after a
  // colon, as in "0.200:12.50".
  std::string area = FormatC("%.3f", width * height / 1000000.0);
  std::string count = "1";
  if (reel && p.CoilAutoProc.Info.WorkMode == 2) count = "2";
  if (reel && p.GlobalPara.Info.ShowAllDrillsLength) area += FormatC(":%.2f", m_panel.m_host.TotalCutLength());
  m_panel.m_host.StartProductionRecord(m_panel.m_host.DocumentName(), count, FormatC("%.3f*%.3f", width, height),
                                       area);
}

// More than a question: on a reel machine under automation it also clears what was located before.
// Call it once per cycle, before Locate, since a later call would throw away a fresh result.
bool CProcessControl::CCycleWorker::WantsLocating() {
  CParaStore& p = *m_panel.m_s.params;
  const TGlobalParaInfo& g = p.GlobalPara.Info;
  const int type = m_panel.MachineType();
  const bool automation = m_panel.Automation();
  IMarkLocator& locator = m_panel.m_locator;
  bool wanted = true;
  if ((type == 2 || type == 3) && automation) {
    locator.ClearLocated(1);
    locator.ClearLocated(2);
    locator.ResetTransforms(false);
    // Sections with marks of their own locate each time; sections of one long sheet
    // locate again once the material has been pulled on, from the second section on.
    if (p.CoilAutoProc.Info.ManySectionCut)
      wanted = p.CoilAutoProc.Info.LengCutType == 1 || m_panel.m_modes.SectionIndex(IProductionModes::Reel) != 0;
  }
  const int platform = m_panel.m_s.cutter->CurrentPlatform();
  const bool located = locator.IsLocated(platform) || locator.IsModuleLocated(platform);
  // All conditions must hold together. NoAutoLocAsRepeatCut suppresses locating only when the
  // current platform is already located, by marks or by modules; a platform not located yet is
  // still located with that option on.
  return m_panel.m_bStartRequested && g.SyncLocatorCut == 0 && !(type == 1 && automation && g.HaveCCDAxis) &&
         wanted && locator.MarkCount() > 0 && !(located && g.NoAutoLocAsRepeatCut);
}

bool CProcessControl::CCycleWorker::RunRecognitionStep(CThreadRunner* runner, int fromIndex) {
  IMarkLocator& locator = m_panel.m_locator;
  // Busy and the preset result must be set before the message is posted. The handler runs on the
  // panel's thread and could finish first; setting busy afterwards would then leave this loop
  // waiting for a pass that is already over.
  locator.SetBusy(1);
  locator.SetResult(1);
  locator.PrepareNext();
  // HandleMessage passes this index on to the locator's OnLocateResult, so it is the mark from
  // which the pass starts.
  PostToWindow(MessageWindow::ProcessPanel, WM_LOCATE_RESULT, static_cast<uint64_t>(fromIndex), 0);
  while (locator.IsBusy()) {
    if (!PassGate(runner)) {
      m_panel.LogId(CLogger::INFO, pt::kStopDuringRecognition);
      return false;
    }
    platform::SleepMs(kCyclePollMs);
  }
  // True means only that the pass ended without a stop. Whether the marks were found has to be
  // read from the locator's Result afterwards.
  return true;
}

// Repeats "tell the operator, wait, recognise again" until the current platform is located.
// Answers kNotGoingOn when it is, 0 when the operator skips the element and 2 on a stop.
int CProcessControl::CCycleWorker::RecoverFailedLocate(CThreadRunner* runner) {
  CProcessControl& panel = m_panel;
  IMarkLocator& locator = panel.m_locator;
  CParaStore& p = *panel.m_s.params;
  const TGlobalParaInfo& g = p.GlobalPara.Info;
  panel.LogId(CLogger::ERROR, pt::kLocateFailed);
  // The platform is asked for at each use, because the waits for the operator lie between the
  // uses.
  const auto platformNow = [&] { return panel.m_s.cutter->CurrentPlatform(); };
  while (!(locator.IsLocated(platformNow()) && locator.Result())) {
    panel.LogId(CLogger::ERROR, pt::kRecognitionFailed);
    // Both platforms are cleared so that the checks further down can succeed only through a
    // location made after this failure.
    locator.ClearLocated(1);
    locator.ClearLocated(2);
    Outputs({{2, true}, {3, false}, {4, false}, {7, true}});
    panel.Ask(pt::Text(pt::kRecognitionFailed), IPromptService::IconWarning, IPromptService::ButtonsOk, 0,
              pt::Text(pt::kPromptCaption));
    Outputs({{2, false}, {3, false}, {4, true}, {7, false}});
    // This pair stays in force while the operator works by hand, and is reversed as soon as the
    // gate lets the worker through.
    Outputs({{3, true}, {4, false}});
    locator.KeepRecognitionPicture();
    // Closing the gate here is what makes the PassGate below wait. Without it the worker would go
    // straight on to the next recognition.
    if (panel.m_bArrayMode) panel.m_modes.Act(IProductionModes::ArrayRun, IProductionModes::Pause);
    else panel.GatePause(true);
    panel.m_host.EnableJogControls(true);
    if (g.RecogniseFailPullOut) panel.m_s.cutter->PullOutAfterFailedLocate(platformNow());
    panel.m_host.SendVisionCommand(1007);
    // The operator locates by hand and presses continue (or stop).
    PassGate(runner);
    // PassGate's answer is ignored on purpose of order: the skip answers are tested first and the
    // stop flag after them, so a skip that arrives together with a stop ends the element with 0,
    // not 2.
    Outputs({{3, false}, {4, true}});
    // The operator's "skip this block" answer ends the element without locating it.
    if (panel.m_bArrayMode && panel.m_modes.SkipRequested(IProductionModes::ArrayRun)) return 0;
    if (g.UseAutoStardardCut && panel.Automation() &&
        (panel.m_modes.SkipRequested(IProductionModes::AutoLine) || panel.m_modes.SkipRequested(IProductionModes::AutoLine2)))
      return 0;
    if (runner->IsStopRequested()) return 2;
    // A location the operator made by hand is accepted as it is, without another recognition pass.
    if (locator.IsLocated(platformNow()) && locator.Result()) break;
    // By default the pass resumes at the first unrecognised mark and keeps the earlier ones; Yes
    // in the question starts again at mark 0. With ManualRegniseSucessNoConfirm the question is
    // left out and the pass resumes.
    int from = locator.FirstUnrecognised();
    if (!g.ManualRegniseSucessNoConfirm) {
      if (panel.Ask(pt::Text(pt::kRelocateQuestion), IPromptService::IconQuestion, IPromptService::ButtonsYesNo,
                    0) == IPromptService::kYes)
        from = 0;
    }
    if (!RunRecognitionStep(runner, from)) return 2;
  }
  return kNotGoingOn;
}

// Judges the measured expansion, with at most one new recognition pass. Answers kNotGoingOn when
// the cut may follow, 2 on a stop, 1 for a board rejected at the first check, and 0 when the
// repeated pass fails or the expansion is still too large after it.
int CProcessControl::CCycleWorker::CheckExpansion(CThreadRunner* runner) {
  CProcessControl& panel = m_panel;
  IMarkLocator& locator = panel.m_locator;
  const int type = panel.MachineType();
  const bool lineStop = panel.m_s.params->GlobalPara.Info.HaveCCDAxis || ((type == 2 || type == 3) && panel.Automation());
  // Static, so the notice about the ignored check is logged once for the life of the program and
  // not once per cycle.
  static std::atomic<bool> ignoredLogged{false};
  for (bool again = false;; again = true) {
    const int check = locator.ExpansionCheck();
    if (check == IMarkLocator::kExpansionIgnored) {
      if (!ignoredLogged.exchange(true)) panel.LogId(CLogger::ERROR, pt::kExpansionIgnored);
      break;
    }
    // Only the first check can ask for another pass. If the second check answers kLocateAgain too,
    // it matches none of the branches and the board is accepted, which keeps this loop finite.
    if (check == IMarkLocator::kLocateAgain && !again) {
      if (!RunRecognitionStep(runner, 0)) return 2;
      if (locator.Result() == 0) {
        if (lineStop) panel.OnBtnStop();
        return 0;
      }
      continue;
    }
    if (check == IMarkLocator::kExpansionTooLargeX || check == IMarkLocator::kExpansionTooLargeY) {
      if (again) {
        panel.LogId(CLogger::INFO, pt::kExpansionStop);
        if (lineStop) panel.OnBtnStop();
        return 0;
      }
      if ((type == 2 || type == 3) && panel.Automation()) panel.OnBtnStop();
      // The over-expanded panel is a bad board: the arm must not stack it with the good.
      panel.m_modes.RejectBoard(panel.m_s.cutter->CurrentPlatform() == 2 ? 2 : 1);
      return 1;
    }
    break;
  }
  CycleLog(CLogger::INFO, "[OK]");
  return kNotGoingOn;
}

// Sets the lights, shows the vision window and runs the recognition passes, then leaves failures
// to RecoverFailedLocate and the measured size to CheckExpansion. kNotGoingOn means that the cut
// may start.
int CProcessControl::CCycleWorker::Locate(CThreadRunner* runner) {
  CProcessControl& panel = m_panel;
  IMarkLocator& locator = panel.m_locator;
  CParaStore& p = *panel.m_s.params;
  const TDeviceParaInfo& d = p.DevicePara.Info;
  if (d.HavePowerLight) {
    // The light controller's channels first, then the controller's own PWM lights.
    if (CLightControl* light = panel.m_s.cutter->LightControl()) {
      light->SetChannel(d.PowerLightCh, d.PowerLightValue);
      light->SetChannel(d.PowerLightCh2, d.PowerLightValue2);
    }
    panel.m_s.cutter->SetLightPwm(1, d.PowerLightValue);
    // The 0 to 255 light value is turned into a whole percentage, multiplying first so that the
    // integer division does not lose it: 128 gives 12800 / 255 = 50.
    if (panel.m_s.cutter->IsMccFirmwareAfter20200925())
      panel.Send(FormatC("EPWM2 %d,%d", 50000, static_cast<int>(d.PowerLightValue2) * 100 / 255).c_str());
  }
  if (!panel.m_host.VisionWindowExists()) {
    CycleLog(CLogger::ERROR, "GET CLARVUE[FAILED]");
    return 1;
  }
  panel.m_host.ShowVisionWindow();
  if (p.GlobalPara.Info.SetMajorRcoType) {
    panel.m_host.SendVisionCommand(1008);
    CycleLog(CLogger::INFO, "SetMajorRcoType");
  }
  panel.LogId(CLogger::INFO, pt::kWaitRecognition);
  if (!PassGate(runner)) return 2;
  int result = 0;
  // A new panel: nothing measured on the last one may stand for a mark of this one.
  // Cleared once here, not per pass, so that a retry from the first unrecognised mark
  // keeps the marks this panel already gave.
  locator.ClearMeasuredResults();
  // With a count of 0 no pass is made, the result stays 0, and the operator is asked to locate by
  // hand.
  const int attempts = p.GlobalPara.Info.MarkLocatorCount;
  for (int i = 0; i < attempts; ++i) {
    if (!RunRecognitionStep(runner, 0)) return 2;
    if (!PassGate(runner)) return 2;
    result = locator.Result();
    // A failed pass ends the attempts at once. Further passes are made only when the result is
    // good but some marks are still unrecognised; if that remains so after the last attempt, the
    // cycle goes on with the marks it has.
    if (result == 0 || locator.AllRecognised()) break;
  }
  if (result == 0) {
    const int r = RecoverFailedLocate(runner);
    if (r != kNotGoingOn) return r;
  }
  // RecoverFailedLocate may have enabled the jog controls for the operator; they are switched off
  // again before anything is cut.
  panel.m_host.EnableJogControls(false);
  return CheckExpansion(runner);
}

int CProcessControl::CCycleWorker::Cut(CThreadRunner* runner) {
  CProcessControl& panel = m_panel;
  // The flags are set before the message goes out, because the panel's handler clears them when it
  // refuses the start. Set afterwards, they would hide that refusal and the loop below would wait
  // for a job that never began.
  panel.m_bCutRunning = 1;
  panel.m_bCutOk = 1;
  panel.m_bJobStarted = 0;
  SendToWindow(MessageWindow::ProcessPanel, WM_CYCLE_CUT);
  panel.LogId(CLogger::INFO, pt::kStartCut);
  // The panel's thread ends this loop by clearing m_bCutRunning, in OnJobDone or where a start is
  // refused. Passing the gate on every round lets a stop end the wait as well.
  while (panel.m_bCutRunning) {
    if (!PassGate(runner)) {
      DVCutter& cutter = *panel.m_s.cutter;
      if (cutter.JobRunner().IsRunning()) {
        // Both flags are raised before the scanner is halted, so the job thread already finds the
        // request when the scanner stops.
        cutter.JobRunner().stopFlag = 1;
        cutter.JobRunner().abortFlag = 1;
        if (XIScanner* scanner = cutter.Scanner()) {
          scanner->Stop();
          scanner->LaserOff();
        }
      }
      return 2;
    }
    platform::SleepMs(kCyclePollMs);
  }
  // The job's done message comes while its thread still closes the controller's
  // buffer. The cycle ends with that thread, or the next cycle (the next array copy, a
  // Start right after) would find the job still running and refuse to cut.
  if (panel.m_bJobStarted) {
    CThreadRunner& job = panel.m_s.cutter->JobRunner();
    while (!job.WaitFinished(kCyclePollMs))
      if (runner->IsStopRequested()) break;
  }
  if (panel.m_bCutOk) {
    panel.LogId(CLogger::INFO, pt::kRepeatDone);
    return 0;
  }
  // A cut the operator stopped also arrives here with m_bCutOk at 0, but it is not logged as a
  // failure.
  if (!panel.m_bStoppedByUser) panel.LogId(CLogger::ERROR, pt::kCutFailed);
  return 1;
}

// Runs the steps in a fixed order: outputs, job data, power and board height, locating, cut. The
// first step with a final answer ends the cycle: 0 for a normal or skipped end, 1 for a refusal or
// failure, 2 for a stop at a gate.
int CProcessControl::CCycleWorker::Cycle(CThreadRunner* runner) {
  CProcessControl& panel = m_panel;
  CParaStore& p = *panel.m_s.params;
  const TGlobalParaInfo& g = p.GlobalPara.Info;
  CheckDust();
  panel.m_s.cutter->ApplyAxisSpeeds(2);
  Outputs({{4, true}, {3, false}});
  panel.LogId(CLogger::INFO, pt::kRepeatStart);

  // A scan program leaves here: no job data is prepared, nothing is located and WM_CYCLE_CUT is
  // not sent. EndOfCycle still follows.
  if (panel.m_host.IsScanProgram()) return panel.RunScanProgram(runner);

  panel.LogId(CLogger::INFO, pt::kPreparingData);
  // Sent and not posted, because m_bJobPrepared is read on the next line and must already hold the
  // handler's answer.
  SendToWindow(MessageWindow::ProcessPanel, WM_CYCLE_PREPARE);
  if (!panel.m_bJobPrepared) {
    panel.LogId(CLogger::ERROR, pt::kPrepareFailed);
    return 1;
  }
  panel.LogId(CLogger::INFO, pt::kPrepareDone);
  if (!PassGate(runner)) return 2;
  StartProductionRecord();

  if (!panel.m_powerCheck->RunCycleCheck(runner)) {
    panel.Ask(pt::Text(pt::kPowerOutOfTolerance), IPromptService::IconInformation, IPromptService::ButtonsOk, 0,
              res::SelectLangText(res::InterfaceLanguage(), "提示", "Prompt", "提示"));
    return 1;
  }
  if (p.DevicePara.Info.UseSensorOffset) {
    // Measures again after each closed box, until the height is accepted or a stop is requested.
    // The stop flag is tested once more after the loop, since the check may also be left with a
    // stop pending.
    while (!panel.m_powerCheck->CheckBoardHeight(runner)) {
      Outputs({{2, true}, {7, true}, {3, false}, {4, false}});
      panel.Ask(res::SelectLangText(res::InterfaceLanguage(), "测高仪测量高度超过指定公差，关闭窗口后重新检测",
                                    "The measured board height is beyond the tolerance: close the box to measure again",
                                    "測高儀測量高度超過指定公差，關閉視窗後重新檢測"),
                IPromptService::IconWarning, IPromptService::ButtonsOk, 0);
      Outputs({{4, true}, {2, false}, {3, false}, {7, false}});
      if (runner->IsStopRequested()) return 1;
    }
    if (runner->IsStopRequested()) return 1;
  }
  // Starting the clock here makes locating part of the job time. Under automation that happens
  // only with ContainMarkLocTime.
  if (g.ContainMarkLocTime || !panel.Automation()) {
    TJobProgress& progress = panel.m_s.cutter->Progress();
    progress.startTime = LocalSeconds();
    progress.startTick = platform::TickMs();
    progress.priorTime = 0;
  }
  panel.EnterRunState(true);

  if (WantsLocating()) {
    const int r = Locate(runner);
    if (r != kNotGoingOn) return r;
  } else if (panel.m_locator.MarkCount() > 0 && g.NoAutoLocAsRepeatCut) {
    // Nothing is decided here: the branch only logs whether the cut uses an earlier location (1)
    // or none (0).
    const int platform = panel.m_s.cutter->CurrentPlatform();
    CycleLog(CLogger::INFO, FormatC(pt::Text(pt::kNoAutoLocateTrans).c_str(),
                                    panel.m_locator.IsLocated(platform) ? 1 : 0));
  }
  return Cut(runner);
}

void CProcessControl::CCycleWorker::EndOfCycle(int result) {
  CProcessControl& panel = m_panel;
  CParaStore& p = *panel.m_s.params;
  const TGlobalParaInfo& g = p.GlobalPara.Info;
  const int type = panel.MachineType();
  // Sent first, so OnCycleEnd has settled the flags and the count before the buttons change. The
  // worker thread is still running at that moment: m_bCycleEnded at 1 does not mean that the
  // thread has ended.
  SendToWindow(MessageWindow::ProcessPanel, WM_CYCLE_END, 0, result);
  // In array mode or under automation one cycle is not the whole run, so the run state and the
  // buttons are left alone.
  if (!panel.m_bArrayMode && !panel.Automation()) {
    panel.EnterRunState(false);
    {
      // The lock covers only the button changes and is released before NotifyPanel, so a panel
      // that reads the buttons in response can take the mutex.
      std::lock_guard<std::mutex> lock(panel.m_buttonMutex);
      panel.m_buttons.start = true;
      panel.m_buttons.pause = panel.m_buttons.resume = panel.m_buttons.stop = false;
    }
    panel.NotifyPanel();
    if (!g.AutoPullout) panel.m_s.cutter->ApplyAxisSpeeds(3);
    // With AutoPullout the vacuum is not touched here; OnJobDone passes the same setting to
    // MoveToUnloadPosition. Otherwise a type 1 machine releases only the current platform's
    // vacuum.
    if (g.CutFinishTurnOffVacuum && !g.AutoPullout) {
      if (type == 1) panel.Send(panel.m_s.cutter->CurrentPlatform() == 2 ? "M31=0" : "M30=0");
      else if (type == 0) panel.Send("M30=0");
      else if (type == 2) Outputs({{10, false}, {11, false}});
    }
  }
  // These are the blow outputs OnBtnRepeat switches on: 12, 5 and 15 for types 0, 1 and 2. Change
  // both places together, or the blowing stays on after the cycle.
  if (g.Blow) {
    if (type == 0) Outputs({{12, false}});
    else if (type == 1) Outputs({{5, false}});
    else if (type == 2) Outputs({{15, false}});
  }
}

// ---- the panel's side ----

bool CProcessControl::RunCycleFor(CThreadRunner& worker) {
  // Marked as running before the cycle exists, so a reader of the flags does not take the time
  // until Cut sets them for a finished cut.
  m_bCutRunning = 1;
  m_bCutOk = 1;
  if (worker.IsStopRequested()) {
    m_bCutRunning = 0;
    m_bCutOk = 0;
    return false;
  }
  OnBtnRepeat();
  // Passes the outer worker's stop on to the cycle worker and still waits for it to end. The true
  // answer says that the cycle was tried; whether it cut has to be read from m_bCutOk.
  while (!m_repeatRunner.WaitFinished(kCyclePollMs))
    if (worker.IsStopRequested()) m_repeatRunner.stopFlag = 1;
  return true;
}

void CProcessControl::OnBtnRepeat() {
  CParaStore& p = *m_s.params;
  const TGlobalParaInfo& g = p.GlobalPara.Info;
  CBaseDeviceFactory* factory = m_s.cutter->Factory();
  // Only for hardware number 19 with a laser present: an error code other than 0 refuses the run
  // before any output is switched.
  if (factory && factory->HardwareNumber() == 19 && m_s.cutter->Laser()) {
    const int code = m_s.cutter->Laser()->GetErrorCode();
    if (code != 0) {
      OnBtnStop();
      const int language = res::InterfaceLanguage();
      const laser_status::TLaserFault* fault = laser_status::UvLaserFault(code);
      const std::string text = fault ? laser_status::FaultText(*fault, language) : "";
      // A code without a text leaves the English refusal a sentence of its own.
      const char* english = fault ? ": the job cannot be cut" : "The job cannot be cut";
      const std::string refusal = text + res::SelectLangText(language, "不能加工", english, "不能加工");
      Log(CLogger::ERROR, refusal);
      Ask(refusal + res::SelectLangText(language, "！", "!", "！"), IPromptService::IconInformation, IPromptService::ButtonsOk, 0,
          res::SelectLangText(language, "提示", "Prompt", "提示"));
      return;
    }
    Log(CLogger::INFO, "Laser status check ok");
  }
  m_host.SetFrameIdle(false);
  const int type = MachineType();
  if (type == 0) {
    if (g.UseVacuumAdsorb) Send("M30=1");
    if (g.Blow) m_s.cutter->SetOutputBit(12, true);
  } else if (type == 1 && g.Blow) {
    m_s.cutter->SetOutputBit(5, true);
  } else if (type == 2 && g.Blow) {
    m_s.cutter->SetOutputBit(15, true);
  }
  const int absorb = p.ControlPara.Info.AbsorbDelay;
  // Gives the vacuum time to build up. The test for a positive value matters, since a negative
  // delay would become a huge one in the unsigned cast: -1 would be 4294967295.
  if (absorb > 0) m_s.cutter->WaitWithMessages(static_cast<uint32_t>(absorb));
  // Cleared before the thread starts, or a very short cycle could set it and have its end wiped
  // out here.
  m_bCycleEnded = 0;
  if (!m_repeatRunner.Start()) {
    // No worker means nobody would clear these flags later, and anything waiting for the cut would
    // wait on.
    m_bCutOk = 0;
    m_bCutRunning = 0;
  }
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.repeating = true;
    if (!m_bArrayMode) {
      // A pause pressed while the run got ready holds it at its gate: Continue stays
      // offered, or nothing could open the gate again.
      // A stop under way closes the gate for a moment as well: that is no pause.
      const bool paused = !Gate().IsSet() && !m_repeatRunner.IsStopRequested();
      m_buttons.pause = !paused;
      m_buttons.stop = true;
      m_buttons.resume = paused;
      m_buttons.start = false;
    }
  }
  // The state becomes kRunning only if the worker really runs, so a failed start leaves it as it
  // was.
  if (m_s.runState && m_repeatRunner.IsRunning()) m_s.runState->Set(RunState::kRunning);
  NotifyPanel();
  // Posted, so the beep and its one-second wait happen after this command has returned.
  // OnFinishBeep does nothing unless BeepOnCutFinished is set.
  PostToWindow(MessageWindow::ProcessPanel, WM_FINISH_BEEP);
}

int64_t CProcessControl::HandleMessage(const TWindowMessage& m) {
  switch (m.id) {
    case WM_CYCLE_PREPARE: return OnCyclePrepare();
    case WM_LOCATE_RESULT: m_locator.OnLocateResult(static_cast<int>(m.wParam)); return 0;
    case WM_CYCLE_CUT: return OnCycleCut();
    case WM_CYCLE_END: return OnCycleEnd(static_cast<int>(m.lParam));
    case WM_JOB_DONE: return OnJobDone(static_cast<int>(m.lParam));
    case WM_FINISH_BEEP: return OnFinishBeep();
    case WM_HOME_STARTED: return OnHomeStarted();
    case WM_HOME_DONE: return OnHomeDone();
    case WM_PLATFORM_CHANGED:
      // Platforms count from 1 and the radio from 0: platform 2 selects index 1.
      m_nPlatformRadio = m_s.cutter->CurrentPlatform() - 1;
      m_host.ShowPlatformRadio(m_nPlatformRadio);
      return 0;
    case WM_MARK_RECOG_START:
      // The running recognition reads the local-location box: it stays as it is meanwhile.
      m_locator.SetLocalLocateEnabled(0);
      m_recogEvent->Set();
      m_locator.SetRecognitionRequested(1);
      return 0;
    case WM_MARK_RECOG_RESULT: return m_locator.OnRecogResult(m.wParam, static_cast<long long>(m.lParam));
    case WM_MARKING_RUN:
      if (m.wParam == 0) {
        EndMarkingRun();
        return 0;
      }
      return StartMarkingRun() ? 1 : 0;
    default: return 0;
  }
}

int64_t CProcessControl::OnCyclePrepare() {
  if (m_s.applyLayerParameters) m_s.applyLayerParameters();
  // Prepared means that there is job data, not that something is selected. An empty selection
  // passes here and is refused later, when OnBtnCutSelected finds a count of 0.
  m_bJobPrepared = 1;
  if (!m_host.HasJobData()) {
    m_bJobPrepared = 0;
  } else if (m_s.params->GlobalPara.Info.NoAllProcess) {
    m_nSelectedCount = m_host.SelectAllForCut();
  } else {
    m_nSelectedCount = m_host.SelectCutFromSelection();
    // With nothing selected the choice falls back to SelectCutDrills; m_nSelectedCount stays 0 in
    // that case.
    if (m_nSelectedCount == 0) m_host.SelectCutDrills();
  }
  return 0;
}

int64_t CProcessControl::OnCycleCut() {
  // A Stop this window handled after the cycle's last stop check wins: no job starts.
  if (m_repeatRunner.IsStopRequested()) {
    // With both flags at 0, Cut skips its waiting loop and answers 1, not 2, although the cause
    // was a stop.
    m_bCutOk = 0;
    m_bCutRunning = 0;
    return 0;
  }
  OnBtnCutSelected();
  return 0;
}

void CProcessControl::RefuseCutStart(int textId) {
  Show(textId, IPromptService::IconWarning);
  m_bCutOk = 0;
  // The worker waiting for the cut sees its stop flag and ends stopped; a start outside
  // a cycle has no worker, and nothing waits for the cut.
  if (m_repeatRunner.IsRunning()) {
    // m_bCutRunning stays 1 here, so Cut enters its loop, finds the stop at PassGate and answers
    // 2. Clearing it instead would make Cut report a failed cut.
    m_repeatRunner.stopFlag = 1;
  } else {
    m_bCutRunning = 0;
  }
}

void CProcessControl::OnBtnCutSelected() {
  CParaStore& p = *m_s.params;
  const TDeviceParaInfo& d = p.DevicePara.Info;
  // Undoes a start that had already changed the run state. In array mode only the flags are
  // cleared, because the run as a whole goes on under the array run's control.
  auto notStarted = [this] {
    if (!m_bArrayMode) {
      m_host.SetFrameIdle(true);
      EnterRunState(false);
      OnBtnStop();
    }
    m_bCutOk = 0;
    m_bCutRunning = 0;
  };
  if (d.FlyCutType != 1 && !m_host.IsBlockMode()) {
    RefuseCutStart(pt::kNotSplit);
    return;
  }
  if (p.ControlPara.Info.CheckCurrent && !CheckLaserCurrent()) {
    RefuseCutStart(pt::kCurrentOutOfRange);
    return;
  }
  // Only the flags are reset: notStarted would call OnBtnStop while another job is running.
  if (m_s.cutter->JobRunner().IsRunning()) {
    Show(pt::kCutStarted, IPromptService::IconWarning, 0, pt::Text(pt::kPromptCaption));
    m_bCutOk = 0;
    m_bCutRunning = 0;
    return;
  }
  if (!m_bArrayMode) EnterRunState(true);
  if (!m_host.HasJobData() || !m_host.HasDrawing()) {
    Show(pt::kDataNotReady, IPromptService::IconWarning, 0, pt::Text(pt::kWarningCaption));
    return notStarted();
  }
  const int platform = m_s.cutter->CurrentPlatform();
  const bool located = m_locator.IsLocated(platform) || m_locator.IsModuleLocated(platform);
  if (p.GlobalPara.Info.CheckMarkLocBeforeCut && !located) {
    if (Ask(pt::Text(pt::kNotLocatedContinue), IPromptService::IconWarning, IPromptService::ButtonsOkCancel, 0,
            res::SelectLangText(res::InterfaceLanguage(), "提示", "Prompt", "提示")) != IPromptService::kOk)
      return notStarted();
  }
  double maxAngle = 0;
  // The order of the tests matters: AngleCheck fills maxAngle before it is compared. The angle
  // counts in both directions, so with a limit of 5 both 6 and -6 are refused while exactly 5
  // passes.
  if (m_locator.MarkCount() > 0 && located && m_locator.AngleCheck(&maxAngle) &&
      std::fabs(m_locator.LocatedAngle()) > maxAngle) {
    Show(pt::kAngleTooLarge);
    LogId(CLogger::INFO, pt::kAngleTooLarge);
    return notStarted();
  }
  m_host.SetFrameIdle(false);
  int count = 0;
  bool outOfRange = false;
  // The document's entities are read under the draw lock. BuildProcessBlocks must not take the
  // lock itself, and the boxes below are shown only after its release.
  if (m_s.drawLock) m_s.drawLock->Wait();
  BuildProcessBlocks(&count, &outOfRange);
  if (m_s.drawLock) m_s.drawLock->Release();
  if (count == 0) {
    Show(pt::kSelectDrills, IPromptService::IconWarning, 0, pt::Text(pt::kPromptCaption));
    return notStarted();
  }
  if (outOfRange) {
    Show(pt::kDrillsOutOfRange, IPromptService::IconWarning, 0, pt::Text(pt::kPromptCaption));
    return notStarted();
  }
  LogId(CLogger::INFO, pt::kCutting);
  // The job's lists fire the laser with their own laser lines; the card's continuous
  // output stays off, or it would burn over the jumps too.
  if (StartJobThread()) return;
  notStarted();
}

bool CProcessControl::BuildProcessBlocks(int* count, bool* outOfRange) {
  CParaStore& p = *m_s.params;
  const TDeviceParaInfo& d = p.DevicePara.Info;
  const bool fly = p.FlyCutPara.Info.UseOnTheFly != 0;
  *count = 0;
  *outOfRange = false;
  // This fly-cut type does not use the block list: the list is left untouched, and the count of 1
  // only gets the start past the caller's test for an empty selection.
  if (fly && d.FlyCutType == 1) {
    *count = 1;
    return true;
  }
  DVCutter& cutter = *m_s.cutter;
  cutter.ClearBlocks();
  // A roll section located per module cuts module after module, in the job's order.
  cutter.SetLocateModules(m_host.JobLocateModules());
  const int type = MachineType();
  const bool sections = (type == 2 || type == 3) && Automation() && p.CoilAutoProc.Info.ManySectionCut;
  const int section = sections ? m_modes.SectionIndex(IProductionModes::Reel) : 0;
  for (const shared_ptr_s<DVBlock>& source : m_host.JobBlocks()) {
    if (!source) continue;
    // The executor gets a new block with the source's geometry and only the contours to be cut, so
    // filtering does not alter the document's own blocks.
    shared_ptr_s<DVBlock> block(new DVBlock);
    block->m_fCenterX = source->m_fCenterX;
    block->m_fCenterY = source->m_fCenterY;
    block->m_fWidth = source->m_fWidth;
    block->m_fHeight = source->m_fHeight;
    block->m_nRow = source->m_nRow;
    block->m_nColumn = source->m_nColumn;
    for (const Handle(GxEntity)& entity : source->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
      // A contour needs at least two vertices to have a segment to cut.
      if (drill.IsNull() || drill->m_seqVertex.Length() < 2 || m_host.IsEntityErased(*drill)) continue;
      if (!drill->m_bMarked || drill->m_nLayerId == 7) continue;
      // Counted before the hidden and section filters: three marked contours of which one is
      // hidden give a count of 3 and two appended. The count therefore answers whether something
      // was selected, not how much will be cut.
      ++*count;
      if (m_host.IsEntityHidden(*drill)) continue;
      if (sections && fly && drill->m_nLayerId != LayerCodeOfIndex(section)) continue;
      // Each section's contours carry that section's locate module (section + 2).
      if (sections && p.CoilAutoProc.Info.LengCutType == 1 && drill->m_nLocateModule != section + 2) continue;
      block->m_seqDrill.Append(drill);
      // Once one contour is out of range the answer stays true and the remaining ones are not
      // tested.
      if (!*outOfRange) *outOfRange = IsBlockOutOfRange(*drill);
    }
    // Blocks left empty by the filters are dropped, except in fly cutting with SupportFlyCut,
    // where they stay in the sequence.
    if (block->m_seqDrill.Length() > 0 || (fly && d.SupportFlyCut)) cutter.AppendBlock(block);
  }
  return *count > 0;
}

bool CProcessControl::IsBlockOutOfRange(const DVDrill& drill) {
  const DVBlock* block = drill.m_pOwnerBlock;
  if (!block) return false;
  const TBoundRect box = block->GetBoundRect();
  // Only the centre counts. With a range up to X 100, a block from 70 to 120 has its centre at 95
  // and passes, while one from 90 to 130 has it at 110 and does not. A centre exactly on the
  // border is inside.
  const double cx = (box.fMinX + box.fMaxX) / 2, cy = (box.fMinY + box.fMaxY) / 2;
  TBoundRect range{};
  // Without an owning block or a known work range there is nothing to compare, and the contour
  // counts as in range.
  if (!m_host.WorkRange(m_s.cutter->CurrentPlatform(), range)) return false;
  return cy < range.fMinY || cy > range.fMaxY || cx < range.fMinX || cx > range.fMaxX;
}

bool CProcessControl::StartJobThread() {
  DVCutter& cutter = *m_s.cutter;
  if (cutter.JobRunner().IsRunning()) return false;
  if (!cutter.JobRunner().Start()) {
    Show(pt::kStartThreadFailed, IPromptService::IconWarning, 0, pt::Text(pt::kErrorCaption));
    return false;
  }
  // Set only after a successful start, while the worker is still inside its SendToWindow call; Cut
  // reads it later to know that there is a thread to wait for.
  m_bJobStarted = 1;
  return true;
}

bool CProcessControl::StartMarkingRun() {
  DVCutter& cutter = *m_s.cutter;
  if (!m_s.applyLayerParameters) {
    Show(pt::kCutParaNotSet, IPromptService::IconWarning, 0, pt::Text(pt::kWarningCaption));
    return false;
  }
  // The job thread and a marking run would drive the same scanner list.
  if (cutter.JobRunner().IsRunning()) {
    Show(pt::kStartThreadFailed, IPromptService::IconWarning, 0, pt::Text(pt::kErrorCaption));
    return false;
  }
  // Applied only after the check for a running job, so a job under way does not have its
  // parameters changed.
  m_s.applyLayerParameters();
  // The code's lists fire the laser with their own laser lines, as a job's do: the
  // card's continuous output is not switched on.
  if (!cutter.Scanner()) {
    Log(CLogger::ERROR, "No scanner card for the marking run");
    Show(pt::kStartThreadFailed, IPromptService::IconWarning, 0, pt::Text(pt::kErrorCaption));
    return false;
  }
  return true;
}

void CProcessControl::EndMarkingRun() {
  if (XIScanner* scanner = m_s.cutter->Scanner()) {
    scanner->Stop();
    scanner->LaserOff();
  }
}

bool CProcessControl::CheckLaserCurrent() {
  XILaser* laser = m_s.cutter->Laser();
  const double set = m_s.params->DevicePara.Info.LaserIS;
  // Without a laser the reading is -1, which fails the check for a set current of 0 or more.
  auto read = [&] { return laser ? laser->GetCurrent() : -1.0; };
  double value = read();
  Log(CLogger::INFO, FormatC(pt::Text(pt::kQueryCurrent).c_str(), value, set));
  // One reading beyond the tolerance is not final: a second one decides. With 30.0 set, 30.5
  // passes at once and 30.6 is read again. Only the first value is logged.
  if (std::fabs(value - set) > 0.5) value = read();
  return std::fabs(value - set) <= 0.5;
}

void CProcessControl::SaveProcessCount() {
  CControlPara& control = m_s.params->ControlPara;
  // The counter is copied into the parameters and saved at each call, so it survives a restart.
  control.Info.ProcessCount = static_cast<int>(m_nProcessCount.load());
  control.Save();
  m_host.ShowProcessCount(m_nProcessCount);
}

int64_t CProcessControl::OnJobDone(int l) {
  CParaStore& p = *m_s.params;
  const TGlobalParaInfo& g = p.GlobalPara.Info;
  DVCutter& cutter = *m_s.cutter;
  // Taken before the boxes and the unload move below, so the time they last does not enter the job
  // time.
  const int64_t elapsed = LocalSeconds() - cutter.Progress().startTime;
  // Counted before the result is looked at, so aborted and refused jobs count too. In work mode 2
  // under automation one job adds 2.
  m_nProcessCount += (p.CoilAutoProc.Info.WorkMode == 2 && Automation()) ? 2 : 1;
  SaveProcessCount();
  if (!m_bArrayMode) m_host.SetFrameIdle(true);
  std::string status;
  if (l == 0) {
    Show(pt::kDataOutOfRange, IPromptService::IconWarning);
    status = pt::Text(pt::kDataOutOfRange);
    Log(CLogger::ERROR, status);
    m_bCutOk = 0;
    m_bCutRunning = 0;
    cutter.ApplyAxisSpeeds(3);
  } else if (l == 1) {
    cutter.JobRunner().stopFlag = 1;
    cutter.JobRunner().abortFlag = 1;
    if (XIScanner* scanner = cutter.Scanner()) {
      scanner->Stop();
      scanner->LaserOff();
    }
    if (!m_bArrayMode && !Automation() && g.AutoPullout) {
      LogId(CLogger::INFO, pt::kUnload);
      cutter.MoveToUnloadPosition(g.CutFinishTurnOffVacuum);
    }
    status = pt::Text(pt::kCutDone);
    Log(CLogger::INFO, status);
  } else {
    // After a stop by the user the status text stays empty, and SetStatusText below clears the
    // pane.
    if (!m_bStoppedByUser) {
      status = pt::Text(pt::kCutAborted);
      Log(CLogger::INFO, status);
    }
    m_bCutOk = 0;
    m_bCutRunning = 0;
    cutter.ApplyAxisSpeeds(3);
  }
  SetStatusText(status, 0);
  SendToWindow(MessageWindow::MainFrame, WM_SET_PROGRESS, static_cast<uint64_t>(-1), 0);

  TJobProgress& progress = cutter.Progress();
  // Switches outputs 2 and 1 on for a second and off again. The sleep blocks the panel's thread
  // for that time.
  auto pulse = [&] {
    CBaseDeviceFactory* factory = cutter.Factory();
    XIMCC* mcc = cutter.Mcc();
    if (!factory || !mcc) return;
    mcc->Send(factory->GetOutputCmd(2, 1).c_str());
    mcc->Send(factory->GetOutputCmd(1, 1).c_str());
    platform::SleepMs(1000);
    mcc->Send(factory->GetOutputCmd(2, 0).c_str());
    mcc->Send(factory->GetOutputCmd(1, 0).c_str());
  };
  // A data error or an arc fallback outranks the job's result: even a job that ended with 1 then
  // counts as not cut.
  if (progress.dataError) {
    pulse();
    LogId(CLogger::ERROR, pt::kDataError);
    Show(pt::kDataError, IPromptService::IconError, 0, pt::Text(pt::kErrorCaption));
    m_bCutOk = 0;
    m_bCutRunning = 0;
  } else if (progress.arcFallback) {
    const int text = progress.arcFallback == 2 ? pt::kBigArc : pt::kMicroArc;
    LogId(CLogger::ERROR, text);
    Show(text, IPromptService::IconWarning, 0, pt::Text(pt::kWarningCaption));
    // A big arc (fallback 2) pulses twice and any other fallback once, so the two can be told
    // apart at the machine.
    if (text == pt::kBigArc) pulse();
    pulse();
    m_bCutOk = 0;
    m_bCutRunning = 0;
  } else {
    // The result is stored before m_bCutRunning is cleared, because the worker leaves its loop on
    // that flag and then reads m_bCutOk. For other results the 0 stored above is kept.
    m_bCutOk = l == 1 ? 1 : m_bCutOk.load();
    m_bCutRunning = 0;
    if (l == 1 && g.BeepOnCutFinished && !m_bArrayMode) PostToWindow(MessageWindow::ProcessPanel, WM_FINISH_BEEP);
  }
  if (l == 1 && g.ShowMsgOnCutFinished) {
    // The factory timing option shows the scaled seconds, cut to a whole number.
    m_host.ShowFinishTip(CCuttingDoneTips::FileNameOf(m_host.DocumentName()),
                         CCuttingDoneTips::TimeText(elapsed, g.FactoryTimingMode != 0, g.TimeScaleFactor.Get()));
  }
  return 0;
}

int64_t CProcessControl::OnCycleEnd(int r) {
  {
    std::lock_guard<std::mutex> lock(m_buttonMutex);
    m_buttons.repeating = false;
  }
  if (!m_bArrayMode) m_host.SetFrameIdle(true);
  if (r != 0) {
    m_bCutOk = 0;
    m_bCutRunning = 0;
    m_s.cutter->ApplyAxisSpeeds(3);
    m_s.cutter->SetOutputBit(4, false);
    m_s.cutter->SetOutputBit(3, true);
  }
  // Failed and stopped cycles are counted as well.
  ++m_nCycles;
  // Set after the cut flags, so a reader that sees the cycle ended also finds the final m_bCutOk.
  m_bCycleEnded = 1;
  if (!Automation()) {
    m_timing.runEnd = LocalSeconds();
    m_timing.active = false;
  }
  NotifyPanel();
  return 0;
}

int64_t CProcessControl::OnFinishBeep() {
  if (!m_s.params->GlobalPara.Info.BeepOnCutFinished) return 0;
  Send("M47=1");
  // Waits a second while messages are still handled, so other handlers of this class may run
  // before the output is switched off.
  m_s.cutter->WaitWithMessages(1000);
  Send("M47=0");
  return 0;
}

double CProcessControl::LastMeasuredPower() const { return m_powerCheck->LastPower(); }
