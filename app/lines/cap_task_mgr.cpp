/*
 * Cuts sheets from a reel: Run takes the queue row by row and cuts sheet after sheet on one
 * thread, while up to two more threads serve the knives behind it. Start resets the shared state
 * and launches Run, which checks the machine, fills each head's list of lengths, starts the knife
 * threads and ends in EndOfRun on every way out. The threads meet in atomic flags and at a pause
 * gate, which Stop opens last so that waiting threads see their stop flags. The queue belongs to
 * the window; calls go through WithWindow, so that ReleaseWindow can wait for them.
 */
#include "app/lines/cap_task_mgr.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/executor/executor_utils.h"
#include "app/executor/fly_scan_2d.h"
#include "app/motion/device_factory.h"
#include "app/factory/core/cap_log_writer.h"
#include "app/lines/reel_controller_vars.h"
#include "app/lines/reel_sections.h"
#include "app/lines/reel_texts.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/mixed_fly_scan.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "app/vision/mark_locator.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

// Polls a flag another thread sets; false when the runner is asked to stop first.
bool WaitForReelFlag(const std::atomic<int>& flag, int pollMs, CThreadRunner* runner) {
  // The flag is looked at before the stop request, so a flag that is already up counts as success
  // even when a stop is pending.
  while (!flag) {
    if (runner->IsStopRequested()) return false;
    platform::SleepMs(pollMs);
  }
  return true;
}

using platform::FormatC;
using reel_text::Text;
namespace lv = line_vars;
namespace rb = reel_bits;

// The text is passed as the argument of a "%s", so that a '%' in it is not read as a format.
void ReelLog(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

// Without a prompt service a yes/no question is answered No and any other box returns 0. The
// tail-mode question in Start then counts as declined.
int ReelBox(IPromptService* prompts, const std::string& text, IPromptService::EIcon icon, int timeoutMs,
            IPromptService::EButtons buttons = IPromptService::ButtonsOk) {
  if (!prompts) return buttons == IPromptService::ButtonsYesNo ? IPromptService::kNo : 0;
  IPromptService::TPrompt p;
  p.text = text;
  p.icon = icon;
  p.timeoutMs = timeoutMs;
  p.buttons = buttons;
  return prompts->Ask(p);
}

// The text's '%' doubled, so a path goes through a format unchanged.
std::string DoublePercent(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

CCapTaskMgr::CCapTaskMgr(const TReelServices& services)
    : m_s(services),
      m_namedGate(platform::NamedEvent("ProgramPauseEvent", true, true)),
      m_recogEvent(platform::NamedEvent("MarkRecgProcessEvent", true, true)) {
  // m_runner carries the sheet loop in Run. The other two belong to the heads and are started by
  // StartCutters, not here.
  m_runner.SetCallback(this);
  m_runner1.SetCallback(&m_thread1);
  m_runner2.SetCallback(&m_thread2);
}

CCapTaskMgr::~CCapTaskMgr() {
  // Wake every wait so the threads see their stop flags.
  m_runner2.stopFlag = 1;
  m_runner1.stopFlag = 1;
  m_runner.stopFlag = 1;
  (m_s.pauseGate ? *m_s.pauseGate : *m_namedGate).Set();
  if (m_runner2.IsRunning()) m_runner2.Terminate();
  if (m_runner1.IsRunning()) m_runner1.Terminate();
  if (m_runner.IsRunning()) m_runner.Terminate();
}

void CCapTaskMgr::SetWindow(IReelWindow* window) {
  std::lock_guard<std::mutex> lock(m_windowLock);
  m_window = window;
}

// Good for asking whether a window is set. The pointer is no longer guarded once the lock is
// dropped, so calls into the window belong in WithWindow.
IReelWindow* CCapTaskMgr::Window() const {
  std::lock_guard<std::mutex> lock(m_windowLock);
  return m_window;
}

// Detaches the window and returns when no call into it is in progress any more. A window that is
// not the current one is left alone. New calls are refused as soon as the pointer is cleared, so
// the count can only fall. Never call this from inside a WithWindow callback: that call's own
// count would keep the loop waiting for ever.
void CCapTaskMgr::ReleaseWindow(IReelWindow* window, const std::function<void()>& serve) {
  std::unique_lock<std::mutex> lock(m_windowLock);
  if (!window || m_window != window) return;
  m_window = nullptr;
  while (m_windowCalls > 0) {
    // The lock is given up while waiting, because a call that ends needs it to lower the count.
    // serve lets the caller handle events that such a call may be waiting for.
    lock.unlock();
    if (serve) serve();
    else platform::SleepMs(1);
    lock.lock();
  }
}

// Stops a run, detaches the window, then waits up to waitMs for the run's thread while serveRun
// keeps the caller's events moving. On a timeout it logs and returns with the thread still
// running, so the caller cannot take the return as proof that the run has ended.
void CCapTaskMgr::CloseWindow(IReelWindow* window, const std::function<void()>& serveWindow,
                              const std::function<void()>& serveRun, uint32_t waitMs) {
  const bool running = IsRunning();
  if (running) Stop();
  ReleaseWindow(window, serveWindow);
  if (!running) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!m_runner.WaitFinished(10)) {
    if (std::chrono::steady_clock::now() >= until) {
      ReelLog(CLogger::ERROR, "卷料自动加工：关闭时等待加工结束超时，加工线程仍在运行");
      return;
    }
    if (serveRun) serveRun();
  }
}

// Calls f on the window, or returns false without calling it when none is set. The lock covers
// just the pointer and the count, not f itself: f may come back into WithWindow, and one thread
// cannot take a std::mutex twice. The raised count is what keeps ReleaseWindow waiting meanwhile.
bool CCapTaskMgr::WithWindow(const std::function<void(IReelWindow&)>& f) {
  IReelWindow* window = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_windowLock);
    if (!m_window) return false;
    window = m_window;
    ++m_windowCalls;
  }
  // The count drops however f ends.
  struct TCallEnd {
    CCapTaskMgr& m;
    ~TCallEnd() {
      std::lock_guard<std::mutex> lock(m.m_windowLock);
      --m.m_windowCalls;
    }
  } end{*this};
  f(*window);
  return true;
}

// Returns a copy, so the rows can be read without holding the window. With no window the list is
// empty, which a caller cannot tell from an empty queue.
std::vector<TReelQueueRow> CCapTaskMgr::QueueRows() {
  std::vector<TReelQueueRow> rows;
  WithWindow([&rows](IReelWindow& w) { rows = w.Rows(); });
  return rows;
}

std::string CCapTaskMgr::LaserFault() const {
  std::lock_guard<std::mutex> lock(m_faultLock);
  return m_laserFault;
}

// Blocks while the line is paused. The wait is cut into slices of 100 ms so that a stop is noticed
// even with the gate closed. It returns false whenever a stop is requested, also if the gate was
// open; with a null runner only the gate counts.
bool CCapTaskMgr::PassGate(CThreadRunner* runner) {
  platform::Event& gate = m_s.pauseGate ? *m_s.pauseGate : *m_namedGate;
  while (!gate.Wait(100))
    if (runner && runner->IsStopRequested()) break;
  return !(runner && runner->IsStopRequested());
}

// Without a controller the command is dropped silently.
void CCapTaskMgr::Send(const std::string& command) {
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->Send(command.c_str());
}

// Gives 0 when there is no controller, the same as a real reply of 0. The material test in Run
// would then read it as no material.
double CCapTaskMgr::QueryNumber(const std::string& command) {
  XIMCC* mcc = m_s.cutter->Mcc();
  if (!mcc) return 0;
  char reply[128] = {};
  mcc->Query(reply, sizeof reply, command.c_str());
  reply[sizeof reply - 1] = 0;
  return platform::ParseRealPrefix(reply);
}

// Raises alarm and lamp, shows the text, and clears both once the box has closed. The calling
// thread stands still for that long. alsoSend goes out before the box and is not taken back here.
void CCapTaskMgr::Alarm(const std::string& text, int timeoutMs, const std::string& alsoSend) {
  Send(lv::Assign(lv::kAlarm, 1));
  Send(lv::Assign(lv::kAlarmLamp, 1));
  if (!alsoSend.empty()) Send(alsoSend);
  ReelLog(CLogger::WARNING, text);
  ReelBox(m_s.prompts, text, IPromptService::IconInformation, timeoutMs);
  Send(lv::Assign(lv::kAlarm, 0));
  Send(lv::Assign(lv::kAlarmLamp, 0));
}

void CCapTaskMgr::Show(const std::string& text) {
  ReelLog(CLogger::WARNING, text);
  ReelBox(m_s.prompts, text, IPromptService::IconInformation, 0);
}

// Lights the lamp without the alarm, for a message that is no fault.
void CCapTaskMgr::Prompt(const std::string& text, int timeoutMs) {
  Send(lv::Assign(lv::kAlarmLamp, 1));
  ReelLog(CLogger::INFO, text);
  ReelBox(m_s.prompts, text, IPromptService::IconInformation, timeoutMs);
  Send(lv::Assign(lv::kAlarmLamp, 0));
}

int CCapTaskMgr::SectionCount() const {
  // A negative count (a marker set without markers) means no sections.
  const int n = m_s.params->CoilAutoProc.Info.ManySectionCut;
  return n > 0 ? n : 0;
}

bool CCapTaskMgr::MarksExist() { return m_s.markCount && m_s.markCount() > 0; }

// Turns the marks' offset into a signed length along the feed: y when LengthAways is set,
// otherwise x, negated unless RightInLeftOut is set. An offset of (3, 5) with both settings off
// gives -3. Without an offset the result is 0.
double CCapTaskMgr::MarkOffsetPull() {
  double x = 0, y = 0;
  if (!m_s.markOffsets || !m_s.markOffsets(x, y)) return 0;
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  const double along = c.LengthAways ? y : x;
  return c.RightInLeftOut ? along : -along;
}

// Refuses a start that cannot work, then resets the state of the run and launches Run. The checks
// come first, so a refusal leaves the lists of the last run untouched. Does nothing while a run is
// active.
void CCapTaskMgr::Start() {
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  if (m_runner.IsRunning()) return;
  m_tailMode = c.KnifeLastMatrialMode != 0;
  if (m_tailMode) {
    if (ReelBox(m_s.prompts, Text(reel_text::kTailModeAsk), IPromptService::IconWarning, 0,
                IPromptService::ButtonsYesNo) != IPromptService::kYes)
      return;
    ReelLog(CLogger::INFO, "Knife last matrial mode");
    // Tail mode uses up the pieces left on the line, so the next normal run must not count on
    // them.
    m_tailValid = 0;
  }
  if (!Window()) {
    const std::string text = "没有打开过卷料参数界面不能加工";
    ReelBox(m_s.prompts,
            res::SelectLangText(res::InterfaceLanguage(), "没有打开过卷料参数界面不能加工",
                                "The reel parameter window was never opened: the job cannot be cut",
                                "沒有開啟過捲料參數介面不能加工"),
            IPromptService::IconInformation, 3000);
    ReelLog(CLogger::INFO, text);
    return;
  }
  if (c.MixProcess) {
    if (m_s.params->DevicePara.Info.FlyCutType == 1) {
      ReelBox(m_s.prompts,
              res::SelectLangText(res::InterfaceLanguage(), "使用了混合加工，主加工不能是二维飞行",
                                  "Mixed processing is on: the main processing cannot be the 2D fly",
                                  "使用了混合加工，主加工不能是二維飛行"),
              IPromptService::IconInformation, 5000);
      return;
    }
    if (m_s.params->FlyCutPara.Info.LayerOrderCut) {
      ReelBox(m_s.prompts,
              res::SelectLangText(res::InterfaceLanguage(), "使用了混合加工，二维飞行不能使用按层顺序加工功能",
                                  "Mixed processing is on: the 2D fly cannot cut layer by layer",
                                  "使用了混合加工，二維飛行不能使用按層順序加工功能"),
              IPromptService::IconInformation, 5000);
      return;
    }
  }
  m_aborted = 0;
  m_queueChanged = 0;
  // The lists are emptied before the thread starts, because BuildKnifeLists only appends. The
  // heads' tail lists are kept: Run may continue from them.
  m_sheetLengths.clear();
  for (THeadLists& h : m_head) {
    h.distances.clear();
    h.spare.clear();
  }
  // State 2 means between two files, so the first pass of Run takes a row from the queue; state 0
  // means sheets are being cut.
  m_state = 2;
  if (m_s.panelButtons) m_s.panelButtons(true, true, false, true);
  // The run works with its own copy of the mode, which StartCutters may still change to 0.
  m_workMode = c.WorkMode;
  // This laser takes its power before the run; the others with each sheet's set-up.
  if (LaserTypeNumber(*m_s.cutter) == 38)
    if (XILaser* laser = m_s.cutter->Laser()) laser->SetPower(Layer1Power());
  Send(lv::Assign(lv::kSingleHead, m_workMode != 0 ? 0 : 1));
  platform::SleepMs(100);
  TJobProgress& progress = m_s.cutter->Progress();
  progress.startTime = LocalSeconds();
  progress.running = 1;
  // A failed start gets one more try, after the stop flag has been raised and half a second has
  // passed.
  if (!m_runner.Start()) {
    m_runner.stopFlag = 1;
    platform::SleepMs(500);
    if (!m_runner.Start()) {
      ReelBox(m_s.prompts, Text(reel_text::kThreadStartFailed), IPromptService::IconWarning, 0);
      if (m_s.panelButtons) m_s.panelButtons(true, false, false, false);
      return;
    }
  }
  if (m_s.panelButtons) m_s.panelButtons(false, true, false, true);
}

// Only closes the gate. The line halts where a thread next waits on it; Run itself does so at the
// end of each pass.
void CCapTaskMgr::Pause() {
  m_recogEvent->Reset();
  (m_s.pauseGate ? *m_s.pauseGate : *m_namedGate).Reset();
  if (m_s.panelButtons) m_s.panelButtons(false, false, true, true);
}

void CCapTaskMgr::PauseFromLine() {
  // A stopped run is not paused again: its gate stays open for the threads to end.
  if (m_aborted) return;
  // The host's pause takes the place of the plain one when it is supplied.
  if (m_s.pauseLine)
    m_s.pauseLine();
  else
    Pause();
}

void CCapTaskMgr::Resume() {
  m_recogEvent->Set();
  (m_s.pauseGate ? *m_s.pauseGate : *m_namedGate).Set();
  if (m_s.panelButtons) m_s.panelButtons(false, true, false, true);
}

// Asks every thread to end and returns without waiting for them. m_aborted is set first, because
// PauseFromLine looks at it and must not close the gate again. EndOfRun later reads the same flag
// to keep the tails and leave out the finished message.
void CCapTaskMgr::Stop() {
  m_aborted = 1;
  platform::Event& gate = m_s.pauseGate ? *m_s.pauseGate : *m_namedGate;
  m_recogEvent->Reset();
  gate.Reset();
  if (m_s.pauseButtons) m_s.pauseButtons(false, false);
  if (m_runner.IsRunning()) m_runner.stopFlag = 1;
  if (m_s.stopPanelWork) m_s.stopPanelWork();
  m_runner1.stopFlag = 1;
  m_runner2.stopFlag = 1;
  // Last, so that every waiting thread wakes and sees its flag.
  m_recogEvent->Set();
  gate.Set();
}

bool CCapTaskMgr::StartCutters(bool tailMode) {
  (void)tailMode;
  const int axisMode = m_s.params->DevicePara.Info.AxisCtrlMode;
  // Starts the runner of one head, with a second try after 500 ms, and tells the operator if that
  // fails too.
  auto startOne = [this](int head) {
    CThreadRunner& r = Runner(head);
    if (r.Start()) return true;
    r.stopFlag = 1;
    platform::SleepMs(500);
    if (r.Start()) return true;
    const std::string text = FormatC(Text(reel_text::kCutterStartFailed).c_str(), head);
    ReelLog(CLogger::WARNING, text);
    ReelBox(m_s.prompts, text, IPromptService::IconInformation, 0);
    return false;
  };
  // Axis mode 3 works with head 1 whatever the setting says. Setting the mode to 0 here also stops
  // the later code from halving and doubling piece counts.
  if (m_workMode == 0 || axisMode == 3) {
    m_workMode = 0;
    return startOne(1);
  }
  if (m_workMode == 1) return startOne(2);
  if (!startOne(1)) return false;
  if (!startOne(2)) {
    // A run for two heads is of no use with one, so the head already started is told to stop.
    m_runner1.stopFlag = 1;
    return false;
  }
  return true;
}

// Returns false when the job must not begin. Modes 1 and 2 need the beam split in place, mode 0
// needs it joined, and each state has its own input bit.
bool CCapTaskMgr::RunStartChecks() {
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  if (c.UseSplitCompositionLaserCheck) {
    const bool split = m_workMode == 1 || m_workMode == 2;
    if (!m_s.cutter->ReadIOBit(split ? rb::kInBeamSplit : rb::kInBeamCombine, true)) {
      ReelBox(
          m_s.prompts,
          split
              ? res::SelectLangText(res::InterfaceLanguage(), "分光不到位，不能加工！",
                                    "The beam split is not in place: the job cannot be cut!", "分光不到位，不能加工！")
              : res::SelectLangText(res::InterfaceLanguage(), "合光不到位，不能加工！",
                                    "The beam join is not in place: the job cannot be cut!", "合光不到位，不能加工！"),
          IPromptService::IconInformation, 0);
      return false;
    }
  }
  if (m_s.params->FlyCutPara.m_bEnhancedFly) ReelLog(CLogger::INFO, "使用增强版本飞行功能");
  if (m_s.params->GlobalPara.Info.UseDetector && c.CapPowerCheck) {
    // CompensatePower is tried only after CheckPower has failed; the start is refused when both
    // fail.
    if (!CheckPower() && !CompensatePower()) {
      Alarm(Text(reel_text::kPowerOutOfRange));
      return false;
    }
  }
  return true;
}

// Body of the run's thread. The do block is the set-up: a break leaves started false, the sheet
// loop is skipped and EndOfRun still unlocks the window and switches the outputs off. The loop
// then alternates between taking a file in state 2 and cutting one sheet in any other state.
int CCapTaskMgr::Run(CThreadRunner* runner) {
  CParaStore& p = *m_s.params;
  const TCoilAutoProcInfo& c = p.CoilAutoProc.Info;
  res::SetThreadInterfaceLanguage(p.Settings.Info.Language);
  if (MarksExist()) {
    Send(lv::Assign(lv::kModeThreeSuction, 1));
    Send(lv::Assign(lv::kMarksLight, 1));
    // The camera's ring lights run on the controller's PWM outputs (newer firmware only).
    const TDeviceParaInfo& d = p.DevicePara.Info;
    // Scales the light value from 0..255 to percent in whole numbers: 255 gives 100 and 128 gives
    // 50.
    if (m_s.cutter->IsMccFirmwareAfter20200925())
      Send(FormatC("EPWM %d,%d", 50000, static_cast<int>(d.PowerLightValue) * 100 / 255));
    if (m_s.cutter->IsMccFirmwareAfter20200925())
      Send(FormatC("EPWM2 %d,%d", 50000, static_cast<int>(d.PowerLightValue2) * 100 / 255));
  }
  m_s.cutter->SetOutputBit(rb::kOutPressRoll1, true);
  m_s.cutter->SetOutputBit(rb::kOutPressRoll2, true);
  m_s.cutter->SetPlatformOrigin(c.FirstZeroX, c.FirstZeroY);
  m_s.cutter->ApplyAxisSpeeds(2);
  // Starts as idle, since the wait after each sheet would otherwise hang until a queue edit had
  // come and gone.
  m_queueIdle = 1;
  {
    // Sections 2 to 5 take the length of section 1 for this run.
    TCoilAutoProcInfo& w = p.CoilAutoProc.Info;
    w.SectionLen2 = w.SectionLen1.Get();
    w.SectionLen3 = w.SectionLen1.Get();
    w.SectionLen4 = w.SectionLen1.Get();
    w.SectionLen5 = w.SectionLen1.Get();
  }
  long long totalMiB = 0, availableMiB = 0;
  if (MemoryStatus(&totalMiB, &availableMiB))
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "总的物理内存：%lldM", totalMiB);
  bool started = false;
  do {
    if (!Window()) break;
    if (m_workMode == 2) WithWindow([](IReelWindow& w) { w.PlatformChanged(); });
    if (!RunStartChecks()) break;
    WithWindow([](IReelWindow& w) { w.LockForRun(false); });
    m_remaining = 0;
    m_remainingAtLoad = 0;
    m_piecesLogged = 0;
    m_currentRow = -1;
    for (THeadLists& h : m_head) h.sheetIndex = h.knifeIndex = h.cutCount = h.countBase = 0;
    m_knife1Idle = 1;
    m_knife2Idle = 1;
    m_checkIndex = 0;
    m_sheetsSinceVisionCheck = 0;
    m_knifeDonePending = 0;
    m_promptCounter = 0;
    m_firstFile = true;
    WithWindow([](IReelWindow& w) { w.ClearSheetPause(); });
    // Tail mode needs only the knife threads. The break leaves started false, so no sheet is cut
    // and EndOfRun waits for the knives.
    if (m_tailMode) {
      ReelLog(CLogger::WARNING, "Knife last matrial mode");
      StartCutters(true);
      break;
    }
    if (c.ManySectionCut != 0) m_tailValid = 0;
    const double distance[2] = {c.Distance, c.Distance2};
    // After an aborted run the pieces still lying between laser and knife are taken over as the
    // first entries of the lists. With a knife distance of 1000, tails of 400, 400 and 200 fit;
    // 400 and 400 fall short, and a fourth piece would be too much. The tolerance is 0.1.
    bool fromTails = m_tailValid != 0;
    if (fromTails) {
      // Only the heads this run uses carry pieces in transit; an idle head's empty tail
      // says nothing about the other's.
      const int axisMode = p.DevicePara.Info.AxisCtrlMode;
      const bool uses[2] = {m_workMode != 1 || axisMode == 3, m_workMode != 0 && axisMode != 3};
      for (int h = 0; h < 2 && fromTails; ++h) {
        if (!uses[h]) {
          // A head that is not used gets the plain distance, so that its list has the usual first
          // entry.
          m_head[h].distances = {distance[h]};
          m_head[h].spare = {distance[h]};
          continue;
        }
        double sum = 0;
        for (double len : m_head[h].tail) {
          sum += len;
          m_head[h].distances.push_back(len);
          m_head[h].spare.push_back(len);
          if (sum > distance[h] + 0.1) break;
        }
        // The pieces in transit must fill the way to the knife, no more and no less.
        if (sum > distance[h] + 0.1 || sum < distance[h] - 0.1) {
          // One head that does not fit discards the tails of both, since the block below starts
          // both lists afresh.
          fromTails = false;
          ReelLog(CLogger::INFO, h == 0 ? "上次切割切割尾料总长度超过裁刀距，尾料数据清零，继续加工"
                                        : "上次切割切割尾料总长度超过裁刀距,尾料数据清零，继续加工");
        }
      }
    }
    if (!fromTails) {
      // A fresh start has one stretch before the first sheet: the whole distance to the knife.
      for (int h = 0; h < 2; ++h) {
        m_head[h].tail.clear();
        m_head[h].distances = {distance[h]};
        m_head[h].spare = {distance[h]};
      }
    }
    m_tailValid = 0;
    // BuildKnifeLists reads the queue from the current row on, so the row is set to 0 for it. It
    // goes back to -1 below, because the loop adds 1 before it takes a file.
    m_currentRow = 0;
    m_sectionIndex = 0;
    m_sectionMove = 0;
    if (!BuildKnifeLists()) {
      Alarm(Text(reel_text::kFileMissing));
      break;
    }
    // The section counters know a single job, so cutting in sections needs a queue of exactly one
    // row.
    if (c.ManySectionCut != 0 && QueueRows().size() != 1) {
      Alarm(Text(reel_text::kManyFilesInSections));
      break;
    }
    m_currentRow = -1;
    // A fresh list holds only the knife distance. If nothing was added, no row has pieces left to
    // cut.
    if (m_head[0].distances.size() <= 1 && m_head[1].distances.size() <= 1) {
      Alarm(Text(reel_text::kNoCount));
      break;
    }
    // The knife threads start only now, with the lists filled.
    if (!StartCutters(false)) break;
    WithWindow([](IReelWindow& w) { w.LaserSetup(1, 1, true); });
    m_sheetsSincePowerCheck = 0;
    started = true;
  } while (false);

  while (started && !runner->IsStopRequested()) {
    if (m_state == 2) {
      const platform::LocalDateTime now = platform::LocalNow();
      WriteShiftRow(now.hour * 60 + now.minute);
      // With sheets still to cut, the pass returns to cutting and does not take the next row.
      if (m_remaining > 0 || runner->IsStopRequested()) {
        m_state = 0;
      } else {
        // Logs the file just finished while its counts still stand; before the first file there is
        // nothing to log.
        if (!m_firstFile) WriteFileRow();
        m_firstFile = false;
        m_currentRow = m_currentRow + 1;
        m_remaining = 1;
        if (m_currentRow < static_cast<int>(QueueRows().size())) {
          const int row = m_currentRow;
          // Without the dialog (the program is closing) no file can be loaded.
          if (!WithWindow([row](IReelWindow& w) {
                w.SelectRow(row);
                w.JobCommand(0);
              }))
            break;
          if (!m_fileLoaded) {
            // A close during the load leaves no queue to read; the file is not missing.
            if (runner->IsStopRequested()) break;
            Alarm(Text(reel_text::kCurrentFileMissing));
            AbandonRow();
            break;
          }
          const TDeviceParaInfo& d = p.DevicePara.Info;
          if (d.SupportFlyCut && (d.FlyCutType == 1 || c.MixProcess) && !PrepareFly2D()) {
            ReelBox(m_s.prompts,
                    res::SelectLangText(res::InterfaceLanguage(), "二维飞行数据准备未完成，不能加工",
                                        "The 2D fly data is not ready: the job cannot be cut",
                                        "二維飛行資料準備未完成，不能加工"),
                    IPromptService::IconInformation, 0);
            AbandonRow();
            break;
          }
        } else {
          // Every row is done; the cutters finish by themselves.
          runner->stopFlag = 1;
        }
      }
    } else {
      // One sheet.
      if (c.PullOutMatrial) {
        // Looks for material every 100 ms. The 36th miss in a row, after about 3.5 seconds, raises
        // the alarm, pauses the line and waits at the gate; after a resume the count begins again.
        int failed = 0;
        for (;;) {
          bool present = QueryNumber(lv::Name(lv::kMaterialPresent)) != 0;
          if (c.DoublePlatHaveMatrialCheck) {
            const bool second = m_s.cutter->ReadIOBit(rb::kInMaterial2, true);
            // Mode 0 trusts the controller's variable, mode 1 the second input, and mode 2 needs
            // both.
            present = m_workMode == 0 ? present : m_workMode == 1 ? second : present && second;
          }
          if (present || runner->IsStopRequested()) break;
          if (++failed >= 36) {
            Send(lv::Assign(lv::kAlarm, 1));
            Send(lv::Assign(lv::kAlarmLamp, 1));
            ReelLog(CLogger::WARNING, Text(reel_text::kMaterialUsedUp));
            ReelBox(m_s.prompts,
                    res::SelectLangText(res::InterfaceLanguage(), "检测没有料，将暂停加工，请处理",
                                        "No material is detected: the job pauses, please see to it",
                                        "偵測沒有料，將暫停加工，請處理"),
                    IPromptService::IconInformation, 30000);
            ReelLog(CLogger::INFO, "检测到没有料，将暂停加工，请处理");
            Send(lv::Assign(lv::kAlarm, 0));
            Send(lv::Assign(lv::kAlarmLamp, 0));
            if (m_s.pauseLine) m_s.pauseLine();
            PassGate(runner);
            failed = 0;
          }
          platform::SleepMs(100);
        }
        if (runner->IsStopRequested()) break;
      }
      if (!m_laserReady) {
        ReelBox(m_s.prompts, LaserFault(), IPromptService::IconInformation, 0);
        Stop();
        break;
      }
      // Cutting with lists that do not match the drawing would put the knife in the wrong place,
      // so a mismatch stops the run before the laser works.
      if (!CheckKnifeConsistency()) {
        ReelLog(CLogger::WARNING, Text(reel_text::kDataInconsistent));
        ReelBox(m_s.prompts, Text(reel_text::kDataInconsistent), IPromptService::IconInformation, 0);
        Stop();
        break;
      }
      bool sheetPause = false;
      WithWindow([&sheetPause](IReelWindow& w) { sheetPause = w.SheetPause(); });
      if (sheetPause) {
        Send(lv::Assign(lv::kAlarmLamp, 1));
        ReelLog(CLogger::WARNING, Text(reel_text::kSheetPauseAsk));
        const int answer = ReelBox(m_s.prompts, Text(reel_text::kSheetPauseAsk), IPromptService::IconInformation,
                                   30000, IPromptService::ButtonsYesNo);
        Send(lv::Assign(lv::kAlarmLamp, 0));
        // Cleared whatever the answer was, so one request asks once.
        WithWindow([](IReelWindow& w) { w.ClearSheetPause(); });
        if (answer == IPromptService::kYes && m_s.pauseLine) m_s.pauseLine();
      }
      // Mode 2 raises the counter by 2 for a sheet and would step over an odd limit. With a limit
      // of 5 the counter runs 2, 4, 6, and the second comparison catches the 6.
      if (c.UseFinishCountPause &&
          (m_promptCounter == c.FinishCountPause || m_promptCounter == c.FinishCountPause + 1)) {
        m_promptCounter = 0;
        Send(lv::Assign(lv::kAlarmLamp, 1));
        if (c.PLCPullMatrial) m_s.cutter->SetOutputBit(rb::kOutSuction1, true);
        ReelLog(CLogger::INFO, Text(reel_text::kCountReached));
        ReelBox(m_s.prompts, Text(reel_text::kCountReached), IPromptService::IconInformation, 0);
        Send(lv::Assign(lv::kAlarmLamp, 0));
        if (c.PLCPullMatrial) m_s.cutter->SetOutputBit(rb::kOutSuction1, false);
      }
      if (c.FinishFilePause && m_promptCounter != 0) {
        const std::vector<TReelQueueRow> rows = QueueRows();
        const int row = m_currentRow;
        // A remaining count still equal to the one at loading means that nothing of this row has
        // been cut, so the file before it has just ended. The counter test above keeps the message
        // away before the first sheet.
        if (row >= 0 && row < static_cast<int>(rows.size()) &&
            platform::ParseIntPrefix(rows[row].remaining) == m_remainingAtLoad) {
          m_promptCounter = 0;
          Prompt(Text(reel_text::kFileDone));
        }
      }
      // A stop that came while the line waited on the operator ends the run before the
      // next pass: the program may be closing, its machine already shut down.
      if (runner->IsStopRequested()) break;
      const int sections = SectionCount();
      if (sections > 0) {
        const bool along = c.LengthAways != 0;
        const int zero = p.GlobalPara.Info.DataZeroPos;
        // The shift of the job for this section. Its sign is turned for the zero positions tested
        // below, and it is stored in m_sectionMove before the window is asked to act on the job.
        double move = reel_sections::SectionOffset(m_sectionIndex, c.LengCutType, c.SectionLen1, m_sectionTable);
        if (c.LengCutType == 0) {
          // Long sheets in sections load the whole job each time; a job that has eaten
          // the memory is loaded afresh before the next section.
          LogMemory();
          long long total = 0, available = 0;
          // Reloads when less than 20 percent of the memory is left: 1500 of 8000 MiB is 18.75
          // percent and triggers it.
          if (MemoryStatus(&total, &available) && total > 0 && available * 100.0 / total < 20) {
            ReelLog(CLogger::INFO, "重新加载文件");
            WithWindow([](IReelWindow& w) { w.JobCommand(1); });
            LogMemory();
          }
        }
        if ((along && zero == 1) || (!along && zero == 5)) move = -move;
        m_sectionMove = move;
        WithWindow([&c](IReelWindow& w) {
          w.JobCommand(3);
          if (c.LengCutType != 0) w.JobCommand(2);
        });
      }
      // Each sheet starts from the origin that LoadCurrentFile worked out for the file.
      m_s.cutter->SetPlatformOrigin(m_fileOriginX, m_fileOriginY);
      ProcessSheet();
      if (runner->IsStopRequested()) break;
      if (sections > 0) WithWindow([](IReelWindow& w) { w.JobCommand(4); });
      // Lowered before the request goes out. Clearing it afterwards could wipe out the answer, and
      // the wait further down would not end.
      m_laserSetupDone = 0;
      const auto& fly = p.FlyCutPara.Info;
      const int force = fly.UseOnTheFly && fly.UseFlyCutCount && fly.FlyCutCountToLayerPara ? 1 : 0;
      WithWindow([force](IReelWindow& w) { w.LaserSetup(force, 1, false); });
      // An edit of the queue in progress has to end before the counts are changed; a finished one
      // is then worked into the lists.
      if (!WaitForReelFlag(m_queueIdle, 20, runner)) break;
      ++m_sheetsSincePowerCheck;
      if (m_queueChanged) RebuildForEditedQueue();
      bool counted = false;
      // A negative count (a marker set without markers) has no sections: every sheet
      // counts, or the row would never finish.
      if (sections == 0 || m_sectionIndex == sections) {
        m_remaining = m_remaining - 1;
        ++m_checkIndex;
        counted = true;
      }
      if (m_workMode == 2) m_promptCounter += 2;
      else if (counted) m_promptCounter += 1;
      // m_remaining counts sheets. The queue shows pieces, which in mode 2 are twice as many.
      const std::string remaining = FormatC("%d", m_workMode == 2 ? m_remaining * 2 : m_remaining.load());
      const int row = m_currentRow;
      WithWindow([row, &remaining](IReelWindow& w) { w.SetRemaining(row, remaining); });
      // Marks the heads in use as busy with this sheet. An unused head is set idle, or the wait
      // below for both flags would never end.
      if (m_workMode == 2) {
        m_knife1Idle = 0;
        m_knife2Idle = 0;
      } else if (m_workMode == 0) {
        m_knife2Idle = 1;
        m_knife1Idle = 0;
      } else {
        m_knife1Idle = 1;
        m_knife2Idle = 0;
      }
      // Checks the power again after every PowerCheckFreq sheets. If compensation fails too, the
      // run ends as aborted and both head threads are told to stop.
      if (p.GlobalPara.Info.UseDetector && c.CapPowerCheck &&
          m_sheetsSincePowerCheck == p.DevicePara.Info.PowerCheckFreq) {
        if (CheckPower() || CompensatePower()) {
          m_sheetsSincePowerCheck = 0;
        } else {
          Alarm(Text(reel_text::kPowerOutOfRange));
          m_aborted = 1;
          m_runner1.stopFlag = 1;
          m_runner2.stopFlag = 1;
          break;
        }
      }
      if (!WaitForReelFlag(m_laserSetupDone, 100, runner)) break;
      while (!(m_knife1Idle && m_knife2Idle)) {
        if (runner->IsStopRequested()) break;
        platform::SleepMs(5);
      }
      if (runner->IsStopRequested()) break;
      ReelLog(CLogger::INFO, Text(reel_text::kSheetDone));
      if (m_remaining <= 0) m_state = 2;
      NextSection();
    }
    // A paused line waits here between passes. The result is not needed, because the loop
    // condition tests for a stop itself.
    PassGate(runner);
  }
  EndOfRun();
  return 1;
}

// With the three counts at 0, the row that EndOfRun logs for the abort shows 0 pieces.
void CCapTaskMgr::AbandonRow() {
  // Nothing of this row was made. The cutters only end by themselves at the end of the
  // queue: as aborted they record the pieces in transit for the next run and end.
  m_remaining = 0;
  m_remainingAtLoad = 0;
  m_piecesLogged = 0;
  m_aborted = 1;
}

// Works an edited queue into a run in progress: pieces between laser and knife are kept,
// everything behind them is built again from the window's rows. Called before the sheet just cut
// is counted, so that sheet still stands first in the new length list, and Run then moves
// m_checkIndex on to the next one.
void CCapTaskMgr::RebuildForEditedQueue() {
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  WriteFileRow();
  const double distance[2] = {c.Distance, c.Distance2};
  for (int h = 0; h < 2; ++h) {
    THeadLists& l = m_head[h];
    l.spare.clear();
    double sum = 0;
    // Keeps the entries from the knife onwards while their sum stays within the distance. With a
    // distance of 1000 and lengths of 400, 400 and 400, the first two are kept.
    for (size_t i = l.knifeIndex; i < l.distances.size(); ++i) {
      sum += l.distances[i];
      if (sum > distance[h]) break;
      l.spare.push_back(l.distances[i]);
    }
  }
  m_sheetLengths.clear();
  for (THeadLists& l : m_head) l.distances = l.spare;
  BuildKnifeLists();
  const std::vector<TReelQueueRow> rows = QueueRows();
  const int row = m_currentRow;
  const int value = row >= 0 && row < static_cast<int>(rows.size()) ? platform::ParseIntPrefix(rows[row].remaining) : 0;
  // In mode 2 a row with 9 pieces left gives 4 sheets and a start value of 8 pieces.
  m_remaining = m_workMode == 2 ? value / 2 : value;
  m_remainingAtLoad = m_workMode == 2 ? m_remaining * 2 : value;
  m_piecesLogged = 0;
  for (THeadLists& l : m_head) {
    // The cut count is carried into countBase and starts again at 0, as the indices do, because
    // the lists now begin at the knife.
    l.countBase = l.cutCount;
    l.cutCount = 0;
    l.sheetIndex = 0;
    l.knifeIndex = 0;
  }
  m_queueChanged = 0;
  m_checkIndex = 0;
}

// Common end of every run. After an abort it logs the open row and marks the tails as usable for
// the next start. It then waits, without a time limit, for the head threads in use, which record
// those tails as they end.
void CCapTaskMgr::EndOfRun() {
  const int axisMode = m_s.params->DevicePara.Info.AxisCtrlMode;
  if (!m_tailMode && m_aborted) {
    WriteFileRow();
    m_tailValid = 1;
  }
  auto waitRunner = [](CThreadRunner& r) {
    while (r.IsRunning()) platform::SleepMs(50);
  };
  if (axisMode == 2 && m_workMode == 2) {
    waitRunner(m_runner1);
    waitRunner(m_runner2);
  } else if (axisMode == 2 && m_workMode == 1) {
    waitRunner(m_runner2);
  } else {
    waitRunner(m_runner1);
  }
  {
    TJobProgress& progress = m_s.cutter->Progress();
    progress.endTime = LocalSeconds();
    progress.running = 0;
  }
  if (!m_aborted) {
    Send(lv::Assign(lv::kAlarmLamp, 1));
    ReelLog(CLogger::INFO, Text(reel_text::kProcessFinished));
    ReelBox(m_s.prompts, Text(reel_text::kProcessFinished), IPromptService::IconInformation, 0);
    Send(lv::Assign(lv::kAlarmLamp, 0));
  }
  // The knife and suction outputs go off only after the head threads have ended, since those may
  // still be working with them.
  m_s.cutter->SetOutputBit(rb::kOutKnifeCut, false);
  m_s.cutter->SetOutputBit(rb::kOutSuction1, false);
  m_s.cutter->SetOutputBit(rb::kOutSuction2, false);
  WithWindow([](IReelWindow& w) {
    w.LockForRun(true);
    w.RefreshOutputButtons();
  });
  m_s.cutter->ApplyAxisSpeeds(3);
  if (m_s.setRunState) m_s.setRunState(false);
  if (m_s.panelButtons) m_s.panelButtons(true, false, false, false);
}

// Appends one length for each sheet still to cut, from the current row to the end of the queue, to
// the common list and to those of both heads. It does not clear them, so the caller must. A row
// with 8 pieces of 120 mm and margins of 5 and 5 adds four entries of 130 in mode 2. Returns false
// only for an empty queue.
bool CCapTaskMgr::BuildKnifeLists() {
  const std::vector<TReelQueueRow> rows = QueueRows();
  if (rows.empty()) return false;
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  for (int i = std::max(0, m_currentRow.load()); i < static_cast<int>(rows.size()); ++i) {
    const TReelQueueRow& r = rows[i];
    int count = platform::ParseIntPrefix(r.remaining);
    if (count <= 0) continue;
    if (m_workMode == 2) count /= 2;
    const double sheet = CReelQueue::LengthAlong(r.size) + c.FrontMargin + c.BackMargin;
    for (int k = 0; k < count; ++k) {
      m_sheetLengths.push_back(sheet);
      for (THeadLists& l : m_head) {
        l.distances.push_back(sheet);
        l.spare.push_back(sheet);
      }
    }
    ReelLog(CLogger::INFO, "FileName:" + DoublePercent(r.path) + "  AllCount:" + r.total + "  MarginCoun:" +
                               r.remaining + "  Size:" + r.size);
    WithWindow([i](IReelWindow& w) { w.DeselectRow(i); });
  }
  return true;
}

// Compares the sheet length from three sources: the queue row, the list the knives work from and
// the loaded drawing. Neighbouring values may differ by 0.01. A row outside the queue counts as 0
// and so fails against a real length. An index outside the list pauses the line as well.
bool CCapTaskMgr::CheckKnifeConsistency() {
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  if (m_checkIndex < 0 || m_checkIndex >= static_cast<int>(m_sheetLengths.size())) {
    ReelBox(m_s.prompts,
            res::SelectLangText(res::InterfaceLanguage(), "等待刀位序号错误", "WaitforKnife index error",
                                "等待刀位序號錯誤"),
            IPromptService::IconInformation, 0);
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "WaitforKnife index error %d", m_checkIndex);
    if (m_s.pauseLine) m_s.pauseLine();
    return false;
  }
  const std::vector<TReelQueueRow> rows = QueueRows();
  const int row = m_currentRow;
  const double fromQueue = row >= 0 && row < static_cast<int>(rows.size())
                               ? CReelQueue::LengthAlong(rows[row].size) + c.FrontMargin + c.BackMargin
                               : 0;
  const double fromList = m_sheetLengths[m_checkIndex];
  ReelLog(CLogger::INFO, FormatC(Text(reel_text::kWidths).c_str(), fromQueue, fromList, m_drawingLength));
  return std::fabs(fromQueue - fromList) <= 0.01 && std::fabs(fromList - m_drawingLength) <= 0.01;
}

// Cuts one sheet or section: suction on, vacuum test, laser pass, optional checks and mixed pass,
// platform move, suction off. It returns early on a stop, so the caller tests for one afterwards.
void CCapTaskMgr::ProcessSheet() {
  CParaStore& p = *m_s.params;
  const TCoilAutoProcInfo& c = p.CoilAutoProc.Info;
  const int axisMode = p.DevicePara.Info.AxisCtrlMode;
  CThreadRunner* runner = &m_runner;
  platform::SleepMs(c.CutFrontPullMatrialDelay);
  if (axisMode == 2) {
    Send(lv::Assign(lv::kSuction1, 1));
    Send(lv::Assign(lv::kSuction2, 1));
  } else if (axisMode == 3) {
    Send(lv::Assign(lv::kModeThreeSuction, 1));
    m_s.cutter->SetOutputBit(rb::kOutSuction2, true);
  }
  platform::SleepMs(c.CylinderOnDelay);
  if (p.GlobalPara.Info.UseVacuumTest) {
    int failed = 0;
    for (;;) {
      bool ok = m_s.cutter->ReadIOBit(rb::kInVacuum, true);
      // Axis mode 3 also needs the suction check input to be off.
      if (axisMode == 3) ok = ok && !m_s.cutter->ReadIOBit(rb::kInSuctionCheck, true);
      if (ok) break;
      if (runner->IsStopRequested()) return;
      ++failed;
      // The first alarm comes at the 151st miss, after 150 waits of 20 ms or 3 seconds, and then
      // again every 51 misses, about a second apart.
      if (failed == 151 || (failed > 151 && (failed - 151) % 51 == 0)) Alarm(Text(reel_text::kNoVacuum));
      platform::SleepMs(20);
    }
    // A stop during the alarm returns even if the vacuum came meanwhile.
    if (runner->IsStopRequested()) return;
  }
  // Rows may be added and removed behind the knife while the laser works.
  if (axisMode == 2) WithWindow([](IReelWindow& w) { w.EnableQueueEdits(true); });
  if (m_s.processPass) m_s.processPass(runner);
  if (runner->IsStopRequested()) {
    if (axisMode == 2) WithWindow([](IReelWindow& w) { w.EnableQueueEdits(false); });
    return;
  }
  if (c.RecogniseCheckPower && ++m_sheetsSinceVisionCheck == c.PowerCheckFreq) {
    m_sheetsSinceVisionCheck = 0;
    // A failed camera check is reported; the run goes on.
    if (!CheckPowerByVision(runner))
      Alarm(res::SelectLangText(res::InterfaceLanguage(), "通过相机识别标记点，识别失败，功率异常",
                                "Recognising the marks with the camera failed: the laser power is abnormal",
                                "透過相機識別標記點，識別失敗，功率異常"));
  }
  if (axisMode == 3 && c.EnableMixCut && c.MixProcess) RunFly2D(runner);
  if (runner->IsStopRequested()) return;
  if (MarksExist()) {
    m_s.cutter->SetPlatformOrigin(m_fileOriginX, m_fileOriginY);
    TPoint2d first;
    // With marks, the platform goes to the first mark less the OBSC offsets: a mark at (120, 40)
    // and offsets of (20, 10) give (100, 30). Without marks it goes to the origin.
    if (m_s.locator && m_s.locator->FirstMarkPosition(first))
      m_s.cutter->MovePlatform(first.x - p.DevicePara.Info.OBSC_X, first.y - p.DevicePara.Info.OBSC_Y);
  } else {
    m_s.cutter->MovePlatform(0, 0);
  }
  if (axisMode == 2) {
    // Queue edits are closed again before Run changes the counts for this sheet.
    WithWindow([](IReelWindow& w) { w.EnableQueueEdits(false); });
    Send(lv::Assign(lv::kSuction1, 0));
    Send(lv::Assign(lv::kSuction2, 0));
  } else if (axisMode == 3) {
    Send(lv::Assign(lv::kModeThreeSuction, 0));
    m_s.cutter->SetOutputBit(rb::kOutSuction2, false);
  }
  platform::SleepMs(c.CylinderOffDelay);
}

// Runs the index from 0 to the section count and back to 0: for a count of 2 it goes 0, 1, 2, 0.
// Without sections it stays at 0. With LengCutType 0 and a section length of 300, index 2 gives a
// move of 600.
void CCapTaskMgr::NextSection() {
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  const int sections = SectionCount();
  if (m_sectionIndex >= sections) m_sectionIndex = 0;
  else ++m_sectionIndex;
  if (c.LengCutType == 0) m_sectionMove = m_sectionIndex * c.SectionLen1;
}

// Run moves the current row one past the last when every row is done, which is what this tests.
// Without a window it reports false.
bool CCapTaskMgr::IsQueueFinished() {
  if (!Window()) {
    ReelBox(m_s.prompts,
            res::SelectLangText(res::InterfaceLanguage(), "卷料句柄为空", "Cap handle NULL", "捲料控制代碼為空"),
            IPromptService::IconInformation, 0);
    return false;
  }
  return m_currentRow >= static_cast<int>(QueueRows().size());
}

// Logs the pieces made since the last row for this file. Loaded with 10 pieces in mode 2 and 3
// sheets left, that is 10 - 0 - 6 = 4. The logged pieces are remembered, so a second row, as at a
// change of shift, does not count them again. Negative power and frequency are written as 0.
void CCapTaskMgr::WriteFileRow() {
  if (!m_s.capLog) return;
  const int pieces = m_remainingAtLoad - m_piecesLogged - (m_workMode == 2 ? m_remaining * 2 : m_remaining.load());
  ReelLog(CLogger::INFO,
          FormatC(Text(reel_text::kProcessCount).c_str(), pieces, m_sheetArea, pieces * m_sheetArea));
  const double power = m_laserPower < 0 ? 0 : m_laserPower;
  const int freq = m_laserFrequency < 0 ? 0 : m_laserFrequency;
  const TLayerCutPara layer = m_s.cutter->CutParameters()[1];
  m_s.capLog->Update([&](TCapLogFields& f) {
    f.processCount = FormatC("%d", pieces);
    f.area = FormatC("%.3f", pieces * m_sheetArea);
    if (m_s.params->GlobalPara.Info.ShowAllDrillsLength && m_s.totalCutLength)
      f.area += FormatC(":%.2f", pieces * m_s.totalCutLength());
    f.power = FormatC("%.3f", power);
    f.freq = FormatC("%.3f", freq / 1000.0);
    f.speed = FormatC("%d", layer.MarkSpeed);
    f.cutCount = FormatC("%d*%d", layer.TurnCnt, layer.RepeatCnt);
  });
  m_s.capLog->Insert();
  if (pieces > 0) m_piecesLogged += pieces;
}

// Takes the minute of the day: 481 to 509 is 08:01 to 08:29 and gives 1, 1201 to 1229 is 20:01 to
// 20:29 and gives 2. Any other minute gives 0.
int CCapTaskMgr::ShiftOfMinute(int m) {
  if (m >= 481 && m <= 509) return 1;
  if (m >= 1201 && m <= 1229) return 2;
  return 0;
}

// Writes one extra row in each of the two shift windows. The flags stop a second row in the same
// window and are lowered once it has passed, from 08:31 and 20:31 on. Run calls this between files
// only.
void CCapTaskMgr::WriteShiftRow(int m) {
  if (m >= 511) m_morningRow = false;
  if (m >= 1231) m_eveningRow = false;
  bool due = false;
  const int shift = ShiftOfMinute(m);
  if (shift == 1 && !m_morningRow) {
    m_morningRow = due = true;
  } else if (shift == 2 && !m_eveningRow) {
    m_eveningRow = due = true;
  }
  if (!due || m_firstFile) return;
  WriteFileRow();
  if (m_s.capLog) {
    const platform::LocalDateTime t = platform::LocalNow();
    const std::string now =
        FormatC("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    m_s.capLog->Update([&](TCapLogFields& f) { f.happenTime = now; });
  }
}

// Opens the job of the current row and works out counts, area, origin and length for it.
// m_fileLoaded tells Run about a missing row or file; the return value is also false for a row
// with nothing left to cut.
bool CCapTaskMgr::LoadCurrentFile() {
  CParaStore& p = *m_s.params;
  const TCoilAutoProcInfo& c = p.CoilAutoProc.Info;
  const int axisMode = p.DevicePara.Info.AxisCtrlMode;
  m_fileLoaded = 1;
  const std::vector<TReelQueueRow> rows = QueueRows();
  const int row = m_currentRow;
  if (row < 0 || row >= static_cast<int>(rows.size())) {
    m_fileLoaded = 0;
    return false;
  }
  const TReelQueueRow& r = rows[row];
  if (!std::filesystem::exists(platform::MapPath(r.path))) {
    ReelLog(CLogger::INFO, Text(reel_text::kFileMissing) + "：" + r.path);
    m_fileLoaded = 0;
    return false;
  }
  const double along = CReelQueue::LengthAlong(r.size);
  // Square metres from millimetres: a length of 50 with margins of 5 and 5 on a coil 200 wide
  // gives 0.012.
  m_sheetArea = (along + c.BackMargin + c.FrontMargin) * c.CoilWidth / 1000000.0;
  ReelLog(CLogger::INFO, "File name：" + DoublePercent(r.path) + FormatC("   one area：%.4f", m_sheetArea));
  if (m_s.capLog) m_s.capLog->Begin(r.path, r.remaining, r.size);
  const int value = platform::ParseIntPrefix(r.remaining);
  m_remaining = value;
  m_remainingAtLoad = value;
  m_piecesLogged = 0;
  if (m_workMode == 2) m_remaining = value / 2;
  // m_fileLoaded stays 1 and m_state is not touched, so Run goes on to the next row instead of
  // reporting a missing file. In mode 2 a single remaining piece ends here too, since 1 / 2 is 0.
  if (m_remaining < 1) {
    m_remaining = 0;
    return false;
  }
  m_state = 0;
  if (CReelQueue::Kind(r.path) == EReelFileKind::Job) p.CoilAutoProc.Info.CapOpenFilecvn = 1;
  if (m_s.doc.openJob) m_s.doc.openJob(r.path);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  const bool any = m_s.doc.jobExtents && m_s.doc.jobExtents(&minX, &minY, &maxX, &maxY);
  // A job without extents counts as 0 by 0. Its length is then just the margins, which
  // CheckKnifeConsistency compares with the queue.
  const double dx = any ? maxX - minX : 0, dy = any ? maxY - minY : 0;
  double ox = c.FirstZeroX, oy = c.FirstZeroY;
  const bool alongY = axisMode == 3 && c.LengthAways;
  // Centres the job across the coil. The feed runs along y only in axis mode 3 with LengthAways,
  // and then the width is dx and the offset goes to x; otherwise dy and y are used.
  if (c.UseOffset) {
    const double offset = reel_sections::CentringOffset(c.CoilWidth, alongY ? dx : dy);
    ReelLog(CLogger::INFO, FormatC(Text(reel_text::kCentreOffset).c_str(), offset));
    if (alongY) ox += offset;
    else oy += offset;
  }
  m_s.cutter->SetPlatformOrigin(ox, oy);
  m_drawingLength = (alongY ? dy : dx) + c.FrontMargin + c.BackMargin;
  m_fileOriginX = ox;
  m_fileOriginY = oy;
  m_totalCount = platform::ParseIntPrefix(r.total);
  m_fileLoaded = 1;
  ApplySectionMarkOffset();
  return true;
}

// Opens the same job again and leaves the counts, the origin and the drawing length as they are.
// Run asks for a reload when memory runs low.
void CCapTaskMgr::ReloadCurrentFile() {
  const std::vector<TReelQueueRow> rows = QueueRows();
  const int row = m_currentRow;
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  if (CReelQueue::Kind(rows[row].path) == EReelFileKind::Job) m_s.params->CoilAutoProc.Info.CapOpenFilecvn = 1;
  if (m_s.doc.openJob) m_s.doc.openJob(rows[row].path);
  platform::SleepMs(300);
  ApplySectionMarkOffset();
}

void CCapTaskMgr::ApplySectionMarkOffset() {
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  IMarkLocator* locator = m_s.locator;
  if (!locator) return;
  if (c.LengCutType != 0) {
    // The job data stand moved so that the current section begins at the origin.
    const int s = m_sectionIndex;
    // An index outside the section table falls back to the length of section 1.
    const double length = s >= 0 && s < static_cast<int>(m_sectionTable.size()) ? m_sectionTable[s]
                                                                                 : static_cast<double>(c.SectionLen1);
    locator->SelectSectionMarks(length);
    return;
  }
  if (SectionCount() == 0 || !MarksExist()) return;
  const int axisMode = m_s.params->DevicePara.Info.AxisCtrlMode;
  // The sign follows the zero position: plus one section length for position 5, minus for the
  // others. The axis is the one the reel is fed along.
  const double shift = m_s.params->GlobalPara.Info.DataZeroPos == 5 ? c.SectionLen1.Get() : -c.SectionLen1.Get();
  if (axisMode == 2) locator->ShiftMarks(shift, 0);
  else if (axisMode == 3 && c.LengthAways) locator->ShiftMarks(0, shift);
  else if (axisMode == 3) locator->ShiftMarks(shift, 0);
}

// Takes the figures from the supplied callback, or else from /proc/meminfo, which counts in kB:
// 8388608 becomes 8192 MiB. If either figure is missing it returns false and leaves the outputs
// unset.
bool CCapTaskMgr::MemoryStatus(long long* totalMiB, long long* availableMiB) const {
  if (m_s.memoryStatus) return m_s.memoryStatus(totalMiB, availableMiB);
  std::ifstream in("/proc/meminfo");
  long long total = -1, available = -1;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    long long kb = 0;
    fields >> key >> kb;
    if (key == "MemTotal:") total = kb / 1024;
    if (key == "MemAvailable:") available = kb / 1024;
  }
  if (total < 0 || available < 0) return false;
  *totalMiB = total;
  *availableMiB = available;
  return true;
}

void CCapTaskMgr::LogMemory() {
  long long total = 0, available = 0;
  // A total of 0 is turned away here because the percentage below divides by it.
  if (!MemoryStatus(&total, &available) || total <= 0) return;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "总的物理内存：%lldM", total);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "可利用内存：%lldM 占比 %f", available, available * 100.0 / total);
}

// Collects the loaded job's drills, sets the parameters and plans the 2D fly, in that order, since
// planning works on what the earlier steps put into the manager. False makes Run abandon the row.
bool CCapTaskMgr::PrepareFly2D() {
  DVCutter& cutter = *m_s.cutter;
  if (m_s.selectAllForCut) m_s.selectAllForCut();
  cutter.ClearBlocks();
  cutter.CollectFly2DDrills(8);
  ReelLog(CLogger::INFO, "准备加工数据");
  if (!cutter.AddDrillsToFly2D()) {
    ReelBox(m_s.prompts, Fly2DPrepareFailedText(res::InterfaceLanguage()), IPromptService::IconInformation, 0);
    return false;
  }
  ReelLog(CLogger::INFO, "设置飞行参数");
  NS_QOR_QFS2::TFlyScanPara fly;
  fly.Init();
  NS_QOR_QFS2::TLayersPara layers;
  NS_QOR_QFS2::TMachinePara machine{};
  cutter.BuildFly2DPara(fly, layers, machine);
  CFlyScan2DMgr& mgr = cutter.FlyScan2D();
  // The executor opens the fly device at start-up only where the main cut flies; mixed
  // processing opens it here, as the fly job does.
  if (!mgr.Adapter().IsOpened()) cutter.OpenFly2D();
  mgr.SetInitPara(fly, layers, machine);
  if (mgr.Drills().empty()) {
    ReelBox(m_s.prompts, Fly2DNoDataText(res::InterfaceLanguage()), IPromptService::IconInformation, 0);
    return false;
  }
  ReelLog(CLogger::INFO, "数据规划");
  return mgr.Prepare() != 0;
}

// Runs the second pass of mixed processing on the run's own thread. It is given the same pause
// gate as the rest of the line, so one pause holds both. Without a device factory the hardware
// number is 0.
bool CCapTaskMgr::RunFly2D(CThreadRunner* runner) {
  TMixedFlyServices fly;
  fly.params = m_s.params;
  fly.cutter = m_s.cutter;
  fly.prompts = m_s.prompts;
  fly.pauseGate = m_s.pauseGate ? m_s.pauseGate : m_namedGate.get();
  fly.hardwareNumber = m_s.cutter->Factory() ? m_s.cutter->Factory()->HardwareNumber() : 0;
  fly.reelPass = true;
  return FlyScanElement(fly, runner) != 0;
}
