/*
 * Provides the date arithmetic, progress bookkeeping and head-matrix building that the executor
 * shares. Local time is counted as if it were UTC, so LocalSeconds and FormatLocalSeconds invert
 * each other without a time zone step, and their values should not be mixed with true UTC seconds.
 * Both matrix builders fill a TFieldMatrix, send it as text made by FieldCorrectionLine if a
 * controller is given, and return it either way.
 */
#include "app/executor/executor_utils.h"

#include <algorithm>
#include <cmath>

#include "app/cam/projection.h"
#include "app/executor/job_progress.h"
#include "app/motion/mcc.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years start in March here, which puts the leap day last; January and February count to the
    // year before.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years, so yoe stays within 0 to
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01: that date gives
    // era 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

int LayerCodeOfIndex(int index) {
    if (index < 0) return 8;
    // Index 12 already gives 20, so larger indexes share its code.
    if (index <= 12) return index + 8;
    return 20;
}

int64_t LocalSeconds() {
    const platform::LocalDateTime t = platform::LocalNow();
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
           t.hour * 3600 + t.minute * 60 + t.second;
}

std::string FormatLocalSeconds(int64_t seconds) {
    // Rounds down before 1970 too: -1 gives day -1 and rest 86399, which prints as 1969-12-31
    // 23:59:59.
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rest = seconds - days * 86400;
    // Civil date from days (inverse of DaysFromCivil).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days first, so that dividing by 365 doesn't slip into the next year near
    // a year's end.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 10 and 11 are January and February, for which the year is raised by one
    // when printing.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int hour = static_cast<int>(rest / 3600);
    rest %= 3600;
    return platform::FormatC("%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y + (m <= 2)), m, d, hour,
                             static_cast<int>(rest / 60), static_cast<int>(rest % 60));
}

// Totals are at least 1, even for a job without drills. Counters and start times are set before
// running is raised.
void TJobProgress::Start(int blocks, int drills, int units) {
    unitsDone = 0;
    drillsDone = 0;
    blocksDone = 0;
    blocksTotal = std::max(blocks, 1);
    drillsTotal = std::max(drills, 1);
    unitsTotal = std::max(units, 1);
    startTime = LocalSeconds();
    startTick = platform::TickMs();
    running = 1;
    refresh = 1;
    arcWarning = 0;
    jumpError = 0;
    arcError = 0;
    segmentError = 0;
    arcFallback = 0;
}

// Caps overshoot only: 12 units done of 10 become 10, while 7 of 10 stay 7.
void TJobProgress::LimitToTotals() {
    unitsDone = std::min(unitsDone.load(), unitsTotal.load());
    drillsDone = std::min(drillsDone.load(), drillsTotal.load());
    blocksDone = std::min(blocksDone.load(), blocksTotal.load());
}

std::string FieldCorrectionLine(int head, const TFieldMatrix& m) {
    return platform::FormatC("CSOL %d,MAT,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f,", head, m.m11, m.m12, m.m21, m.m22,
                             m.offsetX, m.offsetY);
}

TFieldMatrix SendHeadMatrixFromTransform(XIMCC* mcc, const CProjection& transform, int head, bool automaticLine,
                                         bool manySectionCut, bool scaleFlag, double sx0, double sy0) {
    // The images of a 200 mm square give the turn and the two scales.
    TPoint2d m[4];
    // Corner 1 lies along Y and corner 3 along X from corner 0; corner 2 isn't used below.
    const TPoint2d nominal[4] = {{0, 0}, {0, 200}, {200, 200}, {200, 0}};
    for (int i = 0; i < 4; ++i) transform.Transform(nominal[i].x, nominal[i].y, m[i].x, m[i].y, false);
    // Only the X edge sets the turn, so any skew between the axes is left out of the matrix.
    const double theta = std::atan2(m[3].y - m[0].y, m[3].x - m[0].x);
    double sx = Distance(m[3], m[0]) / 200;
    double sy = Distance(m[1], m[0]) / 200;
    if (scaleFlag) {
        sx = sx0 + 1;
        sy = sy0 + 1;
    }
    // Must follow the scale flag, as it overrides both the measured and the given scales.
    if (automaticLine && manySectionCut) sx = sy = 1;
    TFieldMatrix out;
    // Each scale multiplies a whole row, so it acts after the turn. An X edge imaged from (0, 0)
    // to (200.2, 0) gives theta 0 and sx 1.001, hence m11 = 1.001 and m21 = 0.
    out.m11 = std::cos(theta) * sx;
    out.m12 = -std::sin(theta) * sx;
    out.m21 = std::sin(theta) * sy;
    out.m22 = std::cos(theta) * sy;
    out.offsetX = m[0].x;
    out.offsetY = m[0].y;
    if (mcc) mcc->Send(FieldCorrectionLine(head, out).c_str());
    return out;
}

TFieldMatrix SendHeadMatrixFromPoints(XIMCC* mcc, const TPoint2d nominal[4], const TPoint2d measured[4], int head,
                                      double maxPermitOffset) {
    CProjection fit;
    fit.m_nCalLocatorMode = 3;  // least-squares affine
    // The limit passed on is the permitted offset divided by 1000 and times 4: 50 becomes 0.2.
    fit.Prepare(4, nominal, measured, maxPermitOffset / 1000 * 4);
    TFieldMatrix out;
    out.m11 = fit.m_fAffine[0];
    out.m12 = fit.m_fAffine[1];
    out.m21 = fit.m_fAffine[2];
    out.m22 = fit.m_fAffine[3];
    out.offsetX = fit.m_fAffineOffset[0];
    out.offsetY = fit.m_fAffineOffset[1];
    if (mcc) mcc->Send(FieldCorrectionLine(head, out).c_str());
    return out;
}
