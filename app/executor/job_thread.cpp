// The job thread: one pass over the whole job. The stage moves to each block of the job
// and the scanner cuts the block's contours layer by layer; around that the progress
// record, the lamps, the programme log, the statistics and the cut record, and at the
// end the job-done message to the process panel.
//
// A job that ends early, stopped or failed, is reported as stopped (lParam 2): the panel
// never counts a job that did not reach its end.
#include <algorithm>
#include <cstring>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/executor/compensation_tables.h"
#include "app/executor/corner_tracker.h"
#include "app/executor/cut_trace.h"
#include "app/executor/block_sequence.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/executor/executor_texts.h"
#include "app/executor/executor_utils.h"
#include "app/executor/fly_scan.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr const char* kPauseGate = "ProgramPauseEvent";
// How often a closed pause gate looks whether the executor is going away.
constexpr uint32_t kGateSliceMs = 100;
constexpr uint32_t kBusyPollMs = 50;
constexpr uint32_t kHomePollMs = 20;
// At one look every 20 ms this allows about 150 looks before EndJob stops waiting for the scanner.
constexpr uint64_t kHomeTimeoutMs = 3000;
// Longest text, in bytes, that RecordLayerParameters passes on for each of its four lists.
constexpr size_t kLayerListText = 512;

}  // namespace

// ---- inputs of a job ----

void DVCutter::SetCutParameters(const TLayerCutTable& layers) {
    // A running job cuts with m_cut, which Run copies from m_pendingCut in its common start. New
    // values given during a job therefore wait in m_pendingCut and do not change the layers still
    // to be cut.
    std::lock_guard<std::mutex> lock(m_jobInputMutex);
    m_pendingCut = layers;
    // Between jobs the operations that run outside a job (tests, code marking) read them too.
    if (!m_jobRunner.IsRunning()) m_cut = layers;
}

// Returns the values set last, which during a job may differ from those the job is cutting with.
TLayerCutTable DVCutter::CutParameters() const {
    std::lock_guard<std::mutex> lock(m_jobInputMutex);
    return m_pendingCut;
}

// Unlike the cut parameters, the spirals have no pending copy: a change goes straight into
// m_spiral, even while a job runs.
void DVCutter::SetSpiralParameters(const TSpiralTable& spirals) {
    std::lock_guard<std::mutex> lock(m_jobInputMutex);
    m_spiral = spirals;
}

// A null pointer selects the built-in m_noLocator, so the job can call m_locator without testing
// it. Only the pointer is kept, so the caller's locator must live as long as it is set here.
void DVCutter::SetMarkLocator(IMarkLocator* locator) { m_locator = locator ? locator : &m_noLocator; }

void DVCutter::SetLocateModules(std::vector<int> ids) {
    std::lock_guard<std::mutex> lock(m_jobInputMutex);
    m_locateModules = std::move(ids);
}

// The list is copied under the lock, so the caller can walk through it while another thread sets a
// new one.
std::vector<int> DVCutter::LocateModules() const {
    std::lock_guard<std::mutex> lock(m_jobInputMutex);
    return m_locateModules;
}

// ---- gates and stops ----

void DVCutter::WaitPauseGate() {
    // The wait ends when the gate opens or the executor shuts down, and the caller is not told
    // which. A stop flag does not end it: whoever stops a paused job must also open the gate, and
    // callers have to test for a stop afterwards.
    auto gate = platform::NamedEvent(kPauseGate, true, true);
    while (!gate->Wait(kGateSliceMs)) {
        if (m_shuttingDown) return;
    }
}

// The stop is tested after the wait, so a stop requested during the pause is seen as soon as the
// gate opens. False means that the caller must end the job.
bool DVCutter::PassPauseGate(CThreadRunner* runner) {
    WaitPauseGate();
    return !Stopped(runner);
}

// The two flags do different work: stopFlag makes the loops of the job end, abortFlag makes EndJob
// bring the scanner home, switch the laser off and report 2 instead of 1. With stopFlag alone the
// job would be reported as finished.
void DVCutter::FailJob(CThreadRunner* runner) {
    // As the panel's stop does: the job ends and reports that it did not finish.
    if (runner) {
        runner->stopFlag = 1;
        runner->abortFlag = 1;
    }
}

// Posts no message and touches no lamp; that is left to EndJob, which Run calls afterwards. The
// done counters stay where the job ended.
void DVCutter::EndEarly(CThreadRunner* runner) {
    FailJob(runner);
    m_progress.running = 0;
    m_progress.endTime = LocalSeconds();
}

// The old lamp goes off before the new one comes on. Run calls this with 3, 4 at the start and
// EndJob with 4, 3, so the two outputs swap roles. Without a controller or a factory nothing is
// sent, and the job is not held up.
void DVCutter::SendLamps(int offOutput, int onOutput) {
    if (!m_mcc || !m_factory) return;
    m_mcc->Send(m_factory->GetOutputCmd(offOutput, 0).c_str());
    m_mcc->Send(m_factory->GetOutputCmd(onOutput, 1).c_str());
}

// ---- the job ----

void DVCutter::ComputeWorkUnits(int& jobUnits, int& jobBlocks, int& jobDrills) {
    // Needs jobBlocks and m_cut to be filled already, since the units depend on both. The result
    // in jobUnits[j][i] belongs to block j and layer id i + 8, and RunBlockProcessing advances the
    // progress by the same figures.
    jobUnits = jobBlocks = jobDrills = 0;
    m_blocks->jobUnits.assign(m_blocks->jobBlocks.size(), std::array<int, 12>{});
    for (size_t j = 0; j < m_blocks->jobBlocks.size(); ++j) {
        std::array<int, 12>& unit = m_blocks->jobUnits[j];
        int drills = 0;
        for (const Handle(GxEntity)& entity : m_blocks->jobBlocks[j]->m_seqDrill) {
            Handle(DVDrill) d = Handle(DVDrill)::DownCast(entity);
            if (d.IsNull()) continue;
            ++drills;
            // Layer id 10 gives index 2 and the parameters m_cut[3]. Ids below 8 are counted with
            // index 0; ids above 19 add no units but are still counted as drills.
            const int i = std::max(d->m_nLayerId - 8, 0);
            if (i > 11) continue;
            const TLayerCutPara& e = m_cut[static_cast<size_t>(i + 1)];
            // A contour with 5 vertices, 2 repeats and 3 turns counts (5 + 2) * 2 * 3 = 42 units.
            unit[static_cast<size_t>(i)] += (CutList(*d).Length() + 2) * e.RepeatCnt * e.TurnCnt;
        }
        int blockUnits = 0;
        for (int& u : unit) {
            // Only a layer with work gets the extra 8, so 42 becomes 50 while an unused layer
            // stays at 0 and does not move the progress.
            if (u > 0) u += 8;
            blockUnits += u;
        }
        jobUnits += blockUnits;
        // A block without drills is left out of the total but keeps its row in jobUnits, so that
        // index j means the same block in both lists.
        if (drills > 0) {
            ++jobBlocks;
            jobDrills += drills;
        }
    }
}

// There are three ways through a job: the two-dimensional fly cut returns on its own, while the
// one-dimensional fly cut and the block by block cut share the common start and EndJob. After
// EndJob the result is 1 even for a stopped job; how the job ended is told by the message to the
// panel, not by this value.
int DVCutter::Run(CThreadRunner* runner) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    const TFlyCutParaInfo& fly = m_settings.FlyCutPara.Info;
    const bool cnc = m_settings.ControlPara.Info.CNCWriteFile != 0;
    const int number = m_factory ? m_factory->HardwareNumber() : 0;

    if (!m_scanner || !m_mcc) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "The job cannot start: the machine has no %s",
                                          m_scanner ? "controller" : "scanner");
        // The panel learns of the end even when nothing could start. Here wParam is 0, while
        // EndJob posts 1.
        PostToWindow(MessageWindow::ProcessPanel, WM_JOB_DONE, 0, 2);
        return 0;
    }
    // A trace of the panel under the laser, gone once the job ends however it ends: one
    // left behind tells the next start that this panel was cut in part.
    const std::filesystem::path traceDir = m_settings.Dir();
    TCutTrace trace;
    trace.job = m_settings.CutRecord ? m_settings.CutRecord->FileName.Get() : std::string();
    trace.startedAt = FormatLocalSeconds(LocalSeconds());
    // A trace that cannot be written is only worth a warning; the job goes on without it.
    if (!cut_trace::Begin(traceDir, trace))
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The cut trace %s could not be written",
                                          cut_trace::File(traceDir).string().c_str());
    struct TTraceEnd {
        // A reference is enough because traceDir is declared earlier in Run and so outlives this
        // guard. The destructor runs on each return that follows.
        const std::filesystem::path& dir;
        ~TTraceEnd() { cut_trace::End(dir); }
    } traceEnd{traceDir};
    if (number == 44) m_mcc->Send("SPWM FPS CLOSE");
    if (cnc) m_scanner->SaveProgram("NewFile");
    m_markListCount = m_host->MarkListCount();

    // This return comes before the common start, so for such a job Run itself neither copies
    // m_pendingCut nor starts the progress record nor calls EndJob.
    if (fly.UseOnTheFly && d.FlyCutType == 1) return RunTwoDimensionalFly(runner);

    // Common start.
    {
        std::lock_guard<std::mutex> lock(m_jobInputMutex);
        // From here on the job has its own copy, and later calls of SetCutParameters no longer
        // affect it.
        m_cut = m_pendingCut;
    }
    const int mode = d.AxisCtrlMode;
    const bool roll = mode == 2 || mode == 3;
    m_laserRefresh = (roll && g.UseAutoProcess) ? 0 : 1;
    // Without marks the platforms still cut with their scaling: roll machines take the
    // roll task's, the others the control parameters'.
    if (m_markListCount == 0) m_locator->LocateWithoutMarks(roll ? 0 : 1);
    // The value 1 needs a roll machine in either case: an automatic cut in sections, or work mode
    // 2 with marks present. EndJob calls this again with 0.
    m_scanner->LaserGateOn((roll && ((g.UseAutoProcess && coil.ManySectionCut) ||
                                     (coil.WorkMode == 2 && m_markListCount != 0)))
                               ? 1
                               : 0);
    m_blocks->jobBlocks = Blocks();
    int jobUnits = 0, jobBlocks = 0, jobDrills = 0;
    ComputeWorkUnits(jobUnits, jobBlocks, jobDrills);
    if (g.ContainMarkLocTime && m_host->IsAutomaticCycle()) {
        // The automatic cycle counts the mark location into the job's time.
        m_progress.running = 1;
        // This branch does what Start does except for setting the start time and tick. They keep
        // their earlier values, and because FinishStatistics subtracts startTime, the time spent
        // before this point counts as run time.
        m_progress.arcWarning = 0;
        m_progress.jumpError = 0;
        m_progress.arcError = 0;
        m_progress.segmentError = 0;
        m_progress.arcFallback = 0;
        m_progress.unitsDone = 0;
        m_progress.drillsDone = 0;
        m_progress.blocksDone = 0;
        m_progress.refresh = 1;
        // Totals of at least 1 keep a share computed as done / total defined for an empty job.
        m_progress.drillsTotal = std::max(jobDrills, 1);
        m_progress.unitsTotal = std::max(jobUnits, 1);
        m_progress.blocksTotal = std::max(jobBlocks, 1);
    } else {
        m_progress.Start(jobBlocks, jobDrills, jobUnits);
    }
    m_progress.priorTime = LocalSeconds() - m_autoRunStart;
    SendLamps(3, 4);
    if (!g.NoUseAxisZ && d.HaveAxisZ) m_mcc->GetAxisPosition(3, &m_zAtStart);

    if (fly.UseOnTheFly && d.SupportFlyCut && d.FlyCutType == 0) {
        if (!RunOneDimensionalFly(runner, jobBlocks, jobDrills)) return 0;
    } else {
        // The result is not needed: an early end has already set the runner's flags, and EndJob
        // reads the outcome from them.
        RunBlockProcessing(runner);
    }
    EndJob(runner);
    return 1;
}

bool DVCutter::RunOneDimensionalFly(CThreadRunner* runner, int jobBlocks, int jobDrills) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TFlyCutParaInfo& fly = m_settings.FlyCutPara.Info;
    TControlParaInfo& control = m_settings.ControlPara.Info;
    const TLayerCutPara& first = m_cut[1];
    if (!MoveZToHeight(runner, first.HeadHeight + d.HeadHeight + d.FocusOffset,
                       first.HeadHeight + d.HeadHeight2 + d.FocusOffset))
        return false;
    // The radius is 0 for the fly cut and gets its old value back below, whether the cut succeeds
    // or fails. It is changed after the Z move, so the early return above leaves the setting
    // untouched.
    const int skyRadius = control.SkyWritingForwardRadius;
    control.SkyWritingForwardRadius = 0;
    // Half the largest block width, scaled by CaliFactor. With a factor of 1000 and a width of 50,
    // h is 25000, and motor 9 is sent I913=-25000 and I914=25000.
    const int h = static_cast<int>(d.CaliFactor * d.MaxBlockWidth * 0.5);
    for (int motor = 9; motor <= 12; ++motor) {
        m_mcc->Send(FormatC("I%d13=%d", motor, -h).c_str());
        m_mcc->Send(FormatC("I%d14=%d", motor, h).c_str());
    }
    int rows = 0, columns = 0;
    for (const shared_ptr_s<DVBlock>& b : m_blocks->jobBlocks) {
        rows = std::max(rows, b->m_nRow);
        columns = std::max(columns, b->m_nColumn);
    }
    // The record is started again because a fly cut counts rows or columns as units, not the
    // figures of ComputeWorkUnits. With 6 rows and 4 columns the total is 6 or 4, depending on the
    // order. The start time and tick are set anew as well.
    m_progress.Start(jobBlocks, jobDrills, fly.BlockMoveOrderXOrYPrior ? rows : columns);
    if (!m_flyScan->CutJob(runner, m_blocks->jobBlocks, rows, columns, fly.BlockMoveOrderXOrYPrior)) {
        // A unit that failed (or a programme buffer that would not open) ends the job as
        // not finished, not as done.
        FailJob(runner);
        m_progress.running = 0;
        m_progress.endTime = LocalSeconds();
    } else {
        FinishStatistics();
    }
    const int lastMotor = d.AxisCtrlMode == 2 ? 12 : 10;
    for (int motor = 9; motor <= lastMotor; ++motor) {
        m_mcc->Send(FormatC("I%d13=%d", motor, 0).c_str());
        m_mcc->Send(FormatC("I%d14=%d", motor, 0).c_str());
    }
    control.SkyWritingForwardRadius = skyRadius;
    if (CodeMarkingPosition() == 1) {
        // FailJob sets the same flag, so a cut that failed gets no codes either.
        if (runner && runner->stopFlag) {
            m_progress.running = 0;
            m_progress.endTime = LocalSeconds();
        } else {
            MarkCodes();
        }
    }
    // True also after a failed cut, so that Run goes on to EndJob, which reports it as stopped.
    // False is returned only when the Z axis did not reach its height.
    return true;
}

bool DVCutter::RunBlockProcessing(CThreadRunner* runner) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    const bool cnc = m_settings.ControlPara.Info.CNCWriteFile != 0;
    const bool hurry = std::strcmp(m_scanner->GetName(), "MCC_SCANLAB_HURRYSCAN") == 0;
    const auto finish = [&] {
        if (cnc) m_scanner->SaveProgram("Finish");
    };

    m_scanner->SetQueuedMode(0, 1);
    // In layer order every pass takes one layer over all blocks; otherwise a single pass cuts all
    // layers of a block before the stage moves on. Three blocks that each hold two layers need six
    // moves in layer order and three without it.
    const int passes = g.LayerOrderProcess ? 12 : 1;
    if (d.GlobalExecuteBuffer) m_scanner->BeginList(1);
    for (int p = 0; p < passes; ++p) {
        for (size_t j = 0; j < m_blocks->jobBlocks.size(); ++j) {
            DVBlock& block = *m_blocks->jobBlocks[j];
            // ComputeWorkUnits does not include block repeats, so a repeated block can push
            // unitsDone past its total; it is pulled back before the next block.
            m_progress.unitsDone = std::min(m_progress.unitsDone.load(), m_progress.unitsTotal.load());
            m_progress.drillsDone = std::min(m_progress.drillsDone.load(), m_progress.drillsTotal.load());
            // The count rises before the skips below and again in every pass, so it has to be
            // limited: 12 passes over 5 blocks would otherwise reach 60.
            m_progress.blocksDone = std::min(m_progress.blocksDone + 1, m_progress.blocksTotal.load());
            if (block.m_seqDrill.IsEmpty()) continue;
            if (g.LayerOrderProcess) {
                m_laserRefresh = 1;
                const int code = LayerCodeOfIndex(p);
                // The reasons to skip a block are tested before MoveToBlock, so the stage does not
                // travel to a place where nothing is to be cut.
                if (!BlockHasLayer(block, code) || LayerEntry(code).NoCutTheLayerDirll) continue;
            }
            if (IsRollMachine() && g.UseAutoProcess && coil.ManySectionCut && !BlockHasSectionDrills(block)) continue;

            const int moved = MoveToBlock(runner, block, hurry ? 1 : 0);
            // Any result but 1 ends the job, and so does a stop during the move. Only 0 is logged
            // as a position not reached.
            if (moved != 1 || (runner && runner->stopFlag)) {
                // The stage is not under this block: nothing may be cut here.
                if (moved == 0)
                    CLogger::GetInstance()->WriteLine(
                        CLogger::ERROR,
                        SelectLangText(Language(), "未到达第%zu块位置（%.3f，%.3f），停止加工",
                                       "Block %zu at %.3f,%.3f not reached: job stopped",
                                       "未到達第%zu塊位置（%.3f，%.3f），停止加工")
                            .c_str(),
                        j + 1, block.m_fCenterX, block.m_fCenterY);
                EndEarly(runner);
                return false;
            }
            if (cnc)
                m_scanner->SaveProgram(FormatC("Block,%.3f,%.3f,%.3f,%.3f", block.m_fCenterX, block.m_fCenterY,
                                               block.m_fWidth, block.m_fHeight));
            if (g.SyncLocatorCut) {
                bool skip = false;
                // Locating is tried again until it succeeds, the block is skipped or the job is
                // stopped. Without SyncLocatorFailePause the first failure skips the block without
                // asking.
                while (!m_locator->LocateAtPosition(block.m_fCenterX, block.m_fCenterY)) {
                    if (!g.SyncLocatorFailePause) {
                        skip = true;
                        break;
                    }
                    // While the question is open, outputs 2 and 7 are on and 3 and 4 off. After
                    // the answer 4 is on and the other three are off, which for 3 and 4 is the
                    // state Run set with SendLamps(3, 4).
                    SetOutputBit(2, true);
                    SetOutputBit(7, true);
                    SetOutputBit(3, false);
                    SetOutputBit(4, false);
                    const bool yes = m_host->AskYesNo(
                        SelectLangText(Language(), "同步定位切割识别失败,点'是'跳过此次位置切割，点‘否’暂停",
                                       "Sync locating failed: 'Yes' skips this position, 'No' pauses",
                                       "同步定位切割識別失敗,點'是'跳過此次位置切割，點‘否’暫停"),
                        Text(32818));
                    SetOutputBit(2, false);
                    SetOutputBit(3, false);
                    SetOutputBit(7, false);
                    SetOutputBit(4, true);
                    if (yes) {
                        skip = true;
                        break;
                    }
                    // After 'No' the thread waits here until the gate opens again, and then the
                    // loop locates the same position once more.
                    m_host->PauseProcess();
                    WaitPauseGate();
                    // Leaves skip false on purpose: the block is not passed over, and control
                    // reaches the gate check below, which ends the job.
                    if (runner && runner->stopFlag) break;
                    platform::SleepMs(50);
                }
                if (skip) continue;
            }
            if (!PassPauseGate(runner)) {
                EndEarly(runner);
                return false;
            }
            // A repeat count of 0 or less still cuts the block once.
            const int repeats = g.BlockRepeatCut ? std::max(g.BlockRepeatCount.Get(), 1) : 1;
            for (int r = 0; r < repeats; ++r) {
                WaitPauseGate();
                for (int k = 0; k < 12; ++k) {
                    const int base = m_progress.unitsDone;
                    // The loop index k stands for parameters k + 1 and layer id k + 8, the same
                    // mapping ComputeWorkUnits uses.
                    const TLayerCutPara& e = m_cut[static_cast<size_t>(k + 1)];
                    if (e.NoCutTheLayerDirll || (g.LayerOrderProcess && k != p)) continue;
                    m_layerUnitsBase = base;
                    m_layerUnitsSpan = m_blocks->jobUnits[j][static_cast<size_t>(k)];
                    const int processed = ProcessBlockLayer(runner, block, k + 8);
                    m_layerUnitsSpan = 0;
                    if (!processed) {
                        finish();
                        EndEarly(runner);
                        return false;
                    }
                    CleanCutLayer(block, runner, k + 8, d.TeldaVerson == 1 ? e.ColdCut : 1);
                    if (!PassPauseGate(runner)) {
                        finish();
                        EndEarly(runner);
                        return false;
                    }
                    // Set from the value saved before the layer, so the layer ends at its exact
                    // figure whatever was counted while it ran: base 100 and 50 units give 150.
                    m_progress.unitsDone = base + m_blocks->jobUnits[j][static_cast<size_t>(k)];
                    m_progress.refresh = 1;
                    // Reported after the last repeat only, so the host hears of a layer once per
                    // block.
                    if (r == repeats - 1) m_host->LayerDrillsFinished(block, k + 8);
                    WaitPauseGate();
                    if (runner && runner->stopFlag) {
                        finish();
                        platform::SleepMs(300);
                        EndEarly(runner);
                        return false;
                    }
                    // A negative delay becomes 0 first; cast directly to an unsigned number, -1
                    // would be a wait of 4294967295 ms.
                    if (!e.ColdCut) platform::SleepMs(static_cast<uint32_t>(std::max(e.LayerDelay, 0)));
                }
                finish();
            }
            // Position type 0 marks the codes at each block, after its last repeat and before the
            // stage moves on. Type 1 marks them once, after the loops.
            if (CodeMarkingPosition() == 0) MarkCodes();
        }
    }
    if (d.GlobalExecuteBuffer) {
        // When the whole job goes through one buffer, the scanner may still be marking after the
        // loops. Waiting here keeps the end time taken in FinishStatistics behind the last mark,
        // unless a stop ends the wait.
        while (m_scanner->GetBusy(nullptr, nullptr, nullptr) && !(runner && runner->stopFlag))
            platform::SleepMs(kBusyPollMs);
    }
    if (CodeMarkingPosition() == 1) MarkCodes();
    if (d.HaveAoiCheck && d.UseAoiCheck) AoiInspect(runner);
    FinishStatistics();
    return true;
}

// Returns -1 when codes are not fitted or not in use. As the callers compare with 0 and 1, they
// need no further test of these settings.
int DVCutter::CodeMarkingPosition() const {
    if (!m_settings.DevicePara.Info.HaveQRCode || !m_settings.GlobalPara.Info.UseQrcodeMode) return -1;
    return m_settings.QRCodePara.Info.MarkCodePosType;
}

// The shared end of finished and stopped jobs. The outcome comes from abortFlag alone, so a job
// without a runner counts as finished.
void DVCutter::EndJob(CThreadRunner* runner) {
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    if (m_settings.ControlPara.Info.CNCWriteFile) m_scanner->SaveProgram("CloseFile");
    // Goes with LocateWithoutMarks in Run, which was called under the same condition.
    if (m_markListCount == 0) m_locator->ResetMarkData();
    RecordLayerParameters();
    SendLamps(4, 3);
    SetAnalogPower(0);
    m_scanner->LaserGateOn(0);
    const bool aborted = runner && runner->abortFlag;
    if (aborted || (IsRollMachine() && coil.ManySectionCut)) {
        // The scanner goes back to the field's centre.
        m_scanner->BeginList(1);
        m_scanner->SendLine("G06D5000");
        m_scanner->SendLine("G01X0Y0");
        m_scanner->EndList();
        const uint64_t start = platform::TickMs();
        while (m_scanner->GetBusy(nullptr, nullptr, nullptr)) {
            // A scanner that stays busy is stopped after the time limit, so it cannot keep the job
            // thread from posting the done message below.
            if (platform::TickMs() - start > kHomeTimeoutMs) {
                m_scanner->Stop();
                m_scanner->LaserGateOff(0);
                break;
            }
            platform::SleepMs(kHomePollMs);
        }
    }
    if (aborted) {
        // A stopped job leaves the laser off, whatever line the card stopped at.
        m_scanner->LaserGateOff(0);
        m_scanner->LaserOff();
    }
    // Posted after the scanner and the laser have been dealt with, but while this thread is still
    // running: the buffer is closed and the cut trace removed afterwards. A receiver that depends
    // on either must also wait for the runner to finish.
    PostToWindow(MessageWindow::ProcessPanel, WM_JOB_DONE, 1, aborted ? 2 : 1);
    m_mcc->CloseBuffer();
    m_countedLines = 0;
}

// EndEarly does not lead here, so a job ended through it leaves no row in the database and adds
// nothing to the process time.
void DVCutter::FinishStatistics() {
    // Skipped blocks and layers leave gaps in the counters, so they are filled up to their totals
    // and the display ends complete.
    m_progress.blocksDone = m_progress.blocksTotal.load();
    m_progress.drillsDone = m_progress.drillsTotal.load();
    m_progress.unitsDone = m_progress.unitsTotal.load();
    m_progress.running = 0;
    m_progress.endTime = LocalSeconds();
    // If the clock was set back during the job, the difference would be negative; it then counts
    // as 0 seconds.
    const int64_t seconds = std::max<int64_t>(m_progress.endTime - m_progress.startTime, 0);
    CCutRecord* record = m_settings.CutRecord.get();
    if (record) {
        record->StartTime = FormatLocalSeconds(m_progress.startTime);
        record->EndTime = FormatLocalSeconds(m_progress.endTime);
        record->Runtime = FormatC("%lld", static_cast<long long>(seconds));
        record->Drills = FormatC("%d", m_progress.drillsTotal.load());
    }
    TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    // Cutting time is added up only while CleanDust is on.
    if (g.CleanDust) g.CutTimeCount = g.CutTimeCount + static_cast<double>(seconds);
    if (!g.UseProcessCount) {
        TControlParaInfo& c = m_settings.ControlPara.Info;
        const long total = static_cast<long>(c.ProcessTime) + static_cast<long>(seconds);
        // A total of 93784 seconds splits into 1 day, 2 hours, 3 minutes and 4 seconds.
        const long days = total / 86400, hours = total % 86400 / 3600, minutes = total % 3600 / 60,
                   secs = total % 60;
        // Text 33359 serves as a format, so in every language it must take four integers in the
        // order days, hours, minutes, seconds.
        m_host->ShowProcessTime(FormatC(Text(33359).c_str(), static_cast<int>(days), static_cast<int>(hours),
                                        static_cast<int>(minutes), static_cast<int>(secs)));
        c.ProcessTime = static_cast<int>(total);
        // The new total is written to the settings file right away, so it does not depend on a
        // later save of the settings.
        platform::profile::WriteString(m_settings.ControlPara.Path(), "CONTROLPARA", "ProcessTime",
                                       FormatC("%ld", total));
    }
    // The finished job becomes a row of the production database.
    if (record && !record->Save())
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The cut record of %s was not stored",
                                          record->FileName.Get().c_str());
}

void DVCutter::RecordLayerParameters() {
    std::array<int, 13> counts{};
    // The host's own counts come first. If it has none, the array is cleared, in case it was
    // partly filled, and the job's blocks are counted instead.
    if (!m_host->CountDrillsPerLayer(counts)) {
        counts.fill(0);
        for (const shared_ptr_s<DVBlock>& block : m_blocks->jobBlocks) {
            for (const Handle(GxEntity)& entity : block->m_seqDrill) {
                // Layer id 8 goes to slot 1 and id 19 to slot 12, matching the indexes of m_cut.
                // Slot 0 takes id 7, which the lists below leave out.
                Handle(DVDrill) d = Handle(DVDrill)::DownCast(entity);
                if (!d.IsNull() && d->m_nLayerId >= 7 && d->m_nLayerId <= 19)
                    ++counts[static_cast<size_t>(d->m_nLayerId - 7)];
            }
        }
        bool any = false;
        for (int n = 1; n <= 12; ++n) any = any || counts[static_cast<size_t>(n)] > 0;
        // If no contour lies on layers 1 to 12, layer 1 is listed anyway, so the texts are not
        // empty.
        if (!any) counts[1] = 1;
    }
    std::string power, frequency, speed, passes;
    for (int n = 1; n <= 12; ++n) {
        if (counts[static_cast<size_t>(n)] <= 0) continue;
        const TLayerCutPara& e = m_cut[static_cast<size_t>(n)];
        // Powers of 35 and 55 on layers 1 and 2 give "1:35.00;2:55.00;".
        power += FormatC("%d:%.2f;", n, e.Power);
        // Whole thousands only: 40000 is listed as 40, and 40500 as 40 too.
        frequency += FormatC("%d:%d;", n, e.Freq / 1000);
        speed += FormatC("%d:%d;", n, e.MarkSpeed);
        passes += FormatC("%d:%d*%d;", n, e.TurnCnt, e.RepeatCnt);
    }
    for (std::string* text : {&power, &frequency, &speed, &passes}) {
        // The cut goes by length alone and may fall in the middle of an entry.
        if (text->size() > kLayerListText) text->resize(kLayerListText);
    }
    // A roll machine in the automatic process inserts no production record here.
    if (!(IsRollMachine() && m_settings.GlobalPara.Info.UseAutoProcess))
        m_host->InsertProductionRecord(power, frequency, speed, passes);
}
