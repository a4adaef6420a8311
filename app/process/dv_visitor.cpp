/*
 * Feeds the status bar from two passes that share one cutter and one set of links. OnTimer turns
 * the job's counters into text by the visitor_text rules and drains the log queue, while
 * ThreadPass asks the motion controller for the stage position, redraws the head markers and posts
 * motor faults and limit hits. Each pass remembers its own last position, so neither hides a move
 * from the other. The wake event paces the thread: a wait that times out leads to a pass, and a
 * set event ends the loop.
 */
#include "app/process/dv_visitor.h"

#include <algorithm>
#include <cmath>

#include "app/executor/cutter.h"
#include "app/executor/executor_utils.h"
#include "app/factory/core/log_sink.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/process_texts.h"
#include "app/process/run_timing.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

using platform::FormatC;
namespace pt = process_text;

namespace {

constexpr uint32_t kDeviceGapMs = 5;
// A stop looks at the thread again this often: it usually ends within a step or two,
// and an open waits on the stop before it reads its file.
constexpr uint32_t kStopStepMs = 1;
constexpr double kMarkerMoveMm = 0.01;
constexpr double kPreviewMoveMm = 0.002;

}  // namespace

namespace visitor_text {

std::string DataStatus(bool arc, bool segment, bool jump, bool* warning, bool* error) {
  *warning = *error = false;
  if (!arc && !segment && !jump) return "|  Status:[OK]";
  // An arc fault is a warning only on its own. Together with a segment fault it joins the error
  // line instead, as ARC[ERR],SEG[ERR],JUMP[OK].
  if (arc && !segment && !jump) {
    *warning = true;
    return "|  Status:[WARNING][ARC->SEG]";
  }
  *error = true;
  auto flag = [](bool set) { return set ? "ERR" : "OK"; };
  return FormatC("|  Status:[ERROR]ARC[%s],SEG[%s],JUMP[%s]", flag(arc), flag(segment), flag(jump));
}

bool ProgressReport(int done, int total, bool restart, int* shownDone, int* shownTotal) {
  // 1000 units give a step of 10, so 9 done is not reported and 10 is; totals below 200 give a
  // step of 1. The step is a threshold, not a spacing: once done has reached it, each call
  // reports.
  const int step = std::max(total / 100, 1);
  *shownTotal = total;
  *shownDone = std::clamp(done, 0, std::max(total, 0));
  return restart || *shownDone >= step;
}

std::string RunTime(const std::string& format, int64_t seconds, int milliseconds) {
  // 3661 s gives 1, 1 and 1. Hours wrap at a day, so 90059 s gives 1, 0 and 59.
  const int h = static_cast<int>((seconds / 3600) % 24);
  const int m = static_cast<int>((seconds / 60) % 60);
  const int s = static_cast<int>(seconds % 60);
  return FormatC(format.c_str(), h, m, s, milliseconds);
}

}  // namespace visitor_text

DVVisitor::DVVisitor(DVCutter& cutter, CParaStore& params, IVisitorLinks& links, TRunTiming& timing)
    : m_cutter(cutter), m_params(params), m_links(links), m_timing(timing), m_runner(nullptr, "status monitor") {
  m_runner.SetCallback(this);
  const TDeviceParaInfo& d = params.DevicePara.Info;
  const int language = Language();
  // The chosen format must take as many values as ThreadPass hands it: four in either double mode,
  // otherwise two.
  m_scaleFormat = pt::Text(d.DoubleAdgMode || d.DoubleCutContourNewWindow ? pt::kScale4 : pt::kScale, language);
  m_lengthFormat = pt::Text(pt::kLength, language);
}

DVVisitor::~DVVisitor() {
  // The thread's pass uses the links, the cutter and the wake event, so it is asked to end before
  // the members go. The abort flag cuts short a pass under way; the event ends the wait between
  // passes.
  m_runner.stopFlag = 1;
  m_runner.abortFlag = 1;
  m_wake.Set();
  m_runner.Terminate(kStopWaitMs);
  m_timer.Stop();
}

void DVVisitor::SetLogDrain(CLogQueue* queue, CDailyLogFile* daily, COpLogWriter* opLog) {
  m_queue = queue;
  m_daily = daily;
  m_opLog = opLog;
}

int DVVisitor::Language() const { return m_params.Settings.Info.Language; }

int DVVisitor::MachineType() const { return m_params.DevicePara.Info.AxisCtrlMode; }

int DVVisitor::Start() {
  // Stop leaves the event set, and a thread started with it set would leave its first wait and end
  // without a single pass.
  m_wake.Reset();
  const int timer = m_timer.Start(this);
  const int thread = m_runner.Start();
  // Both starts are tried even when the first fails, so a 0 may still leave the other one running
  // until Stop or the destructor.
  return timer && thread ? 1 : 0;
}

void DVVisitor::Stop() {
  m_runner.stopFlag = 1;
  m_runner.abortFlag = 1;
  m_wake.Set();
  const uint64_t begun = platform::TickMs();
  while (m_runner.IsRunning()) {
    if (platform::TickMs() - begun >= kStopWaitMs) {
      // The thread is left to end by itself; it is never killed.
      CLogger::GetInstance()->WriteLine(CLogger::INFO, "Stop check thread time out！");
      break;
    }
    // The thread's status calls wait until the main frame has handled them. This wait must
    // therefore let messages through, or the thread and this call would block each other until the
    // time limit.
    m_cutter.WaitWithMessages(kStopStepMs);
  }
  m_timer.Stop();
  m_wake.Set();
}

bool DVVisitor::ReadStagePosition(double* x, double* y, double* z) {
  *x = *y = *z = 0;
  const int type = MachineType();
  // Types 6 and 8 read X and Y from the second controller; the other types use the first.
  XIMCC* mcc = (type == 6 || type == 8) ? m_cutter.Mcc2() : m_cutter.Mcc();
  if (!mcc) return false;
  double third = 0, fourth = 0;
  const int ok = m_cutter.CurrentPlatform() == 1 ? mcc->GetPosition1(x, y, &third, &fourth)
                                                 : mcc->GetPosition2(x, y, &third, &fourth);
  // Whatever a failed read left in X and Y is dropped, and Z is still zero, so the position pane
  // shows three zeros.
  if (!ok) {
    *x = *y = 0;
    return false;
  }
  const bool head1 = m_cutter.CurrentHead() == 1;
  *z = head1 ? third : fourth;
  // On types 6 and 8 the Z of head 1 is axis 3 of the first controller and replaces the third
  // value read above.
  if ((type == 6 || type == 8) && head1 && m_cutter.Mcc()) m_cutter.Mcc()->GetAxisPosition(3, z);
  return true;
}

void DVVisitor::OnTimer(int, int, uint64_t) {
  const int language = Language();
  const TGlobalParaInfo& g = m_params.GlobalPara.Info;
  TJobProgress& progress = m_cutter.Progress();
  const bool running = progress.running != 0;
  // The first tick after a run ended shows the run's last figures: a run may end
  // between two ticks (or start and end between them), and what was shown last would
  // stay short of what was cut.
  const uint64_t runStart = progress.startTick.load();
  // The start tick identifies the run: 0 means none has started, and a tick equal to the
  // remembered one means its last figures were already shown.
  const bool justEnded = !running && runStart != 0 && runStart != m_finalShownFor;
  if (justEnded) m_finalShownFor = runStart;
  if (running || justEnded) {
    if (running) m_links.ShowStatusText(pt::Text(pt::kScanning, language), 0);
    // Reading and clearing in one step keeps a restart request that the job sets in between from
    // being lost.
    const bool restart = progress.refresh.exchange(0) != 0;
    int done = 0, total = 0;
    // A run that just ended passes as a restart, so its last count is shown even when it is below
    // the step.
    if (visitor_text::ProgressReport(progress.unitsDone, progress.unitsTotal, restart || justEnded, &done, &total))
      m_links.ShowProgress(done, total);
    if (g.ShowAllDrillsLength)
      m_links.ShowStatusText(FormatC(m_lengthFormat.c_str(), m_links.TotalCutLength()), 2);
    else
      m_links.ShowStatusText(FormatC("PLINE:%d/%d", progress.drillsDone.load(), progress.drillsTotal.load()), 2);
  }
  if (running) {
    bool warning = false, error = false;
    const std::string status = visitor_text::DataStatus(progress.arcError != 0, progress.segmentError != 0,
                                                        progress.jumpError != 0, &warning, &error);
    // The progress flags are only set here; a later tick with a good status does not clear them.
    // SetTexts takes both texts, so the one that is not changing is read back and passed along.
    if (warning) {
      progress.arcWarning = 1;
      progress.SetTexts(progress.ErrorText(), "ARC->SEG");
    }
    if (error) {
      progress.dataError = 1;
      progress.SetTexts("DATA ERROR", progress.WarningText());
    }
    m_links.ShowStatusText(status, 6);
  }
  if (m_timing.active) {
    // Seconds and milliseconds come from one clock, the tick counter, so a time never runs
    // back between two passes (wall-clock seconds and tick milliseconds turn over apart).
    const uint64_t tick = platform::TickMs();
    const uint64_t jobMs = tick - progress.startTick;
    const int64_t t = static_cast<int64_t>(jobMs / 1000);
    const int ms = static_cast<int>(jobMs % 1000);
    const uint64_t runTick = m_timing.runStartTick;
    // Without a start tick the run time falls back to whole wall-clock seconds, and its
    // milliseconds then read 0.
    const uint64_t runMs = runTick != 0 ? tick - runTick : static_cast<uint64_t>(LocalSeconds() - m_timing.runStart) * 1000;
    const std::string one = pt::Text(pt::kOneTime, language), all = pt::Text(pt::kAllTime, language);
    const bool repeat = m_links.AutoRepeatRunning();
    if (g.UseAutoProcess) {
      // With ContainMarkLocTime the time is shown while the cycle worker runs, even when no job is
      // running; without it, only during the job.
      if (g.ContainMarkLocTime ? repeat : progress.running != 0)
        m_links.ShowStatusText(visitor_text::RunTime(one, t, ms), 5);
      m_links.ShowStatusText(visitor_text::RunTime(all, static_cast<int64_t>(runMs / 1000), static_cast<int>(runMs % 1000)), 4);
    } else if (g.ContainMarkLocTime) {
      if (repeat) {
        m_links.ShowStatusText(visitor_text::RunTime(one, t, ms), 5);
        m_links.ShowStatusText(visitor_text::RunTime(all, t, ms), 4);
      }
    } else {
      if (progress.running) m_links.ShowStatusText(visitor_text::RunTime(one, t, ms), 5);
      // The seconds in priorTime come on top of the current job's: 90 before and 30 now show two
      // minutes.
      if (repeat) m_links.ShowStatusText(visitor_text::RunTime(all, t + progress.priorTime, ms), 4);
    }
  }
  if (m_links.FieldPreviewShown()) {
    double x = 0, y = 0, z = 0;
    ReadStagePosition(&x, &y, &z);
    if (std::fabs(x - m_timerX) >= kPreviewMoveMm || std::fabs(y - m_timerY) >= kPreviewMoveMm) {
      m_timerX = x;
      m_timerY = y;
      m_links.PreviewFieldCuts();
    }
  }
  DrainLogQueue();
}

void DVVisitor::DrainLogQueue() {
  // The leading colons pick the free function; without them the name would find this member.
  // Nothing is drained until all three sinks are set.
  if (m_queue && m_daily && m_opLog) ::DrainLogQueue(*m_queue, *m_daily, *m_opLog);
}

int DVVisitor::Run(CThreadRunner* runner) {
  // The first pass also waits one period, so a thread stopped right after its start ends without a
  // call to the controller.
  if (m_wake.Wait(kPeriodMs)) return 1;
  do {
    bool quit = false;
    ThreadPass(runner, &quit);
    if (quit) return 1;
  } while (!m_wake.Wait(kPeriodMs));
  return 1;
}

void DVVisitor::ThreadPass(CThreadRunner* runner, bool* quit) {
  // A pass looks only at the abort flag, which is why Stop and the destructor set it along with
  // the stop flag.
  auto quitting = [&] { return (*quit = runner->abortFlag != 0); };
  if (quitting()) return;
  double x = 0, y = 0, z = 0;
  ReadStagePosition(&x, &y, &z);
  platform::SleepMs(kDeviceGapMs);
  const std::string position = FormatC("|  PX: %.3f  PY: %.3f  PZ: %.3f", x, y, z);
  // Checked again after the device read, because the next call waits for the user-interface
  // thread, which may already be in Stop.
  if (quitting()) return;
  m_links.ShowStatusText(position, 3);

  const int type = MachineType();
  const TGlobalParaInfo& g = m_params.GlobalPara.Info;
  if (type == 2 || type == 3)
    m_links.ShowStatusText(FormatC("Power=%.2f", m_links.LastPower()), 8);
  else if (g.UseAutoStardardCut && g.UseAutoProcess)
    m_links.ShowStatusText(m_cutter.MachineStatus(), 8);
  else
    m_links.ShowStatusText(FormatC("S-PLAT:%d", m_cutter.CurrentPlatform()), 8);

  if (m_links.VisionWindowExists() && !m_links.VisionWindowVisible()) {
    if (type == 2 || type == 3) {
      XIMCC* mcc = m_cutter.Mcc();
      if (mcc && m_cutter.ReadIOBit(5, false)) mcc->Send("M45=0");
      if (mcc && m_cutter.IsMccFirmwareAfter20200925()) mcc->Send(FormatC("EPWM %d,%d", 50000, 0).c_str());
      if (mcc && m_cutter.IsMccFirmwareAfter20200925()) mcc->Send(FormatC("EPWM2 %d,%d", 50000, 0).c_str());
    }
    platform::SleepMs(kDeviceGapMs);
  }

  // The comparison is with the last accepted position, not the previous pass, so a slow creep
  // still adds up to a redraw.
  if (std::fabs(x - m_threadX) >= kMarkerMoveMm || std::fabs(y - m_threadY) >= kMarkerMoveMm) {
    m_threadX = x;
    m_threadY = y;
    if (m_links.DrawingReady() && !quitting()) {
      platform::Semaphore* lock = m_links.DrawLock();
      // A null lock means the redraw runs without one. The lock is released before the pause, so
      // other holders do not wait through it.
      if (lock) lock->Wait();
      m_links.ShowHeadMarkers();
      if (lock) lock->Release();
      platform::SleepMs(kDeviceGapMs);
    }
    if (quitting()) return;
  }

  double sx = 0, sy = 0, sx2 = 0, sy2 = 0;
  m_links.Scales(&sx, &sy, &sx2, &sy2);
  const bool four = m_params.DevicePara.Info.DoubleAdgMode || m_params.DevicePara.Info.DoubleCutContourNewWindow;
  m_links.ShowStatusText(four ? FormatC(m_scaleFormat.c_str(), sx, sy, sx2, sy2) : FormatC(m_scaleFormat.c_str(), sx, sy),
                         7);

  // The refresh stands first in the condition so that the lamps are updated on each pass that gets
  // here, with or without a job.
  if (!m_links.RefreshAxisStatus() && m_cutter.Progress().running)
    PostToWindow(MessageWindow::MainFrame, WM_MOTION_ERROR, 0, 0);

  if (m_links.LimitWatchAllowed()) {
    int axis = 0;
    const bool onLimit = m_cutter.FindAxisOnLimit(&axis);
    // Only the change from no limit to a limit posts. While watching is not allowed, the
    // remembered state stays as it was.
    if (onLimit && !m_limitSeen) PostToWindow(MessageWindow::MainFrame, WM_AXIS_LIMIT, 0, axis);
    m_limitSeen = onLimit;
  }
}
