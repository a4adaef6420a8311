// The scanner time of one pass of a drill, as the fly planner needs it to choose the
// stage speed of a window. It follows what the drill translation sends: the jump with its
// length-dependent delay, the delays around the marks, the marked length and one polygon
// delay per piece, each piece rounded to the card's 10 µs clock.
#include <algorithm>
#include <cmath>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/params/para_store.h"

namespace {

constexpr double kMicro = 1e-6;
constexpr double kTwoPi = 6.283185307179586;

double PieceLength(const DVVertexList& list, int i) {
    const TPoint2d a = list.Point(i - 1);
    const DVPolyVertex& b = list.Value(i);
    if (!b.IsArc()) return std::hypot(b.pt.x - a.x, b.pt.y - a.y);
    const CArc arc(a, b.pt, b.arc);
    double sweep = std::fabs(arc.GetSweep());
    // A two-vertex drill whose arc returns to its start is a full circle.
    if (sweep == 0 && list.Length() == 2) sweep = kTwoPi;
    return sweep * arc.m_fRadius;
}

}  // namespace

void DVCutter::EstimateDrillTime(const DVDrill& drill, double* seconds, int first, int p) {
    const TLayerCutPara& e = m_cut[static_cast<size_t>(std::clamp(p + 1, 1, 12))];
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TFlyCutParaInfo& fly = m_settings.FlyCutPara.Info;
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;

    double v = e.MarkSpeed;
    if (IsRollMachine() && g.UseAutoProcess && !coil.UseLayerPara) v = coil.MarkSpeed;
    if (fly.DynamicCutMode) v = fly.MarkSpeed;

    const DVVertexList& list = CutList(drill);
    const int n = list.Length();
    TPoint2d s = n > 0 ? list.Point(1) : m_prevDrillEnd;
    TPoint2d circleCentre;
    const bool smallCircle = g.UseSmallCircleMarkPoint && IsSmallFullCircle(drill, &circleCentre);
    if (smallCircle) s = circleCentre;

    const double l = std::hypot(s.x - m_prevDrillEnd.x, s.y - m_prevDrillEnd.y);
    double j = e.JumpDelay * 10.0;
    const double m = d.MinJumpDelay * 10.0;
    const double limit = d.JumpLengthLimit;
    // Short jumps settle sooner: the delay shrinks with the length down to the minimum.
    if (limit != 0 && l < limit && j >= m) j = std::floor((j - m) * l / limit + m + 5);

    double delay = 0;
    if (!drill.IsClosed() || fly.UseTurnCnt || first) {
        const double onLead = e.LaserOnDelay < 0 ? -e.LaserOnDelay : 0;
        delay = (e.MarkDelay * 10.0 + e.LaserOffDelay + onLead + j) * kMicro;
    }
    const double t0 = (e.JumpSpeed > 0 ? l / e.JumpSpeed : 0) + delay;
    if (n < 2) {
        *seconds = t0;
        return;
    }

    const double clock = e.MarkSpeed * 10 * kMicro;  // path of one 10 µs step
    const double polygonStep = e.PolygonDelay * 10.0;
    double sum = 0, polygon = 0;
    int steps = 0;
    for (int i = 2; i <= n; ++i) {
        if (smallCircle) {
            // A small circle is one shot at its centre.
            m_prevDrillEnd = circleCentre;
            *seconds = (v > 0 ? sum / v : 0) + t0 + (polygon + polygonStep) * kMicro;
            return;
        }
        const double length = PieceLength(list, i);
        if (clock > 0) {
            // Rounding noise of the division must not turn a whole count of steps into a
            // fraction just below the next one.
            const double ratio = length / clock;
            const double fraction = std::max(0.0, ratio - std::floor(ratio + 1e-9));
            if (length < clock || fraction >= 0.5) ++steps;
        }
        sum += std::max(clock, length);
        polygon += polygonStep;
        if (i == n) m_prevDrillEnd = list.Point(n);
    }
    *seconds = (v > 0 ? sum / v : 0) + t0 + polygon * kMicro + steps * 10 * kMicro;
}
