// One-dimensional on-the-fly cutting: fly units (block rows or columns), their windows,
// the band ordering of the drills, window speeds from the scanner time estimate, the
// stage's motion programme and the scan board's list with its window sync lines.
#include "app/executor/fly_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/devices/device_notice.h"
#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/executor/executor_texts.h"
#include "app/executor/executor_utils.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/thread_runner.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// The board starts its list once this many lines are queued, so long units start
// cutting before their list is complete.
constexpr int kStreamThreshold = 8000;
// Pause between polls while CutFlyUnit waits for the scan board and then for the stage programme
// to finish.
constexpr int kPollMs = 50;
// Pause between position checks while the stage travels to the fly start.
constexpr int kStartPollMs = 20;
// Pause after a failed unit before the job's progress is marked as ended.
constexpr int kFailureSettleMs = 300;
// Drills closer than this along the travel are ordered across it instead.
constexpr double kSameTravel = 1.0;

// The centre of the outside box decides which band a drill belongs to. The order inside a sub-band
// goes by the first vertex instead.
TPoint2d DrillCentre(DVDrill& drill) {
    const TBoundRect box = drill.GetOutsideRect(0);
    return {(box.fMinX + box.fMaxX) / 2, (box.fMinY + box.fMaxY) / 2};
}

// A drill without vertices yields a default point, so sorting does not ask an empty sequence for
// its first element.
TPoint2d FirstVertex(const DVDrill& drill) {
    return drill.m_seqVertex.IsEmpty() ? TPoint2d{} : drill.m_seqVertex.First().pt;
}

int ClampIndex(double value, int count) {
    // Negative values (drills before the edge) go to the first band.
    if (!(value >= 0)) return 1;
    // The limit is applied while the value is still a double, because converting a huge value to
    // int first would be undefined.
    const double i = std::floor(value) + 1;
    return static_cast<int>(std::min<double>(i, count));
}

// Any direction other than the two X ones is treated as travel along Y, so a new direction value
// would need a look at every caller.
bool IsAlongX(int direction) { return direction == kFlyPlusX || direction == kFlyMinusX; }

}  // namespace

std::string CFlyScan::Text(const char* simplified, const char* english, const char* traditional) const {
    return SelectLangText(m_cutter.Language(), simplified, english, traditional);
}

void CFlyScan::SaveProgramLog(const std::string& line) {
    if (m_cutter.Settings().ControlPara.Info.CNCWriteFile) m_cutter.Scanner()->SaveProgram(line);
}

// ---- the job ----

int CFlyScan::CutJob(CThreadRunner* runner, const std::vector<shared_ptr_s<DVBlock>>& blocks, int rows, int columns,
                     int alongX) {
    CParaStore& s = m_cutter.Settings();
    XIMCC* mcc = m_cutter.Mcc();
    XIScanner* scanner = m_cutter.Scanner();
    m_flyStartX = m_flyStartY = 0;
    m_descriptions.clear();
    m_alongX = alongX != 0;
    // Flying along X makes a unit of each row, flying along Y one of each column.
    const int units = m_alongX ? rows : columns;
    const int perUnit = m_alongX ? columns : rows;
    for (int j = 1; j <= units; ++j) {
        std::string text = "Block,0,0,0,0";
        for (int k = 1; k <= perUnit; ++k) {
            // The blocks must arrive unit by unit. With 2 rows of 3 columns flown along X, unit 2
            // begins at index 3; flown along Y the same call expects the two blocks of column 1
            // first. Slots that are null or past the end are skipped.
            const size_t at = static_cast<size_t>((j - 1) * perUnit + k - 1);
            if (at >= blocks.size() || !blocks[at]) continue;
            const DVBlock& b = *blocks[at];
            text += FormatC("|%.3f,%.3f,%.3f,%.3f", b.m_fCenterX, b.m_fCenterY, b.m_fWidth, b.m_fHeight);
        }
        // Pushed even when the unit has no blocks, so that unit j always finds its text at index j
        // - 1.
        m_descriptions.push_back(text);
    }

    double ox = 0, oy = 0;
    mcc->GetOrigin1(&ox, &oy);
    const std::string z = FormatC("FG Z%.4f,%.4f", ox, oy);
    mcc->Send(z.c_str());
    m_logZ = "|" + z;
    // Queued mode is switched on before the buffer is opened, so the early return below has to
    // switch it off again itself.
    scanner->SetQueuedMode(1, 1);
    if (!mcc->OpenBuffer()) {
        scanner->SetQueuedMode(0, 1);
        // Nothing was cut: the job must not be reported as finished.
        CLogger::GetInstance()->WriteLine(CLogger::ERROR,
                                          "Fly cutting: the controller's programme buffer could not be opened");
        return 0;
    }
    mcc->Send("R");

    const int mode = s.DevicePara.Info.AxisCtrlMode;
    // In modes 2 and 3 with automatic processing the refresh flag starts at 0. As the last layer
    // code starts at 8 and layer index 0 also gives code 8, SetUpLaser then leaves the laser's
    // frequency and power as they are and sets just the analog power. In the other cases the first
    // unit that is cut writes the laser settings.
    m_laserRefresh = (mode == 2 || mode == 3) ? (s.GlobalPara.Info.UseAutoProcess ? 0 : 1) : 1;
    m_lastLaserLayerCode = 8;

    int result = 1;
    for (int j = 1; j <= units; ++j) {
        m_firstUnit = j == 1;
        m_layerIndex = 0;
        m_unit = TFlyUnit{};
        BuildFlyUnit(blocks, j, perUnit);
        // The stop flag is read after the pause gate, so a stop given during a pause is noticed
        // before more work begins. The same pair follows planning and cutting.
        m_cutter.WaitPauseGate();
        if (runner && runner->stopFlag) {
            result = 0;
            break;
        }
        // A unit without drills still leaves its description and a Finish in the programme log,
        // but the stage and the scanner are not involved.
        if (m_unit.drills.empty()) {
            SaveProgramLog(m_unit.description);
            SaveProgramLog("Finish");
            continue;
        }
        PlanFlyUnit(runner);
        m_cutter.WaitPauseGate();
        if (runner && runner->stopFlag) {
            result = 0;
            break;
        }
        const int code = CutFlyUnit(runner);
        // The stop flag comes before the progress update: a unit that was finished under a pending
        // stop ends the job and is not added to blocksDone.
        if (code == kFlyUnitDone) {
            m_cutter.WaitPauseGate();
            if (runner && runner->stopFlag) {
                result = 0;
                break;
            }
            m_cutter.Progress().blocksDone = j;
            continue;
        }
        platform::SleepMs(kFailureSettleMs);
        m_cutter.Progress().endTime = LocalSeconds();
        m_cutter.Progress().running = 0;
        result = 0;
        // A stop by the operator ends the job without a message; the texts below are for real
        // failures.
        if ((runner && runner->stopFlag) || code == kFlyStopped) break;
        // The text is empty for kFlyStartNotReached, because MoveToFlyStart has already shown its
        // own alarm or message by then.
        const std::string text = FailureText(j, code);
        if (!text.empty()) {
            ShowDeviceMessage(text, "Corvane", 0);
            CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
        }
        break;
    }
    // Every way out of the loop passes here, so queued mode and the programme buffer are closed
    // after success, stop and failure alike.
    scanner->SetQueuedMode(0, 1);
    mcc->CloseBuffer();
    return result;
}

// Returns an empty string for codes that have no text, which CutJob takes as nothing to show.
std::string CFlyScan::FailureText(int unit, int code) const {
    const char* reason = nullptr;
    switch (code) {
        case kFlyListNotOpened: reason = "打开振镜缓冲区失败！"; break;
        case kFlyDrillFailed: reason = "当前飞行切割失败！"; break;
        case kFlyGalvoOverflow: reason = "振镜飞行溢出！"; break;
        default: return {};
    }
    return FormatC("飞行单元%d出错！错误代码：[%d],", unit, code) + reason;
}

// ---- building and planning a unit ----

void CFlyScan::BuildFlyUnit(const std::vector<shared_ptr_s<DVBlock>>& blocks, int unit, int perUnit) {
    // Gathers the unit's blocks and drills, then derives travel direction and extent from the
    // first and last block. The drills are held as plain pointers, so the caller's blocks and
    // their drill sequences must stay unchanged until the unit is cut.
    const TFlyCutParaInfo& fly = m_cutter.Settings().FlyCutPara.Info;
    TFlyUnit& u = m_unit;
    std::vector<DVBlock*> unitBlocks;
    for (int k = 1; k <= perUnit; ++k) {
        const size_t at = static_cast<size_t>((unit - 1) * perUnit + k - 1);
        if (at < blocks.size() && !!blocks[at]) unitBlocks.push_back(blocks[at].get());
    }
    if (static_cast<size_t>(unit - 1) < m_descriptions.size()) u.description = m_descriptions[static_cast<size_t>(unit - 1)];
    size_t vertices = 0;
    for (DVBlock* b : unitBlocks) {
        std::vector<TFlyDrill> list;
        for (const Handle(GxEntity)& e : b->m_seqDrill) {
            Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
            // Entities in the drill sequence that are not drills fail the downcast and are passed
            // over.
            if (d.IsNull()) continue;
            list.push_back({b, d.get()});
            u.drills.push_back({b, d.get()});
            vertices += static_cast<size_t>(CutList(*d).Length());
        }
        // A block without drills contributes an empty list on purpose: PlanFlyUnit pairs window i
        // with list i, and leaving one out would shift the later blocks into the wrong windows.
        u.blockDrills.push_back(std::move(list));
    }
    if (!u.drills.empty()) u.meanVertices = static_cast<double>(vertices) / static_cast<double>(u.drills.size());
    if (unitBlocks.empty()) return;
    const DVBlock& first = *unitBlocks.front();
    const DVBlock& last = *unitBlocks.back();
    u.blockWidth = first.m_fWidth;
    u.blockHeight = first.m_fHeight;
    // Block centres are platform coordinates while the stage programme uses machine coordinates,
    // hence the origin added to each start and end.
    double ox = 0, oy = 0;
    m_cutter.Mcc()->GetOrigin1(&ox, &oy);
    if (m_alongX) {
        // The order of the blocks decides the direction. A single block compares equal, which
        // selects minus X here, whereas the test for Y below includes equality and selects plus Y.
        if (last.m_fCenterX > first.m_fCenterX) {
            u.direction = kFlyPlusX;
            // The travel runs from the outer edge of the first block to the outer edge of the
            // last. With centres 10 and 30, width 4 and origin 100 it goes from 108 to 132; in the
            // opposite direction it goes from 132 to 108.
            u.startX = first.m_fCenterX - first.m_fWidth / 2 + ox;
            u.endX = last.m_fCenterX + last.m_fWidth / 2 + ox;
        } else {
            u.direction = kFlyMinusX;
            u.startX = first.m_fCenterX + u.blockWidth / 2 + ox;
            u.endX = last.m_fCenterX - u.blockWidth / 2 + ox;
        }
        // The cross axis stays at the first block's centre for the whole unit.
        u.startY = u.endY = first.m_fCenterY + oy;
        u.speed = fly.FlyJumpVelX;
    } else {
        if (last.m_fCenterY >= first.m_fCenterY) {
            u.direction = kFlyPlusY;
            u.startY = first.m_fCenterY - u.blockHeight / 2 + oy;
            u.endY = last.m_fCenterY + u.blockHeight / 2 + oy;
        } else {
            u.direction = kFlyMinusY;
            u.startY = first.m_fCenterY + u.blockHeight / 2 + oy;
            u.endY = last.m_fCenterY - u.blockHeight / 2 + oy;
        }
        u.startX = u.endX = first.m_fCenterX + ox;
        u.speed = fly.FlyJumpVelY;
    }
    u.followUs = fly.GalvoFollowTimeUs;
}

// Gives the number of passes for the current layer. UseTurnCnt chooses between TurnCnt and
// RepeatCnt, and modes 2 and 3 can replace the layer's value with the coil's or with the sum of
// the dynamic groups. PlanFlyUnit and CutFlyUnit both ask here, so the window speed is based on
// the count that is cut.
int CFlyScan::PassCount() const {
    CParaStore& s = m_cutter.Settings();
    const TFlyCutParaInfo& fly = s.FlyCutPara.Info;
    const TCoilAutoProcInfo& coil = s.CoilAutoProc.Info;
    const TLayerCutPara& e = m_cutter.LayerEntry(m_layerIndex + 8);
    const int mode = s.DevicePara.Info.AxisCtrlMode;
    if (mode != 2 && mode != 3) return fly.UseTurnCnt ? e.TurnCnt : e.RepeatCnt;
    const bool dynamic = m_cutter.IsDynamicModeActive();
    int total = 0;
    if (dynamic) {
        TDynamicCutPara record;
        // Without a current record the dynamic total is the compensation alone.
        total = fly.CutCountCompensate;
        if (s.DynamicCutParaList.GetCurrent(record)) {
            total += record.Count[0] + record.Count[1];
            // The first two groups always count; the others do so up to the first one below 1.
            // Counts 2, 3, 4, 0, 5, 0 with a compensation of 1 give 1 + 2 + 3 + 4 = 10, and the 5
            // behind the gap is left out. CutFlyUnit builds its group ends by the same rule, so
            // the two must change together.
            for (size_t g = 2; g < 6 && record.Count[g] >= 1; ++g) total += record.Count[g];
        }
    }
    // In automatic processing the dynamic total matters just when the layer's parameters are in
    // use; otherwise the coil's own counts apply.
    if (s.GlobalPara.Info.UseAutoProcess) {
        if (coil.UseLayerPara) return dynamic ? total : (fly.UseTurnCnt ? e.TurnCnt : e.RepeatCnt);
        return fly.UseTurnCnt ? coil.TurnCnt : coil.RepeatCnt;
    }
    if (fly.UseTurnCnt) return dynamic ? total : e.TurnCnt;
    return dynamic ? total : e.RepeatCnt;
}

// Sorts one band into strips across the travel, counted from the given edge, and runs through the
// strips in a serpentine. The edge is a machine coordinate, and fromLower tells whether offsets
// grow upward or downward from it.
void CFlyScan::OrderSubBands(std::vector<TFlyDrill>& band, double edge, bool fromLower) {
    const TFlyCutParaInfo& fly = m_cutter.Settings().FlyCutPara.Info;
    const bool alongX = IsAlongX(m_unit.direction);
    const double extent = alongX ? m_unit.blockHeight : m_unit.blockWidth;
    const double width = fly.MinorBowBandLen;
    // An extent of 50 with strips of 20 gives floor(2.5) + 1 = 3. An exact multiple also gets one
    // extra strip, so a drill lying right on the far edge has a place. A width of zero or less
    // puts everything into one strip.
    const int count = width > 0 ? static_cast<int>(std::floor(extent / width)) + 1 : 1;
    double ox = 0, oy = 0;
    m_cutter.Mcc()->GetOrigin1(&ox, &oy);
    const double crossOrigin = alongX ? oy : ox;
    std::vector<std::vector<TFlyDrill>> subs(static_cast<size_t>(count));
    for (const TFlyDrill& d : band) {
        const TPoint2d c = DrillCentre(*d.drill);
        // Drill centres are platform coordinates, so the origin is added before they are compared
        // with the edge.
        const double cross = (alongX ? c.y : c.x) + crossOrigin;
        const double offset = fromLower ? cross - edge : edge - cross;
        const int index = width > 0 ? ClampIndex(offset / width, count) : 1;
        subs[static_cast<size_t>(index - 1)].push_back(d);
    }
    band.clear();
    // Counts just the strips that hold drills. If empty ones counted too, two neighbouring filled
    // strips could run the same way and cost a long jump back.
    int m = 0;
    for (std::vector<TFlyDrill>& sub : subs) {
        if (sub.empty()) continue;
        const bool ascending = m % 2 == 0;
        // Along the travel, serpentine; drills level within 1 mm go by the cross axis.
        std::stable_sort(sub.begin(), sub.end(), [&](const TFlyDrill& a, const TFlyDrill& b) {
            // Compares first vertices, not box centres.
            const TPoint2d pa = FirstVertex(*a.drill), pb = FirstVertex(*b.drill);
            const double ta = alongX ? pa.x : pa.y, tb = alongX ? pb.x : pb.y;
            if (std::fabs(ta - tb) <= kSameTravel) {
                const double ca = alongX ? pa.y : pa.x, cb = alongX ? pb.y : pb.x;
                return ca < cb;
            }
            return ascending ? ta < tb : ta > tb;
        });
        band.insert(band.end(), sub.begin(), sub.end());
        ++m;
    }
}

// Divides a window into bands along the travel and has OrderSubBands sort each one, entering
// neighbouring filled bands from opposite edges. The drills are put back in that order, which is
// the order in which CutFlyUnit sends them.
void CFlyScan::SplitBands(TFlyWindow& window, bool& parity) {
    const TFlyCutParaInfo& fly = m_cutter.Settings().FlyCutPara.Info;
    const int dir = m_unit.direction;
    const bool alongX = IsAlongX(dir);
    const double bandLen = fly.MainBowBandLen;
    // A window of 100 with bands of 30 gives floor(3.33) + 1 = 4 bands; a band length of zero or
    // less gives a single band.
    const int count = bandLen > 0 ? static_cast<int>(std::floor(fly.FlyDist / bandLen)) + 1 : 1;
    double ox = 0, oy = 0;
    m_cutter.Mcc()->GetOrigin1(&ox, &oy);
    const double travelOrigin = alongX ? ox : oy;
    const double start = alongX ? window.startX : window.startY;
    std::vector<std::vector<TFlyDrill>> bands(static_cast<size_t>(count));
    for (const TFlyDrill& d : window.drills) {
        const TPoint2d c = DrillCentre(*d.drill);
        const double travel = (alongX ? c.x : c.y) + travelOrigin;
        // Measured in the direction of travel, so band 1 is the one reached first in either
        // direction. A centre before the window falls into band 1 and one beyond its end into the
        // last band, so no drill is lost.
        const double offset = (dir == kFlyPlusX || dir == kFlyPlusY) ? travel - start : start - travel;
        const int index = bandLen > 0 ? ClampIndex(offset / bandLen, count) : 1;
        bands[static_cast<size_t>(index - 1)].push_back(d);
    }
    const double cross = alongX ? m_unit.startY : m_unit.startX;
    const double extent = alongX ? m_unit.blockHeight : m_unit.blockWidth;
    window.drills.clear();
    int k = 0;
    for (std::vector<TFlyDrill>& band : bands) {
        if (band.empty()) continue;
        // With parity true the first filled band starts at the upper edge and the second at the
        // lower; with parity false it is the other way round.
        const bool fromLower = (k % 2) == (parity ? 1 : 0);
        OrderSubBands(band, fromLower ? cross - extent / 2 : cross + extent / 2, fromLower);
        window.drills.insert(window.drills.end(), band.begin(), band.end());
        ++k;
    }
    // Flipped once per window that has drills, since PlanFlyUnit does not call this for empty
    // ones.
    parity = !parity;
}

void CFlyScan::PlanFlyUnit(CThreadRunner* runner) {
    CParaStore& s = m_cutter.Settings();
    const TFlyCutParaInfo& fly = s.FlyCutPara.Info;
    TFlyUnit& u = m_unit;
    const int dir = u.direction;
    const bool alongX = IsAlongX(dir);
    // A window length that is not positive is replaced by 1, which keeps the divisions below
    // defined.
    const double dist = fly.FlyDist > 0 ? fly.FlyDist.Get() : 1.0;
    const double length = alongX ? std::fabs(u.endX - u.startX) : std::fabs(u.endY - u.startY);
    // A travel of 300 with windows of 100 gives 4 windows. With three blocks the fourth stays
    // without drills and is skipped by both the stage programme and the scanner list.
    const int count = static_cast<int>(std::floor(length / dist)) + 1;
    const double sign = (dir == kFlyMinusX || dir == kFlyMinusY) ? -1 : 1;
    u.windows.clear();
    // Starts anew for each unit, so its first window with drills enters from the upper edge.
    bool parity = true;
    for (int i = 1; i <= count; ++i) {
        TFlyWindow w;
        w.length = dist;
        // Windows are laid out in the direction of travel. Going minus from 500 with a length of
        // 100, window 2 runs from 400 to 300.
        const double a = (alongX ? u.startX : u.startY) + sign * (i - 1) * dist;
        const double b = (alongX ? u.startX : u.startY) + sign * i * dist;
        if (alongX) {
            w.startX = a, w.endX = b, w.startY = w.endY = u.startY;
        } else {
            w.startY = a, w.endY = b, w.startX = w.endX = u.startX;
        }
        // Window i receives the drills of block i by index, not by position.
        if (static_cast<size_t>(i) <= u.blockDrills.size()) {
            for (const TFlyDrill& d : u.blockDrills[static_cast<size_t>(i - 1)]) {
                // Breaking off leaves an incomplete window, which does no harm because CutJob
                // looks at the stop flag again before it cuts the unit.
                if (runner && runner->stopFlag) break;
                w.drills.push_back(d);
            }
            // Band sorting follows, so this reversal shows just where the stable sort regards
            // drills as equal.
            if (sign < 0) std::reverse(w.drills.begin(), w.drills.end());
        }
        if (!w.drills.empty()) SplitBands(w, parity);
        u.windows.push_back(std::move(w));
    }

    const int passes = PassCount();
    const double rest = fly.FlySegDrillTimeRestNew;
    for (TFlyWindow& w : u.windows) {
        if (w.drills.empty()) continue;
        const double t = EstimateWindowTime(w.drills, passes);
        // The stage may take the cutting time plus a reserve for one window. A length of 100, a
        // time of 2 and a rest of 0.25 give 100 / (1.25 × 2) = 40. An estimate of zero has no
        // quotient and takes the maximum, which also caps the computed speed.
        double speed = t > 0 ? dist / ((rest + 1) * t) : fly.FlyProcVelMaxY.Get();
        w.speed = std::min(speed, fly.FlyProcVelMaxY.Get());
    }
    if (m_firstUnit) {
        auto first = std::find_if(u.windows.begin(), u.windows.end(), [](const TFlyWindow& w) { return !w.drills.empty(); });
        if (first != u.windows.end()) {
            double ox = 0, oy = 0;
            m_cutter.Mcc()->GetOrigin1(&ox, &oy);
            m_firstWindowX = first->startX - ox;
            m_firstWindowY = first->startY - oy;
        }
    }
}

// Adds up the scanner time of a window's drills over their passes, following the way CutFlyUnit
// repeats them: whole rounds in turn mode, otherwise repeats of each drill.
double CFlyScan::EstimateWindowTime(const std::vector<TFlyDrill>& drills, int passes) {
    CParaStore& s = m_cutter.Settings();
    const TFlyCutParaInfo& fly = s.FlyCutPara.Info;
    // No passes give a time of zero, for which PlanFlyUnit uses the maximum speed.
    if (passes <= 0) return 0;
    double total = 0;
    if (fly.UseTurnCnt) {
        double one = 0;
        for (const TFlyDrill& d : drills) {
            double t = 0;
            m_cutter.EstimateDrillTime(*d.drill, &t, 1, m_layerIndex);
            one += t;
        }
        // In turn mode each round visits the drills anew, so one round is estimated and
        // multiplied.
        return passes * one;
    }
    const bool dynamic = m_cutter.IsDynamicModeActive();
    for (const TFlyDrill& d : drills) {
        int n = passes;
        int kind = 0;
        if (m_cutter.IsSmallDrill(*d.drill, &kind)) {
            // Small features change the pass count: with 10 passes and a plus value of 3 they get
            // 7, in dynamic mode 13. A reduction as large as the count itself is ignored, so at
            // least one pass remains.
            int r = kind ? s.CoilAutoProc.Info.SmallRectDrillRepeatCountPlus : s.CoilAutoProc.Info.SmallDrillRepeatCountPlus;
            if (dynamic) r = -r;
            if (r < n) n -= r;
        }
        for (int k = 0; k < n; ++k) {
            double t = 0;
            // Just the first pass is estimated with the flag set; the repeats follow on the same
            // drill.
            m_cutter.EstimateDrillTime(*d.drill, &t, k == 0 ? 1 : 0, m_layerIndex);
            total += t;
        }
    }
    return total;
}

// ---- the stage's programme ----

void CFlyScan::LoadMotionProgram() {
    const TFlyCutParaInfo& fly = m_cutter.Settings().FlyCutPara.Info;
    XIMCC* mcc = m_cutter.Mcc();
    const TFlyUnit& u = m_unit;
    // Run-up and run-out are signed against and along the travel. Flying plus X from 108 with a
    // run-up of 20, the stage starts at 88 and is already moving when it reaches the window.
    double upX = 0, upY = 0, outX = 0, outY = 0;
    switch (u.direction) {
        case kFlyPlusX: upX = -fly.FlyAccVelAreaDistX, outX = fly.FlyDecVelAreaDistX; break;
        case kFlyMinusX: upX = fly.FlyAccVelAreaDistX, outX = -fly.FlyDecVelAreaDistX; break;
        case kFlyPlusY: upY = -fly.FlyAccVelAreaDistY, outY = fly.FlyDecVelAreaDistY; break;
        default: upY = fly.FlyAccVelAreaDistY, outY = -fly.FlyDecVelAreaDistY; break;
    }
    const double jumpSpeed = IsAlongX(u.direction) ? fly.FlyJumpVelX.Get() : fly.FlyJumpVelY.Get();
    // Finds the last window with drills, as that is where the run-out has to be added.
    int n = 0;
    size_t last = 0;
    for (size_t i = 0; i < u.windows.size(); ++i) {
        if (!u.windows[i].drills.empty()) ++n, last = i;
    }
    m_programLines.clear();
    // Sends a line to the controller and keeps it for the programme log; G95 is sent but not
    // logged.
    const auto line = [&](const std::string& text) {
        mcc->SendLine(text.c_str());
        if (text != "G95") m_programLines.push_back(text);
    };
    mcc->Send("gatgat");
    const std::string sLine = FormatC("FG S%.4f,%.4f", u.startX + upX, u.startY + upY);
    mcc->Send(sLine.c_str());
    m_logS = "|" + sLine;
    const std::string tLine = FormatC("FG T%d", u.followUs);
    mcc->Send(tLine.c_str());
    m_logT = "|" + tLine;

    // Empty windows before the first filled one are dropped, because the stage is sent straight to
    // that window's run-up. Later gaps set afterEmpty.
    bool first = true, afterEmpty = false;
    for (size_t i = 0; i < u.windows.size(); ++i) {
        const TFlyWindow& w = u.windows[i];
        if (w.drills.empty()) {
            if (!first) afterEmpty = true;
            continue;
        }
        // The run-out carries the stage beyond the last filled window, so that its stopping falls
        // outside the area being cut. Windows before it end exactly at their border and pass into
        // the next speed.
        const bool runOut = first ? n == 1 : i == last;
        const std::string end = FormatC("G01X%.4fY%.4f", w.endX + (runOut ? outX : 0), w.endY + (runOut ? outY : 0));
        if (first) {
            line(FormatC("G06D%.4f", u.speed));
            line(FormatC("G06D%.4f", fly.FlyJumpVelX.Get()));
            // Kept in machine coordinates, because MoveToFlyStart later waits for the stage at
            // this very point.
            m_flyStartX = w.startX + upX;
            m_flyStartY = w.startY + upY;
            line(FormatC(fly.UseSpotMoveFly ? "G00X%.4fY%.4f" : "G01X%.4fY%.4f", m_flyStartX, m_flyStartY));
            line("G95");
            // The speed line must come before the move it applies to; each filled window brings
            // its own.
            line(FormatC("G06D%.4f", w.speed));
            line(end);
            first = false;
            afterEmpty = false;
            continue;
        }
        if (afterEmpty) {
            // Empty windows are crossed at the jump speed up to the next run-up.
            line(FormatC("G06D%.4f", jumpSpeed));
            line(FormatC("G01X%.4fY%.4f", w.startX + upX, w.startY + upY));
            afterEmpty = false;
        }
        line(FormatC("G06D%.4f", w.speed));
        line(end);
    }
    line("G04D0");
    mcc->Send("endgat");
    if (m_firstUnit) {
        for (const TFlyWindow& w : u.windows) {
            if (w.drills.empty()) continue;
            m_firstWindowX = w.startX;
            m_firstWindowY = w.startY;
            break;
        }
    }
    // Writes the programme once more as text, with a bar before the lines that belong to the block
    // opened by the description.
    if (m_cutter.Settings().ControlPara.Info.CNCWriteFile) {
        XIScanner* scanner = m_cutter.Scanner();
        scanner->SaveProgram(u.description);
        scanner->SaveProgram("MTBUF");
        scanner->SaveProgram("gatgat");
        scanner->SaveProgram(m_logZ);
        scanner->SaveProgram(m_logS);
        scanner->SaveProgram(m_logT);
        for (const std::string& l : m_programLines) scanner->SaveProgram("|" + l);
        scanner->SaveProgram("|endgat");
    }
}

// ---- cutting a unit ----

void CFlyScan::SetUpLaser() {
    // Sets the laser for the layer of the current unit. Frequency and power go to the laser device
    // just when the refresh flag is set or the layer code has changed, whereas the analog power is
    // written for every unit at the end.
    CParaStore& s = m_cutter.Settings();
    const TLayerCutPara& e = m_cutter.LayerEntry(m_layerIndex + 8);
    const int code = m_layerIndex + 8;
    double p = e.Power;
    // An inverted power input turns 30 percent into 70.
    if (s.ControlPara.Info.PowerTurnOver) p = 100 - p;
    if (m_laserRefresh || code != m_lastLaserLayerCode) {
        const int number = m_cutter.Factory() ? m_cutter.Factory()->HardwareNumber() : 0;
        const bool inngu = number == 26 || number == 36;
        if (inngu) {
            // The binary-frame lasers of configurations 26 and 36; the second one takes
            // the layer's frequency.
            auto* laser = dynamic_cast<XILaserInngu*>(m_cutter.InnguLaser());
            if (laser) {
                laser->SetFrequency(e.Freq);
                laser->SetPower(p);
            }
            m_cutter.SetAnalogPower(p);
            // Replaces the power just set by the pulse's share of the period. At a frequency of
            // 50000 the period is 1e6 / 50000 = 20, so a DutyCycle of 5 gives 25 percent. The test
            // for a positive frequency prevents a division by zero.
            if (laser && s.GlobalPara.Info.UsePulseWidth && e.Freq > 0) laser->SetPower(e.DutyCycle / (1e6 / e.Freq) * 100);
            if (s.DevicePara.Info.UseDoubleLaser) m_cutter.SetSecondBinaryFrameLaser(e.Freq, p);
        } else if (m_cutter.Laser()) {
            XILaser* laser = m_cutter.Laser();
            laser->SetFrequency(e.Freq);
            laser->SetPower(p);
            m_cutter.SetAnalogPower(p);
            if (s.GlobalPara.Info.UsePulseWidth && e.Freq > 0) laser->SetPower(e.DutyCycle / (1e6 / e.Freq) * 100);
            if (s.DevicePara.Info.UseDoubleLaser && m_cutter.Laser2()) {
                m_cutter.Laser2()->SetFrequency(e.Freq2);
                m_cutter.Laser2()->SetPower(p);
            }
        } else {
            // Without a laser object the analog output is the one power setting there is.
            m_cutter.SetAnalogPower(p);
        }
        // Cleared after the first write, so later units of the same layer skip the device traffic.
        m_laserRefresh = 0;
        m_lastLaserLayerCode = code;
    }
    const int number = m_cutter.Factory() ? m_cutter.Factory()->HardwareNumber() : 0;
    if (number == 44) {
        m_cutter.Mcc()->Send(FormatC("SPWM FPS %.2f,%.2f", e.SpwmFsInitPluseWide, e.SpwmFsPluseWideStep).c_str());
        // CutFlyUnit sends the matching close command when the unit ends through finish, except
        // for the code kFlyStartNotReached.
        m_cutter.Mcc()->Send("SPWM FPS OPEN");
    }
    m_cutter.SetAnalogPower(p);
}

// Cuts the planned unit: loads the stage programme, sets the laser, fills the scanner list window
// by window, brings the stage to its start and waits for both devices. The stage is started either
// in the middle of filling, once enough lines are queued, or after the list has ended. The result
// is one of the kFly codes that CutJob evaluates.
int CFlyScan::CutFlyUnit(CThreadRunner* runner) {
    CParaStore& s = m_cutter.Settings();
    const TFlyCutParaInfo& fly = s.FlyCutPara.Info;
    const TDeviceParaInfo& d = s.DevicePara.Info;
    XIMCC* mcc = m_cutter.Mcc();
    XIScanner* scanner = m_cutter.Scanner();
    const int number = m_cutter.Factory() ? m_cutter.Factory()->HardwareNumber() : 0;
    const TLayerCutPara& e = m_cutter.LayerEntry(m_layerIndex + 8);
    // Both flags are needed to break off inside a unit. A stop without abort lets the unit finish,
    // and CutJob then ends the job.
    const auto stopped = [runner] { return runner && runner->stopFlag && runner->abortFlag; };

    LoadMotionProgram();
    SetUpLaser();
    if (!scanner->BeginList(1)) return kFlyListNotOpened;

    bool stageStarted = false;
    // Common end of the unit, for success too. When the start was not reached, MoveToFlyStart has
    // already stopped the scanner and closed the programme buffer, so nothing is repeated here.
    const auto finish = [&](int code) {
        if (code != kFlyStartNotReached) {
            SaveProgramLog("Finish");
            scanner->Stop();
            if (number == 44) mcc->Send("SPWM FPS CLOSE");
        }
        return code;
    };
    // Blocks until the stage stands at the fly start. The flag makes sure that this happens once
    // per unit.
    const auto startStage = [&](const char* threshold) {
        if (!MoveToFlyStart(runner, m_flyStartX, m_flyStartY)) return false;
        scanner->SaveProgram(threshold);
        stageStarted = true;
        return true;
    };

    mcc->Send("RE");
    scanner->SendLine("G04D50000");
    // A power of 40 percent with a maximum of 10 volts gives 4. The clamp keeps a value outside 0
    // to 100 from going beyond the output's range.
    const double volts = std::clamp(e.Power, 0.0, 100.0) / 100.0 * d.MaxAnalogVolt;
    scanner->SendLine(FormatC("M13D%.4f", volts));
    scanner->SendLine(FormatC("M14D%.4f", volts));
    const double m11 = d.LinearTransM11, m12 = d.LinearTransM12, m21 = d.LinearTransM21, m22 = d.LinearTransM22;
    scanner->SetMatrix(m11, m12, m21, m22, 1);
    double offX = d.ScannerOffsetX, offY = d.ScannerOffsetY;
    double dx = 0, dy = 0;
    // The correction is interpolated once, at the unit's start, and holds for the whole unit. It
    // passes through the same matrix as the scan data before it is taken off the offset: with an
    // identity matrix, an offset of 1 and a dx of 0.02 give 0.98, while a matrix that swaps the
    // axes would take dx off the Y offset.
    if (d.UseDistrictCali && m_cutter.DistrictTable().Interpolate(m_unit.startX, m_unit.startY, &dx, &dy)) {
        offX -= m11 * dx + m12 * dy;
        offY -= m21 * dx + m22 * dy;
    }
    scanner->SetOffset(offX, offY, 1);
    const int mode = d.AxisCtrlMode;
    const bool roll = mode == 2 || mode == 3;
    // Roll lines cut by sections (or on two heads) take the mark location's alignment.
    if (roll && ((s.GlobalPara.Info.UseAutoProcess && s.CoilAutoProc.Info.ManySectionCut) ||
                 s.CoilAutoProc.Info.WorkMode == 2))
        m_cutter.SendFieldCorrection(*m_unit.drills.front().block, 0);

    TScanMarkPara mark{};
    // Later assignments win: the layer's speed gives way to the coil's in automatic processing
    // without layer parameters, and DynamicCutMode overrides both.
    int markSpeed = e.MarkSpeed;
    if ((mode == 2 || mode == 3) && s.GlobalPara.Info.UseAutoProcess && !s.CoilAutoProc.Info.UseLayerPara)
        markSpeed = s.CoilAutoProc.Info.MarkSpeed;
    if (fly.DynamicCutMode) markSpeed = fly.MarkSpeed;
    mark.markSpeed = markSpeed;
    mark.jumpSpeed = e.JumpSpeed;
    // A negative delay becomes 0 before the conversion, since -1 as an unsigned 32-bit value would
    // be 4294967295. The laser on and off delays are passed on without this limit.
    mark.jumpDelay = static_cast<uint32_t>(std::max(e.JumpDelay, 0));
    mark.laserOnDelay = e.LaserOnDelay;
    mark.laserOffDelay = e.LaserOffDelay;
    mark.markDelay = static_cast<uint32_t>(std::max(e.MarkDelay, 0));
    mark.polygonDelay = static_cast<uint32_t>(std::max(e.PolygonDelay, 0));
    // Holds until the first drill pass has been sent; after that the flag is taken back both here
    // and in the cutter's copy.
    mark.laserAlreadyOff = 1;
    // The drill translation sends the layer's mark parameters with every drill.
    m_cutter.m_lastLayerCode = m_layerIndex + 8;
    m_cutter.m_layerMark = mark;
    const int passes = PassCount();
    // In turn mode the whole window is gone over as many times as there are passes, with one pass
    // per drill and round. Otherwise a drill receives all its passes before the next one begins.
    // Just one of the two counts differs from 1.
    const int turns = fly.UseTurnCnt ? passes : 1;
    const int repeats = fly.UseTurnCnt ? 1 : passes;
    // Dynamic cutting runs its passes in groups, each with its own pulse timing and
    // powers: group g takes the passes up to ends[g]; extra passes stay in the last.
    const bool dynamic = roll && m_cutter.IsDynamicModeActive();
    std::vector<int> groupEnds;
    if (dynamic) {
        TDynamicCutPara record;
        if (s.DynamicCutParaList.GetCurrent(record)) {
            int end = 0;
            // Stores running totals. Counts 2, 3, 4, 0 give the ends 2, 5, 9, and a compensation
            // of 1 raises the last to 10, the total that PassCount returns for them. The first two
            // groups are always entered, so the list is not empty when its last element is
            // adjusted.
            for (size_t g = 0; g < 6 && (g < 2 || record.Count[g] >= 1); ++g) groupEnds.push_back(end += record.Count[g]);
            groupEnds.back() += fly.CutCountCompensate;
        }
    }
    const auto groupOf = [&groupEnds](int pass) {
        // With the ends 2, 5 and 10, passes 0 and 1 belong to group 0, passes 2 to 4 to group 1,
        // and pass 5 onward to group 2, including passes beyond the last end.
        int g = 0;
        while (g + 1 < static_cast<int>(groupEnds.size()) && pass >= groupEnds[static_cast<size_t>(g)]) ++g;
        return g;
    };
    // -1 stands for no group sent yet. Timing is sent just when the group changes, which saves
    // list lines over many passes.
    int group = -1;
    const auto switchGroup = [&](int pass, int subtractOffset) {
        if (groupEnds.empty()) return;
        const int g = groupOf(pass);
        if (g == group) return;
        group = g;
        m_cutter.SendLayerLaserTiming(g, subtractOffset);
    };

    int wraps = 0;
    bool firstPassSent = false;
    for (TFlyWindow& w : m_unit.windows) {
        if (stopped()) {
            scanner->Stop();
            scanner->LaserGateOff(0);
            return finish(kFlyStoppedAtWindow);
        }
        // LoadMotionProgram leaves out the same windows, so sync lines and stage moves stay in
        // step. A change to one side needs the same change on the other.
        if (w.drills.empty()) continue;
        scanner->SendLine(IsAlongX(m_unit.direction) ? FormatC("G80X%.4f", w.startX) : FormatC("G80Y%.4f", w.startY));
        scanner->SetMarkPara(mark);
        // The mark parameters have just been sent again, so the group timing must follow even if
        // the group number is the same.
        group = -1;
        for (int turn = 0; turn < turns; ++turn) {
            if (fly.UseTurnCnt) switchGroup(turn, 0);
            for (TFlyDrill& fd : w.drills) {
                // Checked before each drill. Once the list has passed the threshold, filling
                // pauses until the stage has arrived and then goes on while the board is already
                // working.
                if (!stageStarted && scanner->GetLineCount() > kStreamThreshold &&
                    !startStage(FormatC("BufferStart:%d", kStreamThreshold).c_str()))
                    return finish(kFlyStartNotReached);
                DVDrill& drill = *fd.drill;
                int n = repeats;
                int kind = 0;
                const bool small = roll && !fly.UseTurnCnt && m_cutter.IsSmallDrill(drill, &kind);
                if (small) {
                    int r = kind ? s.CoilAutoProc.Info.SmallRectDrillRepeatCountPlus
                                 : s.CoilAutoProc.Info.SmallDrillRepeatCountPlus;
                    // Dynamic cutting gives small features more passes, not fewer.
                    if (dynamic) r = -r;
                    // Same rule as in EstimateWindowTime: a reduction that would leave no pass is
                    // ignored.
                    if (r < n) n -= r;
                }
                // Forces the timing for the new drill. Its first pass may fall into the group sent
                // last, yet a small feature uses another subtractOffset than a normal one.
                if (!fly.UseTurnCnt) group = -1;
                const DVVertexList& list = CutList(drill);
                // A contour whose ends lie within 1e-6 of each other counts as closed.
                const bool open = list.Length() >= 2 && Distance(list.First().pt, list.Last().pt) > 1e-6;
                for (int k = 0; k < n; ++k) {
                    if (!fly.UseTurnCnt) switchGroup(k, small ? 1 : 0);
                    // A closed contour ends where it began, so its repeats can follow on directly.
                    // An open one ends elsewhere and needs a fresh approach for each pass, as does
                    // a list with fewer than two points.
                    const int first = (k == 0 || list.Length() < 2 || open) ? 1 : 0;
                    // A failed send can be the effect of an abort, so the flags are read first;
                    // otherwise the operator would see an error for his own stop.
                    if (!m_cutter.SendDrill(*fd.block, drill, runner, wraps, first)) {
                        if (stopped()) {
                            scanner->Stop();
                            scanner->LaserGateOff(0);
                            return finish(kFlyStopped);
                        }
                        return finish(kFlyDrillFailed);
                    }
                    // Open contours are cut back and forth, which saves the jump to the start. The
                    // last condition makes the number of reversals even: 3 passes reverse after
                    // the first and second, 4 passes after every one, so the drill ends in its
                    // original direction.
                    if (e.UseLengthCompenstate && n > 1 && open && (k < n - 1 || k % 2 == 1)) m_cutter.ReverseDrill(drill);
                    if (!firstPassSent) {
                        firstPassSent = true;
                        mark.laserAlreadyOff = 0;
                        m_cutter.m_layerMark.laserAlreadyOff = 0;
                        scanner->SetMarkPara(mark);
                    }
                    if (stopped()) {
                        scanner->Stop();
                        scanner->LaserGateOff(0);
                        return finish(kFlyStopped);
                    }
                }
            }
        }
        scanner->LaserOffDwell();
        TJobProgress& progress = m_cutter.Progress();
        // Limited to the total, so the display cannot run past the number of drills.
        progress.drillsDone = std::min(progress.drillsDone + static_cast<int>(w.drills.size()), progress.drillsTotal.load());
    }
    scanner->EndList();
    // A list that never passed the threshold has not started the stage yet, so short units start
    // here.
    if (!stageStarted && !startStage("BufferStart:1")) return finish(kFlyStartNotReached);

    int errorBits = 0;
    for (;;) {
        int error = 0;
        const int busy = scanner->GetBusy(&error, nullptr, nullptr);
        // Keeps the bits of the last poll, the one that found the board idle; they are evaluated
        // after the stage has finished as well.
        errorBits = error;
        if (!busy) break;
        if (stopped()) {
            scanner->Stop();
            scanner->LaserGateOff(0);
            return finish(kFlyStopped);
        }
        platform::SleepMs(kPollMs);
    }
    // An idle scanner is not enough: the stage may still be on its run-out. The unit ends when the
    // controller answers zero, so the next unit does not load its programme on top of remaining
    // moves.
    for (;;) {
        char reply[64] = {};
        mcc->Query(reply, sizeof reply, "@M1<PR");
        if (platform::ParseIntPrefix(reply) == 0) break;
        if (stopped()) {
            mcc->CloseBuffer();
            return finish(kFlyStopped);
        }
        platform::SleepMs(kPollMs);
    }
    // Overflow is reported after the unit has run to its end, and just when flying correction is
    // in use.
    if (fly.UseOnTheFly && errorBits != 0) {
        m_galvoOverflow = true;
        const std::string text = DescribeGalvoOverflow(errorBits);
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
        ShowDeviceMessage(text, Text("警告", "Warning", "警告"), 0);
        return finish(kFlyGalvoOverflow);
    }
    return finish(kFlyUnitDone);
}

// ---- the start move ----

bool CFlyScan::MoveToFlyStart(CThreadRunner* runner, double x, double y) {
    const TDeviceParaInfo& d = m_cutter.Settings().DevicePara.Info;
    XIMCC* mcc = m_cutter.Mcc();
    XIScanner* scanner = m_cutter.Scanner();
    const bool two = m_cutter.CurrentPlatform() == 2;
    // The two platforms share X on motor 1 but have separate Y motors, 2 and 4; the origin is
    // chosen to match.
    const int yMotor = two ? 4 : 2;
    XIMCC* serving = m_cutter.ServingMcc() ? m_cutter.ServingMcc() : mcc;
    double ox = 0, oy = 0;
    if (two) {
        serving->GetOrigin2(&ox, &oy);
    } else {
        serving->GetOrigin1(&ox, &oy);
    }
    // As the texts below show, bit 0 is the positive limit, bit 1 the negative one, bit 4 in
    // position and bit 5 enabled.
    const auto status = [&](int motor) {
        char reply[64] = {};
        mcc->Query(reply, sizeof reply, FormatC("#%dMS", motor).c_str());
        return static_cast<int>(platform::ParseInt64Prefix(reply));
    };
    // Returns false so that callers can leave with it directly. Closing the buffer and stopping
    // the scanner here is what allows CutFlyUnit to skip its own clean-up for this result.
    const auto fail = [&](const std::string& heading, const std::string& text) {
        mcc->CloseBuffer();
        scanner->Stop();
        m_cutter.Host().ShowAlarm(heading, text);
        return false;
    };
    // A limit signal present at the outset gets 300 ms to go away before the loop judges it.
    if ((status(1) | status(yMotor)) & 3) platform::SleepMs(300);
    // The target comes in machine coordinates while the position is read relative to the platform:
    // a start of 88 with an origin of 100 means waiting for -12.
    const double tx = x - ox, ty = y - oy;
    const double tolerance = d.MoveToBlockPosTol;
    // A negative setting becomes 0, as converting it to an unsigned type would not give a usable
    // time.
    const uint64_t timeout = static_cast<uint64_t>(std::max(0.0, d.MoveToSxySyncTimeout.Get()));
    uint64_t start = platform::TickMs();
    bool interferenceSeen = false;
    const auto read = [&](double* px, double* py) { return m_cutter.GetPlatformPosition(px, py) != 0; };
    while (!(runner && runner->stopFlag)) {
        double px = 0, py = 0;
        if (!read(&px, &py)) {
            // A failed reading is tried again after 1 ms and becomes an error when the time is
            // used up.
            if (platform::TickMs() - start <= timeout) {
                platform::SleepMs(1);
                continue;
            }
            mcc->CloseBuffer();
            scanner->Stop();
            ShowDeviceMessage(Text("同步移到块位置查询通讯错误", "Synchronously move to the block position to query "
                                   "the communication error", "同步移到塊位置查詢通訊錯誤"), "Corvane", 0);
            return false;
        }
        if (std::fabs(tx - px) <= tolerance && std::fabs(ty - py) <= tolerance) return true;
        int xWord = status(1), yWord = status(yMotor);
        if ((xWord | yWord) & 3) {
            // The limit words are read again after a second. If the bits have cleared, the text
            // stays empty and the wait goes on; a lasting signal raises the alarm.
            platform::SleepMs(1000);
            xWord = status(1);
            yWord = status(yMotor);
            std::string text;
            if (xWord & 1) text += Text("X轴碰到正极限,", "X axis hits positive limit, ", "X軸碰到正極限，");
            if (xWord & 2) text += Text("X轴碰到负极限,", "X axis hits negative limit, ", "X軸碰到負極限，");
            if (yWord & 1) {
                text += two ? Text("Y2轴碰到正极限,", "Y2 axis hits positive limit, ", "Y2軸碰到正極限，")
                            : Text("Y1轴碰到正极限,", "Y1 axis hits positive limit, ", "Y1軸碰到正極限，");
            }
            if (yWord & 2) {
                text += two ? Text("Y2轴碰到负极限", "Y2 axis hits negative limit", "Y2軸碰到負極限")
                            : Text("Y1轴碰到负极限", "Y1 axis hits negative limit", "Y1軸碰到負極限");
            }
            if (!text.empty()) {
                text = Text("移动定位点时，", "When moving to the fly start: ", "移動定位點時，") + text;
                CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
                return fail(Text("轴极限报警", "Axle limit alarm", "軸極限報警"), text);
            }
        }
        if (m_cutter.ControllerFirmwareDate() >= 20211209) {
            int bad = 0;
            // X is tested first, so when both axes are inconsistent the message names X.
            if (!m_cutter.IsAxisPositionConsistent(1)) {
                bad = 1;
            } else if (!m_cutter.IsAxisPositionConsistent(yMotor)) {
                bad = yMotor;
            }
            if (bad) {
                const char* axis = bad == 1 ? "X" : (two ? "Y2" : "Y");
                // The first disturbance is answered with a new move and a fresh timeout, the
                // second with an alarm. The flag is shared by both axes, so a disturbance on X
                // followed by one on Y already fails.
                if (!interferenceSeen) {
                    interferenceSeen = true;
                    CLogger::GetInstance()->WriteLine(
                        CLogger::WARNING, "%s轴极限信号受到干扰触发，导致平台1停止，需要重新移动到目标位置", axis);
                    m_cutter.MovePlatform(tx, ty);
                    start = platform::TickMs();
                    continue;
                }
                const std::string text = FormatC("%s轴极限受到干扰触发，请处理干扰后重新加工", axis);
                // The Y axis's log line is written in its established form, with a blank.
                const std::string logged = bad == 1 || two ? text : "Y 轴极限受到干扰触发，请处理干扰后重新加工";
                CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", logged.c_str());
                return fail(FormatC(Text("%s轴极限受到干扰触发", "%s-axis limit triggered by interference",
                                         "%s軸極限受到干擾觸發").c_str(),
                                    axis),
                            FormatC(Text("%s轴极限受到干扰触发，请处理干扰后重新加工",
                                         "The %s-axis limit is triggered by interference. Please deal with the "
                                         "interference and reprocess",
                                         "%s軸極限受到干擾觸發，請處理干擾後重新加工").c_str(),
                                    axis));
            }
        }
        if (platform::TickMs() - start > timeout) break;
        m_cutter.WaitPauseGate();
        platform::SleepMs(kStartPollMs);
    }
    // A stop is not a failure to arrive. Returning true avoids an alarm and leaves the decision to
    // the stop checks in CutFlyUnit.
    if (runner && runner->stopFlag) return true;
    double px = 0, py = 0;
    // One last reading after the deadline, so a stage that arrived during the final pause is not
    // reported as late.
    read(&px, &py);
    const bool xLate = std::fabs(tx - px) > tolerance, yLate = std::fabs(ty - py) > tolerance;
    if (!xLate && !yLate) {
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "同步移到定位点超时之后再次查询恢复正常");
        return true;
    }
    const char* kEnd = "\n\r\n\r";
    const std::string yName = two ? "Y2" : "Y";
    std::string title;
    if (xLate && yLate) {
        title = FormatC(Text("X、%s轴未能及时到飞行单元起始点报警提示",
                             "Alarm prompt for X, %s-axis failing to reach the fly unit start in time",
                             "X、%s軸未能及時到飛行單元起始點報警提示").c_str(),
                        yName.c_str());
    } else {
        title = FormatC(Text("%s轴未能及时到达飞行单元起始点报警提示",
                             "Alarm prompt for %s-axis failing to reach the fly unit start in time",
                             "%s軸未能及時到達飛行單元起始點報警提示").c_str(),
                        xLate ? "X" : yName.c_str());
    }
    std::string body;
    const std::string statusLine =
        Text("电机状态：正极限:[%d] 负极限:[%d] 到位:[%d] 使能:[%d]",
             "Motor status: positive limit:[%d] negative limit:[%d] in position:[%d] enabled:[%d]",
             "電機狀態：正極限:[%d] 負極限:[%d] 到位:[%d] 使能:[%d]");
    const std::string namedStatusLine =
        Text("%s轴电机状态：正极限:[%d]  负极限:[%d]  到位:[%d]  使能:[%d]",
             "%s axis motor status: positive limit:[%d]  negative limit:[%d]  in position:[%d]  enabled:[%d]",
             "%s軸電機狀態：正極限:[%d]  負極限:[%d]  到位:[%d]  使能:[%d]");
    const std::string axisName = Text("%s轴", "%s axis", "%s軸");
    const std::string positionLine = Text("%s目标位置：%.3f mm,实际位置：%.3f mm",
                                          "%sTarget position: %.3f mm, actual position: %.3f mm",
                                          "%s目標位置：%.3f mm,實際位置：%.3f mm");
    const std::string deviationLine = Text("%s实际位置与目标位置偏差：%.3f mm",
                                           "%sDeviation of the actual from the target position: %.3f mm",
                                           "%s實際位置與目標位置偏差：%.3f mm");
    // Adds the report lines for one axis. When both axes are late each line carries the axis name,
    // otherwise the name stands once on a line of its own.
    const auto axisLines = [&](int motor, const std::string& name, double target, double actual, bool named) {
        const int st = status(motor);
        // A status of 48, for example, has bits 4 and 5 set and prints 0, 0, 1, 1: no limit, in
        // position, enabled.
        const int bits[] = {st & 1, (st >> 1) & 1, (st >> 4) & 1, (st >> 5) & 1};
        std::string pre;
        if (named) {
            pre = FormatC(Text("%s轴", "%s axis: ", "%s軸").c_str(), name.c_str());
            body += FormatC(namedStatusLine.c_str(), name.c_str(), bits[0], bits[1], bits[2], bits[3]) + kEnd;
        } else {
            body += FormatC(statusLine.c_str(), bits[0], bits[1], bits[2], bits[3]) + kEnd;
            body += FormatC(axisName.c_str(), name.c_str()) + kEnd;
        }
        body += FormatC(positionLine.c_str(), pre.c_str(), target, actual) + kEnd;
        body += FormatC(deviationLine.c_str(), pre.c_str(), actual - target) + kEnd;
    };
    const bool both = xLate && yLate;
    // The origin is added back so that the actual position is shown in the same machine
    // coordinates as the target.
    if (xLate) axisLines(1, "X", x, px + ox, both);
    if (yLate) axisLines(yMotor, yName, y, py + oy, both);
    body += FormatC(Text("允许公差：%.4f mm", "Allowed tolerance: %.4f mm", "允許公差：%.4f mm").c_str(), tolerance) +
            kEnd;
    body += FormatC(Text("同步到位时间：%d ms", "Time allowed to arrive: %d ms", "同步到位時間：%d ms").c_str(),
                    static_cast<int>(timeout)) +
            kEnd;
    // One speed is reported, that of X if it is late. The query name is built from the motor
    // number, so motor 1 asks for I124 and motor 4 for I424.
    const int speedMotor = xLate ? 1 : yMotor;
    char reply[64] = {};
    mcc->Query(reply, sizeof reply, FormatC("I%d24", speedMotor).c_str());
    body += FormatC(Text("轴速度：%d", "Axis speed: %d", "軸速度：%d").c_str(), platform::ParseIntPrefix(reply)) + kEnd;
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", body.c_str());
    return fail(title + kEnd +
                    Text("请检查驱动器是否有报警和刚性是否满足要求",
                         "Please check whether the driver has alarm and whether the rigidity meets the requirements",
                         "請檢查驅動器是否有報警和剛性是否滿足要求"),
                body);
}

// ---- the overflow report ----

std::string CFlyScan::DescribeGalvoOverflow(int bits) {
    // Turns the board's error bits into text. The matrix can swap or mirror the axes, so the same
    // bit stands for different directions, and the wording is looked up by the matrix in use.
    const TDeviceParaInfo& d = m_cutter.Settings().DevicePara.Info;
    struct TRow {
        double m[4];
        const char* text[4];
    };
    static const TRow kRows[] = {
        {{1, 0, 0, 1}, {"振镜X负方向溢出", "振镜X正方向溢出", "振镜Y负方向溢出", "振镜Y正方向溢出"}},
        {{0, 1, -1, 0}, {"振镜Y正方向溢出,", "振镜Y负方向溢出,", "振镜X正向溢出,", "振镜X负方向溢出"}},
        {{-1, 0, 0, -1}, {"振镜X正方向溢出,", "振镜X负方向溢出,", "振镜Y正方向溢出,", "振镜Y负方向溢出"}},
        {{0, -1, 1, 0}, {"振镜Y负方向溢出,", "振镜Y正方向溢出,", "振镜X正方向溢出,", "振镜X负方向溢出"}},
        {{0, 1, 1, 0}, {"振镜Y负方向溢出,", "振镜Y正方向溢出,", "振镜X负方向溢出,", "振镜X正方向溢出"}},
        {{-1, 0, 0, 1}, {"振镜X正方向溢出,", "振镜X负方向溢出,", "振镜Y负方向溢出,", "振镜Y正方向溢出"}},
        {{0, -1, -1, 0}, {"振镜Y正方向溢出,", "振镜Y负方向溢出,", "振镜X正方向溢出,", "振镜X负方向溢出"}},
    };
    // Used for a matrix that matches none of the rows, for instance one with a small rotation.
    static const TRow kOther = {{0, 0, 0, 0}, {"振镜X负方向溢出,", "振镜X正方向溢出,", "振镜Y正方向溢出,", "振镜Y负方向溢出"}};
    const double m[4] = {d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22};
    const TRow* row = &kOther;
    for (const TRow& r : kRows) {
        bool same = true;
        // All four elements must agree within 1e-6, so 0.999 in place of 1 already leads to the
        // fallback row.
        for (int i = 0; i < 4; ++i) same = same && std::fabs(r.m[i] - m[i]) <= 1e-6;
        if (same) {
            row = &r;
            break;
        }
    }
    std::string text;
    for (int b = 0; b < 4; ++b) {
        // Several bits may be set at once: 5 joins the texts of columns 0 and 2.
        if (bits & (1 << b)) text += row->text[b];
    }
    XIMCC* mcc = m_cutter.Mcc();
    char reply[128] = {};
    mcc->Query(reply, sizeof reply, "ver");
    const char* at = std::strstr(reply, "MCC:");
    // The counter is asked for just when the version reply contains the marker and a high enough
    // number. At most eight characters after the marker are parsed, and a shorter rest is accepted
    // too.
    if (at && platform::ParseIntPrefix(std::string(at + 4).substr(0, 8)) > 230818) {
        char value[64] = {};
        mcc->Query(value, sizeof value, "I8085");
        const int starving = platform::ParseIntPrefix(value);
        // A positive counter is added to the message, while the second value goes to the log
        // alone.
        if (starving > 0) {
            text += FormatC(",振镜缓冲区出现数据饥饿状态I8085=%d", starving);
            char other[64] = {};
            mcc->Query(other, sizeof other, "I8086");
            CLogger::GetInstance()->WriteLine(CLogger::INFO, "I8086=%s", other);
        }
    }
    return text;
}
