/*
 * Sorts drills into scanner-sized fields and marks them field by field: the stage goes to a field
 * centre and stands there while the head draws. SetInitPara and AddDrill supply the input, Prepare
 * turns it into an ordered plan, and Fly works on a copy of that plan through WaitStage and
 * MarkDrill. Both Prepare and Fly answer 1 for success and 0 for failure. m_mutex guards the
 * parameters, drills and plan where they are set or copied, but is not held during the flight.
 */
#include "platform/qorflyscan2d/qfs2.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/core/clock.h"
#include "platform/machine/machine.h"

namespace NS_QOR_QFS2 {

namespace {

constexpr int kHead = 1;
constexpr uint32_t kStageTimeoutMs = 20000;
constexpr uint32_t kStagePollMs = 5;
constexpr double kMaxChordAngle = 5.0 * 3.14159265358979323846 / 180.0;
constexpr double kMaxSagitta = 0.0005;  // mm

// A tolerance of zero or less counts as not set and gives way to 0.01.
double Tolerance(const TMachinePara& m) { return m.moveToBlockPosTol > 0 ? m.moveToBlockPosTol : 0.01; }

/// The points of an arc from (x0, y0) to the vertex, in chords of at most 5 degrees; a
/// vertex on its start is a full turn.
std::vector<std::pair<double, double>> ArcPoints(double x0, double y0, const CDrill::TVertex& v) {
    const double r = std::hypot(x0 - v.arc.cx, y0 - v.arc.cy);
    const double a0 = std::atan2(y0 - v.arc.cy, x0 - v.arc.cx);
    double a1 = std::atan2(v.y - v.arc.cy, v.x - v.arc.cx);
    double sweep = a1 - a0;
    const double full = 2 * 3.14159265358979323846;
    // Kind 1 turns towards falling angles, any other kind towards rising ones. From 170 to -170
    // degrees the raw sweep is -340: kind 1 keeps it, and kind 2 adds a turn and gets 20. Equal
    // angles become a full turn, which is taken back when the two points are really apart, as on
    // one ray at different radii.
    if (v.arc.kind == 1) {
        while (sweep >= 0) sweep -= full;
        if (std::hypot(v.x - x0, v.y - y0) > 1e-9 && sweep <= -full) sweep += full;
    } else {
        while (sweep <= 0) sweep += full;
        if (std::hypot(v.x - x0, v.y - y0) > 1e-9 && sweep >= full) sweep -= full;
    }
    // Chords within half a micrometre of the arc, and never wider than 5 degrees.
    double step = kMaxChordAngle;
    // A chord spanning the angle s lies at most r * (1 - cos(s / 2)) off the arc, solved here for
    // s. At radius 10 that gives about 0.02 rad, so a quarter turn takes 79 chords; below a radius
    // of about 0.53 the 5 degree limit is the smaller one. The check on r keeps the argument of
    // acos in range and avoids dividing by zero.
    if (r > kMaxSagitta) step = std::min(step, 2 * std::acos(1 - kMaxSagitta / r));
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
    std::vector<std::pair<double, double>> points;
    for (int i = 1; i < steps; ++i) {
        const double a = a0 + sweep * i / steps;
        points.emplace_back(v.arc.cx + r * std::cos(a), v.arc.cy + r * std::sin(a));
    }
    // The end is the vertex itself, not a computed point, so rounding or a slightly different end
    // radius leaves no gap to the next segment.
    points.emplace_back(v.x, v.y);
    return points;
}

}  // namespace

void TFlyScanPara::Init() { *this = TFlyScanPara{}; }

TLayersPara::TLayersPara() {
    for (TLayerPara& l : layers) {
        l.markSpeed = 1000;
        l.jumpSpeed = 5000;
        l.repeatCnt = 1;
        l.freq = 100000;
    }
}

void CErrInfoStack::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reasons.clear();
}

void CErrInfoStack::Push(const std::string& reason) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reasons.push_back(reason);
}

// Joins the reasons in the order they were pushed, with a line break between them and none at the
// end.
std::string CErrInfoStack::GetErrString() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const std::string& r : m_reasons) {
        if (!text.empty()) text += "\n";
        text += r;
    }
    return text;
}

bool CErrInfoStack::Empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reasons.empty();
}

int CQorFlyScan2D::SetInitPara(const TFlyPara& para) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_para = para;
    return 1;
}

void CQorFlyScan2D::ClearDrills() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the list of drills is emptied; a plan already made holds its own copies and is not
    // touched.
    m_drills.clear();
}

void CQorFlyScan2D::AddDrill(const shared_ptr<CDrill>& drill) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null drill is ignored, so Prepare can dereference every entry.
    if (drill) m_drills.push_back(drill);
}

size_t CQorFlyScan2D::DrillCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drills.size();
}

std::vector<TPlannedField> CQorFlyScan2D::Plan() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_planned ? m_plan : std::vector<TPlannedField>{};
}

int CQorFlyScan2D::Prepare(CErrInfoStack* errors) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each failure also discards the earlier plan, so Fly cannot run old data after a failed
    // Prepare.
    auto fail = [&](const std::string& reason) {
        if (errors) errors->Push(reason);
        m_plan.clear();
        m_planned = false;
        return 0;
    };
    const TFlyScanPara& f = m_para.flyScan;
    if (m_drills.empty()) return fail("No drills were handed over");
    // Written as a negated comparison so that NaN is refused too.
    if (!(f.scannerSizeX > 0) || !(f.scannerSizeY > 0)) return fail("The scanner field size must be above 0");
    // Fields tile the plane from the data start position; a drill belongs to the field of
    // its extents' centre and must fit inside it.
    std::map<std::pair<long, long>, TPlannedField> fields;
    for (size_t n = 0; n < m_drills.size(); ++n) {
        const CDrill& source = *m_drills[n];
        // MarkDrill uses the layer as an index without checking it again, so this range protects
        // that access. Messages count drills from 1.
        if (source.layer < 0 || source.layer > 11)
            return fail("Drill " + std::to_string(n + 1) + " names layer record " + std::to_string(source.layer));
        // A single point has no line to mark, so such a drill is left out without an error; having
        // only such drills fails further down.
        if (source.vertices.size() < 2) continue;
        // The mapping below changes vertices, so it works on a copy and the caller's drill keeps
        // its coordinates. Preparing again therefore does not map twice.
        auto drill = std::make_shared<CDrill>(source);
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (CDrill::TVertex& v : drill->vertices) {
            if (m_useTrans && m_trans) {
                double mx = v.x, my = v.y;
                if (m_trans->MapPoint(v.x, v.y, &mx, &my)) {
                    // Arc centres move with their points.
                    double cx = v.arc.cx, cy = v.arc.cy;
                    if (v.arc.kind != 0) m_trans->MapPoint(v.arc.cx, v.arc.cy, &cx, &cy);
                    v.x = mx, v.y = my, v.arc.cx = cx, v.arc.cy = cy;
                }
            }
            double r = 0;
            // An arc counts with its whole circle, whatever part is drawn. A quarter arc from (5,
            // 0) to (0, 5) around the origin spans -5 to 5 on both axes and needs a field of 10.
            if (v.arc.kind != 0) r = std::hypot(v.x - v.arc.cx, v.y - v.arc.cy);
            const double px[2] = {v.arc.kind != 0 ? v.arc.cx - r : v.x, v.arc.kind != 0 ? v.arc.cx + r : v.x};
            const double py[2] = {v.arc.kind != 0 ? v.arc.cy - r : v.y, v.arc.kind != 0 ? v.arc.cy + r : v.y};
            minX = std::min({minX, px[0], v.x}), maxX = std::max({maxX, px[1], v.x});
            minY = std::min({minY, py[0], v.y}), maxY = std::max({maxY, py[1], v.y});
        }
        if (maxX - minX > f.scannerSizeX || maxY - minY > f.scannerSizeY)
            return fail("Drill " + std::to_string(n + 1) + " is larger than the scanner field");
        const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
        // Rounding down, not towards zero, keeps the fields on both sides of the start apart. With
        // start 0 and size 50, a centre at 60 falls in column 1 with the stage at 75, and one at
        // -10 in column -1 with the stage at -25.
        const long col = static_cast<long>(std::floor((cx - f.startFlyPosX) / f.scannerSizeX));
        const long row = static_cast<long>(std::floor((cy - f.startFlyPosY) / f.scannerSizeY));
        // The row comes first in the key, so the map runs through the fields row by row with
        // rising columns, which the ordering below relies on.
        TPlannedField& field = fields[{row, col}];
        field.stageX = f.startFlyPosX + (col + 0.5) * f.scannerSizeX;
        field.stageY = f.startFlyPosY + (row + 0.5) * f.scannerSizeY;
        field.drills.push_back(drill);
    }
    if (fields.empty()) return fail("No drill has two vertices");
    // Rows bottom to top, serpentine along X.
    std::vector<TPlannedField> plan;
    long lastRow = 0;
    bool first = true;
    std::vector<TPlannedField> row;
    int rowIndex = 0;
    auto flush = [&]() {
        // rowIndex counts the rows that hold fields, not their numbers, so the direction still
        // alternates across empty rows: with rows 0 and 3, row 3 is reversed.
        if (rowIndex % 2 == 1) std::reverse(row.begin(), row.end());
        for (auto& field : row) plan.push_back(std::move(field));
        row.clear();
        ++rowIndex;
    };
    for (auto& [key, field] : fields) {
        if (!first && key.first != lastRow) flush();
        first = false;
        lastRow = key.first;
        row.push_back(std::move(field));
    }
    // The loop flushes a row only when the next one begins, so the last row is still waiting here.
    flush();
    m_plan = std::move(plan);
    m_planned = true;
    return 1;
}

// Raises a flag without taking m_mutex and treats every way of stopping alike.
void CQorFlyScan2D::Stop(EStopWay /*way*/) { m_stop = 1; }

bool CQorFlyScan2D::WaitStage(XIMCC& mcc, double x, double y, CErrInfoStack* errors) {
    platform::Clock& clock = platform::Clock::Current();
    const double tol = Tolerance(m_para.machine);
    // A refused move may still run (into a limit switch): it is watched like any other
    // until it arrives, is stopped or times out.
    const bool accepted = mcc.MoveXY1(x, y) != 0;
    if (!accepted && errors) errors->Push("The stage move was refused");
    const uint64_t start = clock.TickMs();
    for (;;) {
        if (StopAsked()) return false;
        // The time is taken before the position: a stage that arrived while this thread
        // was held up past the deadline is seen as arrived, not timed out.
        const uint64_t now = clock.TickMs();
        double px = 0, py = 0, pz = 0, p4 = 0;
        mcc.GetPosition1(&px, &py, &pz, &p4);
        // Both axes must be within the tolerance. After a refused move even an arrival answers
        // false, so Fly does not mark there.
        if (std::fabs(px - x) <= tol && std::fabs(py - y) <= tol) return accepted;
        if (now - start > kStageTimeoutMs) {
            if (errors) errors->Push("The stage did not reach the field in time");
            return false;
        }
        // Sleeping on the Clock lets the 20000 ms limit pass in virtual time when such a clock is
        // installed.
        clock.SleepMs(kStagePollMs);
    }
}

// Draws one drill with the stage at rest: jump to the first vertex with the laser off, then follow
// the others with it on. Needs at least one vertex and a valid layer, which Prepare has made sure
// of.
bool CQorFlyScan2D::MarkDrill(const CDrill& drill, double originX, double originY) {
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    const TLayerPara& layer = m_para.layers.layers[drill.layer];
    machine.SetHeadTiming(kHead, layer.freq, layer.power);
    double sx = 0, sy = 0;
    machine.StagePosition(sx, sy);
    // Job point -> head deflection: machine point (origin added) minus the stage.
    auto head = [&](double x, double y) { return std::make_pair(x + originX - sx, y + originY - sy); };
    const CDrill::TVertex& first = drill.vertices.front();
    auto [hx, hy] = head(first.x, first.y);
    // Off before the jump, or the way from the previous drill would be marked as well.
    machine.SetHeadLaser(kHead, false);
    machine.MoveHead(kHead, hx, hy, layer.jumpSpeed);
    machine.SetHeadLaser(kHead, true);
    double x0 = first.x, y0 = first.y;
    for (size_t i = 1; i < drill.vertices.size(); ++i) {
        const CDrill::TVertex& v = drill.vertices[i];
        if (v.arc.kind == 1 || v.arc.kind == 2) {
            for (const auto& [x, y] : ArcPoints(x0, y0, v)) {
                auto [ax, ay] = head(x, y);
                machine.MoveHead(kHead, ax, ay, layer.markSpeed);
            }
        } else {
            auto [lx, ly] = head(v.x, v.y);
            machine.MoveHead(kHead, lx, ly, layer.markSpeed);
        }
        // The start of the next segment is kept in job coordinates, because ArcPoints compares it
        // with the arc centre, which is in them too.
        x0 = v.x, y0 = v.y;
    }
    machine.SetHeadLaser(kHead, false);
    return true;
}

int CQorFlyScan2D::Fly(CErrInfoStack* errors) {
    std::vector<TPlannedField> plan;
    XIMCC* mcc = nullptr;
    {
        // Held only for the copy, so Plan or DrillCount on another thread need not wait for the
        // flight to end.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_planned) plan = m_plan;
        // The cast gives null for a missing device as well as for one of another type, and both
        // are reported as not open.
        mcc = dynamic_cast<XIMCC*>(m_para.device);
    }
    if (plan.empty()) {
        if (errors) errors->Push("No prepared data to fly");
        return 0;
    }
    if (!mcc || !mcc->IsOpened()) {
        if (errors) errors->Push("The stage controller is not open");
        return 0;
    }
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    // Remembered so that the PWM is left as it was found.
    const bool pwmWasOpen = machine.Head(kHead).pwmOpen;
    machine.SetHeadPwm(kHead, true);
    double ox = 0, oy = 0;
    mcc->GetOrigin1(&ox, &oy);
    bool done = true;
    for (const TPlannedField& field : plan) {
        if (StopAsked() || !WaitStage(*mcc, field.stageX, field.stageY, errors)) {
            // Leaves the loop instead of returning, so that the laser and PWM are still reset at
            // the end.
            done = false;
            break;
        }
        for (const auto& drill : field.drills) {
            // A stop takes effect between drills; one already begun is drawn to its end.
            if (StopAsked()) break;
            MarkDrill(*drill, ox, oy);
        }
        // The break above leaves only the inner loop. Asking again ends the flight, and also makes
        // a stop during the very last drill answer 0.
        if (StopAsked()) {
            done = false;
            break;
        }
    }
    machine.SetHeadLaser(kHead, false);
    machine.SetHeadPwm(kHead, pwmWasOpen);
    return done ? 1 : 0;
}

}  // namespace NS_QOR_QFS2
