// The cleaning pass: after a layer of a block is cut, the same contours once more (or
// several times) with their own power and mark speed, to clear what the cut left.
#include <algorithm>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// Each poll of a running list is followed by this sleep, so a stop request is noticed about 50 ms
// late at worst, plus the time of the poll itself.
constexpr uint32_t kListPollMs = 50;
constexpr double kMaxOnTimeUs = 100;

}  // namespace

// Returns 0 when the pass was stopped and 1 otherwise, including when there is nothing to clean.
// The drills are collected before BeginList, so a layer without any opens no list.
int DVCutter::CleanCutLayer(DVBlock& block, CThreadRunner* runner, int layerCode, int enable) {
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    if (g.ClearRepeatCount < 1 || !g.UseCleanCut || !enable || block.m_seqDrill.IsEmpty() || !m_scanner) return 1;
    std::vector<DVDrill*> drills;
    for (const Handle(GxEntity)& e : block.m_seqDrill) {
        // DownCast gives a null handle for entities that are not drills. The raw pointers stay
        // valid because the block's sequence keeps holding the handles.
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(e);
        if (!drill.IsNull() && drill->m_nLayerId == layerCode) drills.push_back(drill.get());
    }
    if (drills.empty()) return 1;
    const TLayerCutPara& e = LayerEntry(layerCode);

    m_scanner->BeginList(1);
    m_scanner->SetMatrix(d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22, 1);
    m_scanner->SetOffset(m_settings.DevicePara.Info.ScannerOffsetX, m_settings.DevicePara.Info.ScannerOffsetY, 1);
    if (IsRollSectionMode()) SendFieldCorrection(block, 0);

    const int f = e.Freq;
    // Pulse period in microseconds: 40000 Hz gives 25, and a ClearPower of 30 then means 7.5 on
    // and 17.5 off. A frequency of 0 gives period 0 and on time 0 instead of a division by zero.
    const double period = f > 0 ? 1000000.0 / f : 0;
    double analog = 0;
    if (g.LaserType != 0) {
        const double on = std::clamp(g.ClearPower * period / 100, 0.0, kMaxOnTimeUs);
        m_scanner->SendLine(FormatC("G12X%gY%g", on, period - on));
        m_scanner->SendLine(FormatC("G13X%gY%g", on, period - on));
    } else {
        // Here the on time keeps the layer's own cutting power; the cleaning power acts through
        // the analog voltage looked up below. In the other branch the on time itself carries
        // ClearPower.
        const double on = std::clamp(e.Power * period / 100, 0.0, kMaxOnTimeUs);
        m_scanner->SendLine(FormatC("G12X%gY%g", on, period - on));
        LookupPowerMap(f / 1000, g.ClearPower, g.ClearPower, &analog, nullptr);
        const double limited = std::clamp(analog, 0.0, d.MaxAnalogVolt.Get());
        m_scanner->SendLine(FormatC("M13D%.4f", limited));
        m_scanner->SendLine(FormatC("M14D%.4f", limited));
    }
    if (d.TeldaVerson == 1 && m_mcc) m_mcc->Send(FormatC("#%dD%.4f", d.AxisCtrlAnalogVolt.Get(), analog).c_str());

    TScanMarkPara mark;
    // Only the mark speed belongs to cleaning; jump speed and delays stay those of the layer's
    // cut.
    mark.markSpeed = g.ClearMarkSpeed;
    mark.jumpSpeed = e.JumpSpeed;
    mark.jumpDelay = static_cast<uint32_t>(e.JumpDelay);
    mark.laserOnDelay = e.LaserOnDelay;
    mark.laserOffDelay = e.LaserOffDelay;
    mark.markDelay = static_cast<uint32_t>(e.MarkDelay);
    mark.polygonDelay = static_cast<uint32_t>(e.PolygonDelay);
    m_scanner->SetMarkPara(mark);

    int wraps = 0;
    for (DVDrill* drill : drills) {
        const bool closed = IsListClosed(CutList(*drill));
        for (int k = 0; k < g.ClearRepeatCount; ++k) {
            // A closed contour ends where it began, so its repeats run on without a jump, while an
            // open one must jump back each time. With three repeats a closed contour jumps once,
            // an open one three times.
            const int first = (!closed || k == 0) ? 1 : 0;
            if (!SendCleanDrill(block, *drill, runner, wraps, first)) return 0;
        }
    }
    m_scanner->EndList();
    while (m_scanner->GetBusy(nullptr, nullptr, nullptr)) {
        if (Stopped(runner)) {
            m_scanner->Stop();
            m_scanner->LaserOff();
            return 0;
        }
        platform::SleepMs(kListPollMs);
    }
    return 1;
}

// Returns 0 only on a stop. A refused move sets its progress flag and the remaining vertices are
// still sent.
int DVCutter::SendCleanDrill(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int& wraps, int first) {
    const DVVertexList& list = CutList(drill);
    if (list.IsEmpty() || !m_scanner) return 1;
    const int n = list.Length();
    if (first) {
        const TPoint2d s = MapToField(list.First().pt, block, drill);
        if (!m_scanner->JumpTo(s.x, s.y)) m_progress.jumpError = 1;
    }
    // Vertices count from 1 and each describes the piece leading to it, so the loop starts at 2
    // and takes an arc's start from the vertex before.
    for (int i = 2; i <= n; ++i) {
        const DVPolyVertex& v = list.Value(i);
        const TPoint2d p = MapToField(v.pt, block, drill);
        if (v.IsArc()) {
            const TPoint2d a = MapToField(list.Point(i - 1), block, drill);
            const TPoint2d q = MapToField(v.arc.Centre(), block, drill);
            SendArcPiece(a, p, q, v.arc.nSense, n == 2, false, false, false);
        } else if (!m_scanner->MarkTo(p.x, p.y)) {
            m_progress.segmentError = 1;
        }
        if (Stopped(runner)) {
            m_scanner->SetLaserOnDelayOffset(0);
            return 0;
        }
    }
    if (m_lastLinePosition > 0) ++wraps;
    AdvanceProgress(wraps);
    return 1;
}
