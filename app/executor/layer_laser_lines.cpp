// Programme lines of a layer's laser, the scan heads' field correction from the mark
// location, and the geometric drill helpers of the layer programme.
#include <algorithm>
#include <cmath>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/executor/executor_utils.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// A pulse never stays on longer than this many µs.
constexpr double kLineMaxOnTimeUs = 100;

}  // namespace

// Puts one dynamic entry's pulse timing and analog power into the scanner list. RunLayerTurns
// calls it at the start of each dynamic turn, so the lines stand ahead of that turn's drills. An
// entry outside 0 to 5 sends nothing.
void DVCutter::SendLayerLaserTiming(int entry, int subtractOffset) {
    if (!m_scanner || entry < 0 || entry > 5) return;
    TDynamicCutPara record;
    m_settings.DynamicCutParaList.GetCurrent(record);
    const int f = record.Freq[static_cast<size_t>(entry)];
    const double duty = record.Duty[static_cast<size_t>(entry)];
    const double period = f > 0 ? 1000000.0 / f : 0;
    // Duty is a percentage of the period: 10000 Hz and 20 % give a period of 100 µs, 20 on and 80
    // off. At 1000 Hz and 50 % the 500 µs are cut to 100 and the off time grows to 900, so the
    // frequency is kept. A frequency of 0 gives 0 for both.
    const double on = std::clamp(duty * period / 100, 0.0, kLineMaxOnTimeUs);
    m_scanner->SendLine(FormatC("G12X%gY%g", on, period - on));
    double p1 = record.Value1[static_cast<size_t>(entry)];
    double p2 = record.Value2[static_cast<size_t>(entry)];
    if (subtractOffset) {
        p1 -= record.Value3[static_cast<size_t>(entry)];
        p2 -= record.Value3[static_cast<size_t>(entry)];
    }
    double a1 = 0, a2 = 0;
    // The frequency is divided as an integer, so 10500 is looked up as 10. Both results start at
    // 0, so a lookup that leaves them alone ends as 0 V.
    LookupPowerMap(f / 1000, p1, p2, &a1, &a2);
    const double maxVolt = m_settings.DevicePara.Info.MaxAnalogVolt;
    m_scanner->SendLine(FormatC("M13D%.4f", std::clamp(a1, 0.0, maxVolt)));
    m_scanner->SendLine(FormatC("M14D%.4f", std::clamp(a2, 0.0, maxVolt)));
}

// Sends both heads' matrices for the block. The selector is not a module number: 0 and 1 choose no
// module, and from 2 on it is the module table's row plus 2.
void DVCutter::SendFieldCorrection(const DVBlock& block, int selector) {
    if (!m_mcc) return;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    const int platform = m_platform;
    const CProjection* p1 = m_locator->PlatformProjection(1);
    const CProjection* p2 = m_locator->PlatformProjection(2);
    if (!m_locator->IsLocated(platform) || !p1) {
        // No location: both heads get the identity (head 1's line ends with a blank).
        m_mcc->Send(FormatC("CSOL %d,MAT,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f ", 1, std::cos(0.0), -std::sin(0.0),
                            std::sin(0.0), std::cos(0.0), 0.0, 0.0)
                        .c_str());
        m_mcc->Send(FormatC("CSOL %d,MAT,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f", 2, std::cos(0.0), -std::sin(0.0),
                            std::sin(0.0), std::cos(0.0), 0.0, 0.0)
                        .c_str());
        return;
    }
    const bool automatic = g.UseAutoProcess != 0;
    const bool sections = coil.ManySectionCut != 0;
    if (m_settings.FlyCutPara.Info.UseOnTheFly) {
        // When cutting on the fly the location's projections go out as they are, without a fit to
        // the block's corners. Head 2 has its own only in work mode 2, and shares head 1's if
        // platform 2 has none.
        const CProjection* head2 = (coil.WorkMode == 2 && p2) ? p2 : p1;
        SendHeadMatrixFromTransform(m_mcc.get(), *p1, 1, automatic, sections, false, 0, 0);
        SendHeadMatrixFromTransform(m_mcc.get(), *head2, 2, automatic, sections, false, 0, 0);
        return;
    }

    // The block's corners where the location puts them, relative to the block.
    const TBoundRect r = block.GetBoundRect();
    const TPoint2d corners[4] = {{r.fMinX, r.fMinY}, {r.fMinX, r.fMaxY}, {r.fMaxX, r.fMaxY}, {r.fMaxX, r.fMinY}};
    const CProjection* t1 = p1;
    const CProjection* t2 = p2 ? p2 : p1;
    const TLocatedModule* module = nullptr;
    const std::vector<TLocatedModule> table =
        m_locator->ModuleTable(g.HaveCCDAxis && g.UseOneMarkLocator ? platform : 0);
    // Selector 3 with a table of two rows passes as 2 <= 2 and takes row 1; selector 4 is beyond
    // the table and keeps the platform projections. The module pointer points into the table, so
    // the table must live as long as it does.
    if (selector > 1 && static_cast<size_t>(selector - 1) <= table.size()) {
        module = &table[static_cast<size_t>(selector - 2)];
        if (module->head1) t1 = module->head1;
        if (module->head2) t2 = module->head2;
    }
    TPoint2d nominal[4], measured1[4], measured2[4];
    for (int i = 0; i < 4; ++i) {
        t1->Transform(corners[i].x, corners[i].y, measured1[i].x, measured1[i].y, false);
        t2->Transform(corners[i].x, corners[i].y, measured2[i].x, measured2[i].y, false);
        // Nominal and measured points are both taken from the block's centre. With the centre at
        // 100, a corner at 110 that is located at 110.2 becomes 10 and 10.2.
        nominal[i] = {corners[i].x - block.m_fCenterX, corners[i].y - block.m_fCenterY};
        measured1[i] = {measured1[i].x - block.m_fCenterX, measured1[i].y - block.m_fCenterY};
        measured2[i] = {measured2[i].x - block.m_fCenterX, measured2[i].y - block.m_fCenterY};
    }
    // A permitted offset of 50 gives a fit tolerance of 0.2.
    const double tolerance = m_settings.DevicePara.Info.MaxPermitOffset / 1000 * 4;
    const int model = g.NewCalMarkMode >= 6 ? 0 : g.NewCalMarkMode.Get();
    CProjection fit1, fit2;
    fit1.m_nCalLocatorMode = model;
    fit2.m_nCalLocatorMode = model;
    fit1.Prepare(4, nominal, measured1, tolerance);
    fit2.Prepare(4, nominal, measured2, tolerance);

    const bool scaled = selector > 1;
    // The corner fits are sent only here, with the module's scale pair for each head, or zeros
    // without a module. The next branch hands over the point pairs themselves, and the last one
    // gives both heads the first projection.
    if (coil.WorkMode == 2 && automatic && sections && !coil.LengCutType) {
        const double* s = module ? module->scale : nullptr;
        SendHeadMatrixFromTransform(m_mcc.get(), fit1, 1, automatic, sections, scaled, s ? s[0] : 0, s ? s[1] : 0);
        SendHeadMatrixFromTransform(m_mcc.get(), fit2, 2, automatic, sections, scaled, s ? s[2] : 0, s ? s[3] : 0);
    } else if (coil.WorkMode == 2) {
        const double maxOffset = m_settings.DevicePara.Info.MaxPermitOffset;
        SendHeadMatrixFromPoints(m_mcc.get(), nominal, measured1, 1, maxOffset);
        SendHeadMatrixFromPoints(m_mcc.get(), nominal, measured2, 2, maxOffset);
    } else {
        SendHeadMatrixFromTransform(m_mcc.get(), *p1, 1, automatic, sections, scaled, 0, 0);
        SendHeadMatrixFromTransform(m_mcc.get(), *p1, 2, automatic, sections, scaled, 0, 0);
    }
}

// Turns the cutting direction round in place, on the drill that the block holds. A second call
// restores the direction.
void DVCutter::ReverseDrill(DVDrill& drill) {
    DVVertexList& list = CutList(drill);
    // Two copies: one gives the points in reverse order, the other keeps every piece's
    // arc as it was while the drill is rebuilt.
    const DVVertexList points = CopyWithoutRepeats(list);
    const DVVertexList arcs = CopyWithoutRepeats(list);
    const int n = points.Length();
    list.Clear();
    for (int i = n; i >= 1; --i) list.Append(DVPolyVertex(points.Point(i), points.Arc(i)));
    for (int j = 2; j <= n; ++j) {
        // A piece's arc is stored at the vertex where the piece ends, so reversing moves it by one
        // vertex. With n = 4, new vertices 1 and 2 are the old 4 and 3; the piece between them was
        // stored at old vertex 4, which is n - j + 2 for j = 2.
        const TArcData& old = arcs.Arc(n - j + 2);
        TArcData arc = list.Arc(j);
        if (old.nSense == SENSE_LINE) {
            arc.nSense = SENSE_LINE;
        } else {
            arc = ReverseArcSense(old);
        }
        list.SetArc(j, arc);
    }
    drill.m_bRectValid = 0;
    // The reversed contour is shown on its layer again: in the colour of a contour still
    // to be cut, or in its layer's colour.
    constexpr int kColourToCut = 6, kColourByLayer = 256;
    drill.SetLayer(drill.m_nLayerId);
    drill.m_nColor = drill.m_bMarked ? kColourToCut : kColourByLayer;
    drill.ApplyEngineStyle();
}

// Takes the sign of twice the enclosed area, with arcs counted as their chords. The points (0,0),
// (0,1), (1,1), (1,0) add up to -2, which is clockwise with y pointing up. Open contours and those
// with fewer than three points count as clockwise.
bool IsDrillClockwise(const DVDrill& drill) {
    const DVVertexList& list = CutList(drill);
    const int n = list.Length();
    if (n < 3 || !IsListClosed(list)) return true;
    double sum = 0;
    for (int i = 1; i <= n; ++i) {
        const TPoint2d& a = list.Point(i);
        const TPoint2d& b = list.Point(i == n ? 1 : i + 1);
        sum += a.x * b.y - b.x * a.y;
    }
    return sum < 0;
}

// Circles and open contours are kind 0 and are judged by the longer side of their box; other
// closed contours are kind 1 and are judged by path length. RunLayerTurns uses the kind to choose
// which repeat change applies. The kind is set even when an empty box makes the answer false, and
// it may be null.
bool DVCutter::IsSmallDrill(const DVDrill& drill, int* kind) {
    const DVVertexList& list = CutList(drill);
    TPoint2d centre;
    double radius = 0;
    const bool circle = GetContourCircle(list, centre, radius) != 0;
    if (circle || !IsListClosed(list)) {
        if (kind) *kind = 0;
        TBoundRect box;
        DVDrill::CalcOutsideRect(box, list);
        if (box.IsEmpty()) return false;
        const double size = std::max(box.fMaxX - box.fMinX, box.fMaxY - box.fMinY);
        const bool roll = IsRollMachine();
        // The limit is compared with the full side: a box of 3 by 2 has size 3.
        return size <= (roll ? m_settings.CoilAutoProc.Info.SmallDrillSize.Get()
                             : m_settings.GlobalPara.Info.SmallCircleRadius.Get());
    }
    if (kind) *kind = 1;
    return DVDrill::GetPathLength(list, 1, list.Length(), 0) <= m_settings.CoilAutoProc.Info.SmallRectLength;
}
