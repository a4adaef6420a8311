// The code-marking run: identification codes and their texts marked at the code position
// with the code-marking laser and scanner parameters (QRCodePara.ini), and the job's
// blocks run through those parameters for the code dialog's worker.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cam/arc.h"
#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/devices/laser.h"
#include "app/executor/block_sequence.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/executor/executor_utils.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"

namespace {

// Degrees per radian: multiplying turns radians into degrees, dividing turns them back.
constexpr double kCodeDeg = 180 / 3.1415926535898;
// Arcs up to this length (mm) are marked straight.
constexpr double kCodeShortArc = 0.02;
constexpr int kCodePollMs = 50;
constexpr int kCodeWrap = 8000;
constexpr double kCodeMoveTolerance = 0.02;
constexpr int kCodeMoveTimeoutMs = 15000;
// Pause before a block run ends, after a stop as well as after a finished layer.
constexpr int kCodeSettleMs = 300;

// Goes by the laser's reported name. A null laser counts as not fibre, so callers may pass an
// unset pointer.
bool IsFiberSource(XILaser* laser) {
    if (!laser) return false;
    const char* name = laser->GetName();
    return std::strcmp(name, "LASER_FIBER") == 0 || std::strcmp(name, "LASER_JPT_FIBER") == 0;
}

bool IsEdgewaveSn0910(XILaser* laser) { return laser && std::strcmp(laser->GetName(), "LASER_EDGEWAVE_SN0910") == 0; }

// Outline and centre line move together, in place, so they keep their position relative to each
// other.
void ShiftContour(DVDrill& drill, double dx, double dy) {
    DVDrill::TranslateVertices(drill.m_seqVertex, dx, dy);
    DVDrill::TranslateVertices(drill.m_seqCenterLine, dx, dy);
}

}  // namespace

// Corrects a point by the located platform's projection. The projection works on coordinates that
// include the platform position, so that is added first and taken off at the end: with the
// platform at (100, 50), point (1, 2) is projected as (101, 52), and a result of (101.1, 52)
// returns (1.1, 2). An unlocated platform gets no correction. The position is read on each call,
// so the platform must stand still while a contour is mapped.
TPoint2d DVCutter::ToScannerField(const TPoint2d& point) {
    double px = 0, py = 0;
    GetPlatformPosition(&px, &py);
    TPoint2d q{point.x + px, point.y + py};
    const int platform = m_platform;
    if (m_locator->IsLocated(platform)) {
        // Axis mode 2 with coil work mode 2 uses the first projection whatever the platform
        // number.
        const bool first = platform == 1 || (AxisCtrlMode() == 2 && m_settings.CoilAutoProc.Info.WorkMode == 2);
        if (const CProjection* projection = m_locator->PlatformProjection(first ? 1 : 2)) {
            TPoint2d t;
            projection->Transform(q.x, q.y, t.x, t.y, false);
            q = t;
            // The global transform takes the projected point as its input, so it must follow the
            // platform projection and is skipped when there is none.
            if (m_settings.GlobalPara.Info.SyncLocatorCut) {
                TPoint2d g;
                m_locator->TransformGlobal(q.x, q.y, g.x, g.y);
                q = g;
            }
        }
    }
    return {q.x - px, q.y - py};
}

// Shared by code marking and block runs, which differ only in how points are mapped and what
// counts as a stop. An empty contour returns 1, a stop 0. Refused moves are recorded in the
// progress flags and do not end the contour.
int DVCutter::SendCodeContour(DVDrill& drill, const std::function<TPoint2d(const TPoint2d&)>& map,
                              const std::function<bool()>& stopped) {
    const DVVertexList& list = drill.m_seqVertex;
    if (list.IsEmpty()) return 1;
    const TPoint2d s = map(list.First().pt);
    if (!m_scanner->JumpTo(s.x, s.y)) m_progress.jumpError = 1;
    m_scanner->LaserGateOn(1);
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const int n = list.Length();
    for (int i = 2; i <= n; ++i) {
        const DVPolyVertex& v = list.Value(i);
        const TPoint2d end = map(v.pt);
        if (!v.IsArc()) {
            if (!m_scanner->MarkTo(end.x, end.y)) m_progress.segmentError = 1;
        } else {
            const CArc arc(list.Point(i - 1), v.pt, v.arc);
            double sweep = arc.GetSweep() * kCodeDeg;
            // An arc that ends at its start has sweep 0. As the only piece of a contour it means a
            // full circle: (2, 0) to (2, 0) around (1, 0) is sent as 360 degrees.
            if (sweep == 0 && n == 2) sweep = 360;
            if (v.arc.nSense == SENSE_CCW) sweep = -sweep;
            // Arc length is the angle in radians times the radius: 90 degrees at radius 1 gives
            // about 1.57 and goes out as an arc. The test below is strict, so a length equal to
            // the limit is marked straight.
            const double length = std::fabs(sweep) * arc.m_fRadius / kCodeDeg;
            if (length > kCodeShortArc) {
                const TPoint2d c = map(arc.m_centre);
                if (!m_scanner->ArcTo(c.x, c.y, sweep)) {
                    // When the card refuses the arc, the setting decides: either a straight mark
                    // to the end point with the error and fallback flags set, or the arc
                    // approximated by lines with neither flag set.
                    if (!d.UseSimulatingForBigArc) {
                        m_progress.arcError = 1;
                        m_progress.arcFallback = 1;
                        m_scanner->MarkTo(end.x, end.y);
                    } else {
                        const TPoint2d from = map(list.Point(i - 1));
                        // ArcByLines is given radians with the sign opposite to ArcTo's, hence
                        // both the minus and the division.
                        m_scanner->ArcByLines(c.x, c.y, from.x, from.y, -sweep / kCodeDeg, d.MaxHeightOfChord / 1000.0);
                    }
                }
            } else {
                if (!m_scanner->MarkTo(end.x, end.y)) m_progress.segmentError = 1;
            }
        }
        if (stopped()) return 0;
    }
    m_scanner->LaserGateOff(1);
    return 1;
}

// Follows the code dialog's runner when one is set and the job's otherwise, the same choice as in
// MarkCodes, so a stop reaches both.
int DVCutter::MarkCodeContour(DVDrill& drill) {
    CThreadRunner* runner = m_codeRunner ? m_codeRunner : &m_jobRunner;
    return SendCodeContour(
        drill, [this](const TPoint2d& p) { return ToScannerField(p); }, [runner] { return runner->stopFlag != 0; });
}

// SetBinaryFrameLasers gets the first chance, and if it reports success nothing else is sent.
// Fibre sources are passed over here for frequency and power; in a block run RunCodeLayerList sets
// the main one inside its list.
void DVCutter::SetCodeLaser(const TLayerCutPara& e, int freq, double power, bool second) {
    if (SetBinaryFrameLasers(freq, power, second)) return;
    for (XILaser* laser : {m_laser.get(), second ? m_laser2.get() : nullptr}) {
        if (!laser) continue;
        if (!IsFiberSource(laser)) {
            laser->SetFrequency(freq);
            laser->SetPower(power);
        }
        if (IsEdgewaveSn0910(laser)) laser->SetPulseWidth(static_cast<int>(e.DutyCycle));
    }
}

// Moves to the code position if asked to, sets scanner and laser, then sends codes and texts as
// one list and waits for it to finish. Marking parameters must be accepted before the list is
// opened, otherwise nothing is marked.
void DVCutter::MarkCodes() {
    const TQRCodeParaInfo& q = m_settings.QRCodePara.Info;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    CThreadRunner* runner = m_codeRunner ? m_codeRunner : &m_jobRunner;
    if (!m_scanner || !m_mcc) return;
    // In automatic processing with several roll sections the codes are marked on section 0 only.
    if (m_settings.GlobalPara.Info.UseAutoProcess && m_settings.CoilAutoProc.Info.ManySectionCut &&
        m_host->CurrentRollSection() != 0)
        return;
    XIMCC* serving = ServingMcc() ? ServingMcc() : m_mcc.get();
    double ox = 0, oy = 0;
    if (m_platform == 2) {
        serving->GetOrigin2(&ox, &oy);
    } else {
        serving->GetOrigin1(&ox, &oy);
    }
    // The configured position minus the platform's origin gives the move target: 120 with an
    // origin of 20 becomes 100. An array cell, if there is one, adds its own offset.
    double tx = q.MarkCodePosX - ox, ty = q.MarkCodePosY - oy;
    double cx = 0, cy = 0;
    if (m_host->ArrayCellOffset(&cx, &cy)) tx += cx, ty += cy;
    // With any other position type the codes are marked where the platform already stands.
    if (q.MarkCodePosType == 1)
        MovePlatformAndWait(runner, tx, ty, kCodeMoveTolerance, kCodeMoveTimeoutMs);
    // A stop during the move ends the run here, before a list is open.
    if (runner->stopFlag) return;

    TScanMarkPara mark{};
    // Only the duty cycle of this entry is used, as a pulse width; frequency and power come from
    // the code parameters.
    const TLayerCutPara& e = m_cut[1];
    mark.markSpeed = q.MarkSpeed;
    mark.jumpSpeed = q.JumpSpeed;
    // Negative delays become 0 first, because a cast of -1 to uint32_t would give 4294967295.
    mark.jumpDelay = static_cast<uint32_t>(std::max(q.JumpDelay.Get(), 0));
    mark.laserOnDelay = q.LaserOnDelay;
    mark.laserOffDelay = q.LaserOffDelay;
    mark.markDelay = static_cast<uint32_t>(std::max(q.MarkDelay.Get(), 0));
    mark.polygonDelay = static_cast<uint32_t>(std::max(q.PolygonDelay.Get(), 0));
    if (!m_scanner->SetMarkPara(mark)) return;
    SetCodeLaser(e, q.Freq, q.Power, false);

    m_scanner->BeginList(1);
    m_scanner->SetMatrix(d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22, 1);
    m_scanner->SetOffset(m_settings.DevicePara.Info.ScannerOffsetX, m_settings.DevicePara.Info.ScannerOffsetY, 1);
    const int repeats = q.RepeatCnt;
    // Marks each contour all its repeats before going on to the next, and returns false as soon as
    // one is stopped.
    const auto markAll = [&](bool texts) {
        for (DVDrill* drill : m_host->CodeMarkContours(texts)) {
            for (int k = 0; k < repeats; ++k) {
                if (!MarkCodeContour(*drill)) return false;
            }
        }
        return true;
    };
    const int mode = q.MarkMode;
    bool going = true;
    if (mode == 0 || mode == 2) {
        // The message has the contours made, so it must go out before markAll asks the host for
        // them. Its last argument is 0 for codes and 2 for texts.
        SendToWindow(MessageWindow::MainFrame, WM_MAKE_CODE_MARKS, 0, 0);
        going = markAll(false);
    }
    if (going && (mode == 1 || mode == 2)) {
        SendToWindow(MessageWindow::MainFrame, WM_MAKE_CODE_MARKS, 0, 2);
        if (mode == 2) {
            // Distance between the centres of code and text: half of each size plus the gap. Sizes
            // of 4 and 4 with offset 1 give 5, so for position 1 a text at y = 1 moves to y = -4.
            // Texts marked without codes are not shifted.
            const double away = q.TextSize / 2 + q.QRCodeSize / 2 + q.TextOffset;
            double u = 0, v = 0;
            switch (static_cast<int>(q.TextPosition)) {
                case 0: v = away; break;
                case 1: v = -away; break;
                case 2: u = -away; break;
                case 3: u = away; break;
                default: break;
            }
            // This changes the host's own contours, which markAll then fetches again already
            // shifted.
            for (DVDrill* drill : m_host->CodeMarkContours(true)) ShiftContour(*drill, u, v);
        }
        markAll(true);
    }
    // The list is closed even after a stop, and the loop below then halts the card and switches
    // the laser gate off.
    m_scanner->EndList();
    m_host->ClearCodeStatus();
    while (m_scanner->GetBusy(nullptr, nullptr, nullptr)) {
        if (runner->stopFlag) {
            m_scanner->Stop();
            m_scanner->LaserGateOff(0);
            break;
        }
        platform::SleepMs(kCodePollMs);
    }
}

// ---- the blocks through the code parameters ----

int DVCutter::ProcessBlocks(CThreadRunner* runner) {
    {
        // The job takes its own copy of the layer table under the lock, so parameters handed in
        // during the run do not alter it halfway.
        std::lock_guard<std::mutex> lock(m_jobInputMutex);
        m_cut = m_pendingCut;
    }
    m_host->SetCodeRunEvent();
    m_codeLayerDone = false;
    // In an automatic cycle whose time includes marking, the counters are set by hand and Start is
    // not called. The totals are 1 rather than 0.
    if (m_settings.GlobalPara.Info.ContainMarkLocTime && m_host->IsAutomaticCycle()) {
        m_progress.running = 1;
        m_progress.jumpError = m_progress.arcError = m_progress.segmentError = m_progress.arcFallback = 0;
        m_progress.unitsDone = m_progress.drillsDone = m_progress.blocksDone = 0;
        m_progress.refresh = 1;
        m_progress.unitsTotal = m_progress.drillsTotal = m_progress.blocksTotal = 1;
    } else {
        m_progress.Start(1, 1, 0);
    }
    for (const shared_ptr_s<DVBlock>& b : Blocks()) {
        m_progress.LimitToTotals();
        if (MoveToBlock(runner, *b, 0) != 1 || Stopped(runner)) break;
        bool end = false;
        // Layer codes run from 8 to 19. A code without drills in the block passes straight through
        // ProcessCodeLayer and leaves m_codeLayerDone false, so the search goes on to the next.
        for (int code = 8; code <= 19 && !end; ++code) {
            ProcessCodeLayer(runner, *b, code);
            if (runner && runner->stopFlag) {
                platform::SleepMs(kCodeSettleMs);
                end = true;
            } else if (m_codeLayerDone) {
                // The first list that completes ends the whole run: the counters jump to their
                // totals and no further layer or block is taken.
                platform::SleepMs(kCodeSettleMs);
                m_progress.drillsDone = m_progress.drillsTotal.load();
                m_progress.unitsDone = m_progress.unitsTotal.load();
                m_progress.blocksDone = m_progress.blocksTotal.load();
                end = true;
            } else {
                FinishLayerDrills(*b, code);
            }
        }
        if (end) break;
    }
    m_progress.running = 0;
    m_progress.endTime = LocalSeconds();
    // Brings the Z axis back to its height from the start of the run; a start height of 0 means no
    // move.
    if (m_settings.DevicePara.Info.HaveAxisZ && !m_settings.GlobalPara.Info.NoUseAxisZ && m_zAtStart != 0)
        m_mcc->MoveAxis(3, m_zAtStart);
    // The line count is cleared here and not in RunCodeLayerList, which resets only the last
    // position seen.
    m_countedLines = 0;
    return 1;
}

// Scanner speeds and delays come from the code parameters, laser frequency, power and pass count
// from the layer's entry. Returns 1 at once for a layer without drills, and 0 if the scanner
// refuses the parameters or the run is stopped or aborted.
int DVCutter::ProcessCodeLayer(CThreadRunner* runner, DVBlock& block, int layerCode) {
    int pending = 0;
    for (const Handle(GxEntity)& e : block.m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        // The contour model keeps no processed state: every drill of the layer is due.
        if (!d.IsNull() && d->m_nLayerId == layerCode) ++pending;
    }
    if (pending == 0) return 1;
    const TQRCodeParaInfo& q = m_settings.QRCodePara.Info;
    const TLayerCutPara& e = LayerEntry(layerCode);
    TScanMarkPara mark{};
    mark.markSpeed = q.MarkSpeed;
    mark.jumpSpeed = q.JumpSpeed;
    mark.jumpDelay = static_cast<uint32_t>(std::max(q.JumpDelay.Get(), 0));
    mark.laserOnDelay = q.LaserOnDelay;
    mark.laserOffDelay = q.LaserOffDelay;
    mark.markDelay = static_cast<uint32_t>(std::max(q.MarkDelay.Get(), 0));
    mark.polygonDelay = static_cast<uint32_t>(std::max(q.PolygonDelay.Get(), 0));
    SetCodeLaser(e, e.Freq, e.Power, m_settings.DevicePara.Info.UseDoubleLaser != 0);
    if (!m_scanner->SetMarkPara(mark)) return 0;
    if (RunCodeLayerList(e.RepeatCnt, runner, block, layerCode)) m_codeLayerDone = true;
    if (runner && (runner->stopFlag || runner->abortFlag)) return 0;
    m_progress.drillsDone += pending;
    m_progress.LimitToTotals();
    return 1;
}

// Sends the drills pass by pass, then polls until the card is idle. Returns 1 only if every drill
// was sent and the list ran out without a stop. layerCode chooses the parameters and the drills to
// finish; it does not filter what is sent.
int DVCutter::RunCodeLayerList(int passes, CThreadRunner* runner, DVBlock& block, int layerCode) {
    const TLayerCutPara& e = LayerEntry(layerCode);
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    const bool fiber = number != 26 && number != 36 && IsFiberSource(m_laser.get());
    // The burst value goes out before the list is opened, unlike frequency and power, which must
    // follow BeginList.
    if (fiber) m_laser->SetBurst(static_cast<int>(e.DutyCycle));
    if (!m_scanner->BeginList(1)) return 0;
    if (fiber) {
        // Fibre lasers take their settings from the list, in its order.
        if (number == 39) {
            m_laser->SetPower(e.Power);
            m_laser->SetFrequency(e.Freq);
        } else {
            m_laser->SetFrequency(e.Freq);
            m_laser->SetPower(e.Power);
        }
    }
    m_scanner->SetMatrix(d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22, 1);
    m_scanner->SetOffset(m_settings.DevicePara.Info.ScannerOffsetX, m_settings.DevicePara.Info.ScannerOffsetY, 1);
    MoveToBlock(runner, block, 0);
    int wraps = 0;
    // Without this reset, the first position of a new list would be below the last one of the
    // previous list and be taken for a wrap.
    m_lastLinePosition = 0;
    bool stopped = false;
    for (int k = 0; k < passes && !stopped; ++k) {
        for (const Handle(GxEntity)& entity : block.m_seqDrill) {
            Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
            if (drill.IsNull()) continue;
            if (!SendCodeDrill(block, *drill, runner, wraps)) {
                stopped = true;
                break;
            }
        }
    }
    FinishLayerDrills(block, layerCode);
    m_scanner->EndList();
    // Lines are still counted while the card works off the rest of the list, so progress goes on
    // after the last drill is sent.
    for (;;) {
        int position = 0;
        if (!m_scanner->GetBusy(&position, nullptr, nullptr)) break;
        CountCodeListLines(position, wraps);
        if (Stopped(runner)) {
            m_scanner->Stop();
            m_scanner->LaserGateOff(0);
            return 0;
        }
        platform::SleepMs(kCodePollMs);
    }
    return stopped ? 0 : 1;
}

int DVCutter::SendCodeDrill(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int& wraps) {
    const int result = SendCodeContour(
        drill, [this, &block, &drill](const TPoint2d& p) { return MapToField(p, block, drill); },
        [runner] { return Stopped(runner); });
    if (result) {
        // The card runs the list while it is still being sent: the bar follows it.
        int position = 0;
        // Every card gives its current line in the first value.
        m_scanner->GetBusy(&position, nullptr, nullptr);
        CountCodeListLines(position, wraps);
    }
    return result;
}

// Turns the wrapping position into a running total and adds only what is new since the last call.
// Positions 7000, 7990, 10 and 500 add 7000, 990, 20 and 490, together 8500, because wraps becomes
// 8000 at the third.
void DVCutter::CountCodeListLines(int position, int& wraps) {
    // The card counts its lines modulo 8000: a position below the last one seen wrapped.
    if (position < m_lastLinePosition) wraps += kCodeWrap;
    // On this scanner the lines do not move the progress bar, but the totals below are still kept
    // up to date.
    if (std::strcmp(m_scanner->GetName(), "MCC_QOR_SCAN") != 0) {
        m_progress.unitsDone += wraps + position - m_countedLines;
        m_progress.LimitToTotals();
    }
    m_countedLines = wraps + position;
    m_lastLinePosition = position;
}

// Restyles the layer's drills first and tells the host once for all of them; a layer without
// drills causes no notification.
void DVCutter::FinishLayerDrills(DVBlock& block, int layerCode) {
    bool changed = false;
    for (const Handle(GxEntity)& e : block.m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        if (d.IsNull() || d->m_nLayerId != layerCode) continue;
        d->ApplyEngineStyle();
        changed = true;
    }
    // The view redraws the processed drills under its drawing lock.
    if (changed) m_host->LayerDrillsFinished(block, layerCode);
}
