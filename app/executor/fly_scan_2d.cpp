/*
 * Drives a two-dimensional on-the-fly cut: the executor collects drills, turns them into the fly
 * library's own drill and parameter records, has the library plan them, and starts the fly on a
 * separate thread while the job thread watches it. For each plan the order is drills added,
 * SetInitPara, Prepare, laser settings, then one or more flies. The manager owns the scanner, the
 * motion device, the status block and the fly thread, and the scanner holds pointers to the
 * others. The job thread polls for stop, axis limits and pause, and ends most paths with a
 * job-done message.
 */
#include "app/executor/fly_scan_2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/cam/block.h"
#include "app/devices/device_notice.h"
#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/executor/executor_utils.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

using platform::FormatC;

namespace {

// Longest wait, in milliseconds, for the fly thread to end. Both the manager's destructor and
// FlyOnce2D use it, because a stop takes effect only after the drill being marked.
constexpr uint32_t kFlyStopWaitMs = 5000;
// What one fly of the job thread came to besides completed (1) and not completed (0).
constexpr int kFly2DZFailed = -1;
// Kept apart from 0 because the callers react differently: a fly that never started has skipped
// the clean-up at the end of FlyOnce2D.
constexpr int kFly2DNotStarted = -2;
// Fallback for the Fly2DControllerAddress entry of ProcessPanel.ini.
constexpr const char* kDefaultFly2DAddress = "192.168.0.10";

/// Copies a setting's text into a fixed record field, always terminated.
void CopyText(char* to, size_t size, const std::string& text) {
    // Longer text is cut to leave room for the terminator: a 10-character text in an 8-byte field
    // keeps 7 characters. The size must be at least 1, since size - 1 would wrap at 0.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

TFly2DSharedStatus FreshStatus() { return {}; }

std::string StartFailedText() {
    return res::SelectLangText(res::InterfaceLanguage(), "启动二维飞行切割失败",
                               "The two-dimensional fly cut could not be started", "啟動二維飛行切割失敗");
}

}  // namespace

std::string LoadFly2DControllerAddress() {
    return platform::profile::GetString(platform::ProgramDir() / "ProcessPanel.ini", "SETTINGS",
                                        "Fly2DControllerAddress", kDefaultFly2DAddress);
}

// A host that does not override this offers no document blocks, so the fallback in
// CollectFly2DDrills then ends with an empty drill list.
std::vector<shared_ptr_s<DVBlock>> IExecutorHost::DocumentBlocks() { return {}; }

// ---- the manager ----

CFlyScan2DMgr::CFlyScan2DMgr()
    : m_flyRunner(static_cast<::IThreadCallback*>(this), "two-dimensional fly"),
      m_pauseEvent(platform::NamedEvent("QFSPauseEvent", true, true)),
      m_status(FreshStatus()) {
    // The library's device: enabled, motors 1 .. 7, full at 13 programme lines.
    NS_QOR_QFS2::TTestMccPara preset;
    preset.kind = 2;
    preset.bufferLimit = 13;
    // Entries 0 to 6 become motors 1 to 7 and the last entry stays 0. OpenDevice later replaces
    // this preset with its own record.
    for (int i = 0; i < 8; ++i) preset.motors[i] = i < 7 ? i + 1 : 0;
    m_mcc.SetPara(&preset);
    m_mcc.SetEnabled(1);
}

CFlyScan2DMgr::~CFlyScan2DMgr() {
    // The fly thread works on m_scanner, a member of this object, so it is asked to stop and
    // waited for before the members are destroyed.
    if (m_flyRunner.IsRunning()) {
        m_scanner.Stop(NS_QOR_QFS2::STOP_AFTER_DRILL);
        m_flyRunner.Terminate(kFlyStopWaitMs);
    }
    m_flyRunner.WaitFinished(kFlyStopWaitMs);
}

void CFlyScan2DMgr::Show(const std::string& text, bool warning) {
    // An installed sink takes the message in place of the device notice, so nothing is shown
    // twice.
    if (m_sink) {
        m_sink(text, warning);
        return;
    }
    ShowDeviceMessage(text, "Corvane", 0, warning ? EDeviceNoticeIcon::Warning : EDeviceNoticeIcon::Information);
}

// Configures and opens the motion device, then hands the parameters to the scanner. Returns 1 only
// when the device reports itself both initialised and open. On every 0 the scanner keeps the
// parameters it had, because SetInitPara is reached last.
int CFlyScan2DMgr::OpenDevice(const NS_QOR_QFS2::TFlyScanPara& fly, const NS_QOR_QFS2::TLayersPara& layers,
                              const NS_QOR_QFS2::TMachinePara& machine, const std::string& address) {
    NS_QOR_QFS2::TTestMccPara p;
    p.kind = 2;
    p.observer = nullptr;
    p.axisCtrlMode = 0;
    p.unused = 3;
    for (int i = 0; i < 8; ++i) p.motors[i] = i + 1;
    // Only the first three axes have a precision in the machine record; the remaining entries are
    // set to 0.
    for (int i = 0; i < 8; ++i) p.countsPerMm[i] = i < 3 ? machine.precision[i] : 0;
    p.bufferLimit = 15;
    p.spare = 1;
    p.port = 5000;
    CopyText(p.address, sizeof p.address, address);
    // A refused record or a disabled device ends here, before any attempt to open the controller.
    if (!m_mcc.SetPara(&p) || !m_mcc.IsEnabled()) return 0;
    m_status.openedMark = 0;
    // Initialised and opened once each; their results are the device's own flags.
    m_mcc.InitAndOpen();
    m_inited = m_mcc.IsInited();
    m_opened = m_mcc.IsOpened();
    if (!m_inited || !m_opened) return 0;
    SetInitPara(fly, layers, machine);
    return 1;
}

// Stores the three records and passes them to the scanner together with the addresses of this
// manager's thread runner, status block and device. Those addresses point into the manager, so it
// must stay where it is for as long as the scanner uses them. The flows call this again before
// each Prepare, so that the plan is made with current settings.
void CFlyScan2DMgr::SetInitPara(const NS_QOR_QFS2::TFlyScanPara& fly, const NS_QOR_QFS2::TLayersPara& layers,
                                const NS_QOR_QFS2::TMachinePara& machine) {
    m_para.flyScan = fly;
    m_para.layers = layers;
    m_para.machine = machine;
    m_para.threadRecord = &m_flyRunner;
    m_para.statusBlock = &m_status;
    m_para.device = &m_mcc;
    m_scanner.SetInitPara(m_para);
}

void CFlyScan2DMgr::ClearDrills() { m_scanner.ClearDrills(); }

void CFlyScan2DMgr::AddDrill(NS_QOR_QFS2::shared_ptr<NS_QOR_QFS2::CDrill> drill) {
    m_scanner.AddDrill(drill);
    // The parameter is this function's own handle, so the reset gives up one reference and leaves
    // those held elsewhere alone.
    drill.reset();
}

// Plans the drills added so far with the parameters last set. A result of 0 has already been shown
// to the operator with the library's error text, so callers need not report it again. It clears
// and fills m_errors, which Run also uses on the fly thread, so it must not be called during a
// fly.
int CFlyScan2DMgr::Prepare() {
    m_errors.Clear();
    const int result = m_scanner.Prepare(&m_errors);
    if (result == 0) {
        const char* intro = res::SelectLangText(res::InterfaceLanguage(), "数据准备过程中发生错误：",
                                                "An error occurred while the data was prepared:",
                                                "資料準備過程中發生錯誤：");
        Show(std::string(intro) + "\n" + "---------------------" + "\n" + m_errors.GetErrString(), true);
    }
    return result;
}

// Starts the fly thread. A result of 1 means that a fly is in progress, which may be an earlier
// one that was still running; 0 means that nothing flies.
int CFlyScan2DMgr::StartFly() {
    if (m_flyRunner.IsRunning()) {
        // A running fly is left alone.
        Show(StartFailedText(), true);
        return 1;
    }
    // Reset before the start, so that the 1 of an earlier fly cannot be read by LastFlyCompleted
    // as the outcome of this one.
    m_lastFlyResult = 0;
    // Cleared here, not on the fly thread: a stop asked right after the start must hold.
    m_scanner.ClearStop();
    if (!m_flyRunner.Start()) {
        Show(StartFailedText(), true);
        // The caller must know that nothing flies: it reports and ends the job.
        return 0;
    }
    return 1;
}

// The body of the fly thread. It blocks in the library until the fly ends and keeps the result in
// m_lastFlyResult, which the job thread reads through LastFlyCompleted once the thread has
// finished.
int CFlyScan2DMgr::Run(CThreadRunner* /*runner*/) {
    m_errors.Clear();
    const int result = m_scanner.Fly(&m_errors);
    m_lastFlyResult = result;
    // The operator and service need the library's reason for a fly that ended early.
    if (result != 1 && !m_errors.Empty())
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "二维飞行未完成：%s", m_errors.GetErrString().c_str());
    return result;
}

// Only requests the stop and returns at once. The drill being marked is still finished, so a
// caller that needs the stage at rest must wait for the runner.
void CFlyScan2DMgr::Stop() { m_scanner.Stop(NS_QOR_QFS2::STOP_AFTER_DRILL); }

// ---- the fill pattern ----

namespace {

// The fill pattern's box grows with each figure from the current point.
struct CFly2DPatternPen {
    NS_QOR_QFS2::TFillPattern& pattern;
    double x = 0, y = 0;

    // Widens the pattern's box to take in one point. The point is narrowed to float first, so the
    // comparison and the stored bound use the same precision.
    void Include(double px, double py) {
        const auto fx = static_cast<float>(px), fy = static_cast<float>(py);
        if (fx < pattern.minX) pattern.minX = fx;
        else if (fx > pattern.maxX) pattern.maxX = fx;
        if (fy < pattern.minY) pattern.minY = fy;
        else if (fy > pattern.maxY) pattern.maxY = fy;
    }
    void LineTo(double px, double py) {
        Include(px, py);
        x = px;
        y = py;
    }
    // A counter-clockwise arc from the current point: its ends and every quadrant point
    // its sweep passes.
    void ArcTo(double ex, double ey, double cx, double cy) {
        // The radius comes from the current point alone; the end point is expected to lie on the
        // same circle.
        const double r = std::hypot(x - cx, y - cy);
        double from = std::atan2(y - cy, x - cx), to = std::atan2(ey - cy, ex - cx);
        // Brings the end angle above the start angle, as the sweep is counter-clockwise. Equal
        // angles become a full turn: a circle that starts and ends at -π/2 runs to 3π/2. The small
        // tolerance keeps rounding from turning such a circle into an arc of no length.
        if (to <= from + 1e-12) to += 2 * std::numbers::pi;
        Include(x, y);
        Include(ex, ey);
        // Both angles start within -π to π and the end may gain one turn, so the sweep lies
        // between -π and 3π. The multiples of π/2 from -2π to 4π cover that range. For the full
        // circle from -π/2 the points at 0, π/2 and π fall inside, which gives the box its right,
        // top and left sides.
        for (int k = -4; k <= 8; ++k) {
            const double a = k * std::numbers::pi / 2;
            if (a > from && a < to) Include(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        x = ex;
        y = ey;
    }
};

}  // namespace

// Builds the small figure that is marked at each fill position, as a command list with its
// bounding box: type 0 is a vertical line, type 1 a circle and type 2 a square, each centred on
// the origin. With a length of 2 the square's corners lie at ±1. Another type returns a pattern
// without commands, which AddDrillsToFly2D takes as no pattern.
NS_QOR_QFS2::TFillPattern BuildFly2DFillPattern(int type, double length, double jumpSpeed, int jumpDelay, int freq,
                                               double power, double markSpeed, int laserOnDelay, int laserOffDelay,
                                               int markDelay) {
    NS_QOR_QFS2::TFillPattern pattern;
    if (type < 0 || type > 2) return pattern;
    CFly2DPatternPen pen{pattern};
    const double h = length / 2;
    // Appends one command; the values fill the command's slots in order and are narrowed to float.
    auto add = [&](int code, std::initializer_list<double> values) {
        NS_QOR_QFS2::TFillCommand c;
        c.code = code;
        int i = 0;
        for (double v : values) c.values[i++] = static_cast<float>(v);
        pattern.commands.push_back(c);
    };
    // Records the move and widens the box in one step, so the commands and the box cannot drift
    // apart.
    auto line = [&](double x, double y) {
        add(1, {x, y});
        pen.LineTo(x, y);
    };
    // The common opening of the three figures. The start point is reached at jump speed and the
    // jump delay is waited out; only then come frequency and power, the mark speed and the
    // laser-on delay. The marking moves must therefore follow it.
    auto head = [&](double x, double y) {
        add(0, {jumpSpeed});
        line(x, y);
        add(6, {static_cast<double>(jumpDelay)});
        add(7, {static_cast<double>(freq), power});
        add(0, {markSpeed});
        add(8, {static_cast<double>(laserOnDelay)});
    };
    if (type == 0) {
        head(0, -h);
        line(0, h);
    } else if (type == 1) {
        head(0, -h);
        // End, then centre: about the origin back to the start, a full circle.
        add(3, {0, -h, 0, 0});
        pen.ArcTo(0, -h, 0, 0);
    } else {
        head(-h, h);
        line(h, h);
        line(h, -h);
        line(-h, -h);
        line(-h, h);
    }
    // Closes each figure with the laser-off delay, followed by the mark delay.
    add(9, {static_cast<double>(laserOffDelay)});
    add(6, {static_cast<double>(markDelay)});
    return pattern;
}

// ---- the executor's side ----

struct CFly2DParts {
    /// The executor as the library's point mapper.
    class CMapper : public NS_QOR_QFS2::ICoordTrans {
    public:
        explicit CMapper(DVCutter& cutter) : m_cutter(cutter) {}
        // Lets the library correct points through the executor's own platform location, without
        // knowing the executor.
        int MapPoint(double x, double y, double* mappedX, double* mappedY) override {
            return m_cutter.MapFlyPoint(x, y, mappedX, mappedY);
        }

    private:
        DVCutter& m_cutter;
    };
    explicit CFly2DParts(DVCutter& cutter) : mapper(cutter) { manager.Scanner().SetCsltCallback(&mapper); }
    // Declared before the manager, so it is destroyed after it. The scanner inside the manager
    // keeps a pointer to this mapper and must not outlive it.
    CMapper mapper;
    CFlyScan2DMgr manager;
};

// Defined here because CFly2DParts is a complete type only in this source, and deleting it needs
// the complete type.
void TFly2DDeleter::operator()(CFly2DParts* parts) const { delete parts; }

// Creates the manager on first use, once even when several threads ask together. The made flag is
// set after the pointer is stored.
CFlyScan2DMgr& DVCutter::FlyScan2D() {
    std::call_once(m_fly2DOnce, [this] {
        m_fly2D.reset(new CFly2DParts(*this));
        m_fly2DMade = true;
    });
    return m_fly2D->manager;
}

// Tests the flag first, so that merely asking does not create the manager and its device.
bool DVCutter::IsFlyRunning() const { return m_fly2DMade && m_fly2D->manager.IsFlying(); }

// Maps a point through the projection of the current platform. Returns 1 with the mapped point, or
// 0 with the input point unchanged when the platform is not located, has no projection or the
// mapping fails.
int DVCutter::MapFlyPoint(double x, double y, double* mappedX, double* mappedY) {
    *mappedX = x;
    *mappedY = y;
    const int platform = m_platform;
    const CProjection* projection = m_locator->PlatformProjection(platform);
    if (!m_locator->IsLocated(platform) || !projection) return 0;
    // The mapping works on copies, so a failed attempt cannot leave a half-changed point in the
    // outputs.
    double ox = x, oy = y;
    if (!m_locator->MapPoint(x, y, ox, oy, projection)) return 0;
    *mappedX = ox;
    *mappedY = oy;
    return 1;
}

// Translates the executor's settings into the library's three records. It reads the settings
// afresh on each call, so changes made between two layers reach the next plan.
void DVCutter::BuildFly2DPara(NS_QOR_QFS2::TFlyScanPara& fly, NS_QOR_QFS2::TLayersPara& layers,
                              NS_QOR_QFS2::TMachinePara& machine) {
    const TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const bool inverted = m_settings.ControlPara.Info.PowerTurnOver != 0;
    fly.workMode = f.FlyScanWorkMode;
    fly.blockSizeX = f.BlockSizeX;
    fly.blockSizeY = f.BlockSizeY;
    fly.scannerSizeX = f.ScannerSizeX;
    fly.scannerSizeY = f.ScannerSizeY;
    fly.jumpVel = f.Fly2DJumpVelX;
    fly.maxInterpAcc = f.FlyMaxInterpAcc;
    fly.fillDist = f.FillDist;
    // The setting is in degrees and the library gets radians: 90 becomes about 1.5708.
    fly.angle = f.Angle * 3.1415926535898 / 180;
    fly.fillAngleType = f.FillAngleType;
    fly.startFlyPosX = f.StartFlyPosX;
    fly.startFlyPosY = f.StartFlyPosY;
    fly.galvoFollowTimeUs = f.Galvo2DFollowTimeUs;
    fly.writeDebugData = f.WriteDebugData;
    fly.xyRatio = f.XYRatio;
    fly.clusterDistance = f.ClusterDistance;

    const TLayerCutTable cut = CutParameters();
    const bool mixed = m_settings.CoilAutoProc.Info.MixProcess && m_settings.GlobalPara.Info.UseAutoProcess;
    // The library's records count from 0 and the cut table from 1, so without mixed processing
    // record 0 takes entry 1 and record 11 takes entry 12.
    for (int k = 0; k < 12; ++k) {
        // Mixed processing shifts records 1 .. 11 to layers 2 .. 12; record 12 keeps layer 12.
        const int entry = mixed ? std::min(k + 2, 12) : k + 1;
        const TLayerCutPara& e = cut[static_cast<size_t>(entry)];
        NS_QOR_QFS2::TLayerPara& l = layers.layers[k];
        // With inverted power control the complement is sent: a setting of 30 becomes 70.
        l.power = inverted ? 100 - e.Power : e.Power;
        l.freq = static_cast<int32_t>(e.Freq);
        l.markSpeed = e.MarkSpeed;
        // With platform moves a single fly makes only the passes due at one Z height. Fly2DCount
        // supplies the number of flies that makes up the rest.
        l.repeatCnt = (e.EnablePlatformMove && e.CountForPlatformMove > 0) ? e.CountForPlatformMove : e.RepeatCnt;
        l.turnCnt = e.TurnCnt;
        l.markDelay = static_cast<int32_t>(e.MarkDelay);
        l.jumpSpeed = e.JumpSpeed;
        l.jumpDelay = static_cast<int32_t>(e.JumpDelay);
        l.polygonDelay = static_cast<int32_t>(e.PolygonDelay);
        l.laserOnDelay = static_cast<int32_t>(e.LaserOnDelay);
        l.laserOffDelay = static_cast<int32_t>(e.LaserOffDelay);
    }

    machine.maxBlockWidth = d.MaxBlockWidth;
    machine.maxBlockHeight = d.MaxBlockHeight;
    machine.precision[0] = d.AXIS_MEASURE_PRECISION_X;
    machine.precision[1] = d.AXIS_MEASURE_PRECISION_Y;
    machine.precision[2] = d.AXIS_MEASURE_PRECISION_Z;
    machine.headHeight = d.HeadHeight;
    const double m1[4] = {d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22};
    const double m2[4] = {d.LinearTransM11_2, d.LinearTransM12_2, d.LinearTransM21_2, d.LinearTransM22_2};
    std::copy(m1, m1 + 4, machine.matrix1);
    std::copy(m2, m2 + 4, machine.matrix2);
    machine.offset1[0] = d.ScannerOffsetX;
    machine.offset1[1] = d.ScannerOffsetY;
    machine.offset2[0] = d.ScannerOffsetX2;
    machine.offset2[1] = d.ScannerOffsetY2;
    machine.caliFactor = d.CaliFactor;
    // A file name longer than the record's field is cut by CopyText, not rejected.
    CopyText(machine.corFile, sizeof machine.corFile, d.CorFile.Get());
    CopyText(machine.corFile2, sizeof machine.corFile2, d.CorFile2.Get());
    machine.moveToBlockPosTol = d.MoveToBlockPosTol;
}

int DVCutter::OpenFly2D() {
    NS_QOR_QFS2::TFlyScanPara fly;
    fly.Init();
    NS_QOR_QFS2::TLayersPara layers;
    NS_QOR_QFS2::TMachinePara machine;
    BuildFly2DPara(fly, layers, machine);
    return FlyScan2D().OpenDevice(fly, layers, machine, LoadFly2DControllerAddress());
}

// Converts the collected drills into library drills and adds them to the scanner, after clearing
// those of the previous plan. Returns 0 only when the collected list was empty. The caller must
// still set the parameters and call Prepare.
int DVCutter::AddDrillsToFly2D() {
    CFlyScan2DMgr& mgr = FlyScan2D();
    const TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    const bool mixed = m_settings.CoilAutoProc.Info.MixProcess && m_settings.GlobalPara.Info.UseAutoProcess;
    const TLayerCutTable cut = CutParameters();
    mgr.ClearDrills();
    const TLayerCutPara& first = cut[1];
    auto pattern = std::make_shared<NS_QOR_QFS2::TFillPattern>(BuildFly2DFillPattern(
        f.FillDrillType, f.FillLength, first.JumpSpeed, static_cast<int>(first.JumpDelay), static_cast<int>(first.Freq),
        first.Power, first.MarkSpeed, static_cast<int>(first.LaserOnDelay), static_cast<int>(first.LaserOffDelay),
        static_cast<int>(first.MarkDelay)));
    // A reference to the manager's list, which the loop may walk because AddDrill changes the
    // scanner's drills and not this list.
    const std::vector<Handle(DVDrill)>& drills = mgr.Drills();
    for (const Handle(DVDrill)& drill : drills) {
        if (drill.IsNull()) continue;
        // Layer codes start at 8, so code 8 gives 1 and code 10 gives 3; codes outside the table
        // are clamped to its ends. In mixed processing every drill uses 1, whose library record
        // BuildFly2DPara has filled from cut entry 2.
        const int g = mixed ? 1 : std::clamp(drill->m_nLayerId - 7, 1, 12);
        int passes = cut[static_cast<size_t>(std::clamp(g, 0, 12))].RepeatCnt;
        if (first.EnablePlatformMove && first.CountForPlatformMove > 0) passes = first.CountForPlatformMove;
        // Mixed processing takes its count from entry 2 to match the record chosen above,
        // overriding both earlier choices.
        if (mixed) passes = cut[2].RepeatCnt;
        const DVVertexList& list = drill->m_seqVertex;
        // Each pass becomes a drill of its own: 3 passes add three drills with the same vertices.
        // A count of 0 adds none.
        for (int pass = 0; pass < passes; ++pass) {
            auto hand = std::make_shared<NS_QOR_QFS2::CDrill>();
            for (int i = 1; i <= list.Length(); ++i) {
                const DVPolyVertex v = list.Value(i);
                // A vertex of a kind the library does not know is left out alone.
                if (v.arc.nSense < SENSE_LINE || v.arc.nSense > SENSE_CCW) continue;
                NS_QOR_QFS2::CDrill::TVertex out;
                out.x = v.pt.x;
                out.y = v.pt.y;
                out.arc.kind = v.arc.nSense;
                out.arc.cx = v.arc.fCx;
                out.arc.cy = v.arc.fCy;
                hand->vertices.push_back(out);
            }
            // All drills share one pattern object. The flag is false when the configured figure
            // type is not one the builder knows.
            hand->hasPattern = !pattern->commands.empty();
            hand->pattern = pattern;
            // Back to the library's count from 0, so layer code 8 refers to record 0.
            hand->layer = g - 1;
            mgr.AddDrill(std::move(hand));
        }
    }
    return drills.empty() ? 0 : 1;
}

// The number of flies needed for all repeats when each fly makes CountForPlatformMove of them,
// rounded up: 10 repeats at 4 per fly give 13 / 4 = 3 flies. Without platform moves a single fly
// does everything. The result is at least 1, even for a repeat count of 0.
int DVCutter::Fly2DCount(const TLayerCutPara& e) const {
    if (e.EnablePlatformMove && e.CountForPlatformMove >= 1)
        return std::max(1, (e.RepeatCnt + e.CountForPlatformMove - 1) / e.CountForPlatformMove);
    return 1;
}

void DVCutter::CollectFly2DDrills(int layerCode) {
    // The panel's selection: the contours marked to cut that are shown (mixed
    // automation: the Mark-layer contours).
    std::vector<Handle(DVDrill)> collected;
    // The host's answer is final when it returns true, even if it collected nothing; the block
    // lists are used only when there is no such answer.
    if (m_host && m_host->CollectLayerDrills(layerCode, collected)) {
        FlyScan2D().Drills() = std::move(collected);
        return;
    }
    // The fly-scan drill list of a layer (or of every layer with code 0): the job's
    // drills still to cut, block by block.
    std::vector<shared_ptr_s<DVBlock>> blocks = Blocks();
    // Without a block sequence from the panel the document's blocks serve; of those the
    // drills marked for cutting, or all of them when none is marked.
    const bool document = blocks.empty();
    if (document) blocks = m_host->DocumentBlocks();
    std::vector<Handle(DVDrill)> list, marked;
    for (const shared_ptr_s<DVBlock>& block : blocks) {
        if (!block) continue;
        for (const Handle(GxEntity)& entity : block->m_seqDrill) {
            Handle(DVDrill) d = Handle(DVDrill)::DownCast(entity);
            // A contour needs two vertices to have a path. Layer 7 is left out even when all
            // layers are asked for.
            if (d.IsNull() || d->m_seqVertex.Length() < 2 || d->m_nLayerId == 7) continue;
            if (layerCode != 0 && d->m_nLayerId != layerCode) continue;
            list.push_back(d);
            if (d->m_bMarked) marked.push_back(d);
        }
    }
    // Marks count only for the document's blocks; drills from a panel sequence are all kept.
    if (document && !marked.empty()) list = std::move(marked);
    FlyScan2D().Drills() = std::move(list);
}

// Sets frequency and power on the laser before a fly, with the same power inversion as the library
// records. The ordinary laser is touched only when SetBinaryFrameLasers reports that it did not
// handle the setting.
void DVCutter::SetFly2DLaser(const TLayerCutPara& e) {
    const bool inverted = m_settings.ControlPara.Info.PowerTurnOver != 0;
    const double power = inverted ? 100 - e.Power : e.Power;
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    // Configurations 26 and 36 drive their binary-frame laser; the others their laser.
    if (!SetBinaryFrameLasers(static_cast<int>(e.Freq), power, false) && m_laser) {
        m_laser->SetFrequency(static_cast<int>(e.Freq));
        m_laser->SetPower(power);
    }
    SetAnalogPower(power);
    if (number == 44 && m_mcc) {
        m_mcc->Send(FormatC("SPWM FPS %.2f,%.2f", e.SpwmFsInitPluseWide, e.SpwmFsPluseWideStep).c_str());
        m_mcc->Send("SPWM FPS OPEN");
    }
}

// Resets the progress counters for a new job. The drill total is at least 1, so it is never 0 for
// an empty list. The totals of 200 belong to the creeping bar in FlyOnce2D and do not count real
// blocks. The running mark comes last, when the other values are already in place.
void DVCutter::StartFly2DStatistics(int drills) {
    m_progress.blocksDone = 0;
    m_progress.drillsDone = 0;
    m_progress.unitsDone = 0;
    m_progress.drillsTotal = std::max(drills, 1);
    m_progress.blocksTotal = 200;
    m_progress.unitsTotal = 200;
    m_progress.startTime = LocalSeconds();
    m_progress.startTick = platform::TickMs();
    m_progress.running = 1;
}

void DVCutter::StoreFly2DOrigin() {
    double ox = 0, oy = 0;
    if (XIMCC* mcc = ServingMcc()) {
        if (m_platform == 2)
            mcc->GetOrigin2(&ox, &oy);
        else
            mcc->GetOrigin1(&ox, &oy);
    }
    // The adapter has one origin to fill, so the origin of the active platform goes there even
    // when that is platform 2. Without a motion card it is 0, 0.
    FlyScan2D().Adapter().SetOrigin1(ox, oy);
}

// Makes one fly of a plan that is already prepared: moves Z, starts the fly thread and watches it
// until it ends. Returns 1 when completed, 0 when stopped or unfinished, or one of the two
// negative codes when nothing flew. With watchLimits the X and Y limit switches end the fly too;
// the single flow asks for this.
int DVCutter::FlyOnce2D(CThreadRunner* runner, const TLayerCutPara& e, int fly, bool watchLimits) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    CFlyScan2DMgr& mgr = FlyScan2D();
    // Each further fly shifts the work height by one step: with a step of 0.1 the third fly (index
    // 2) is offset by 0.2 from the first.
    const double z = e.HeadHeight + d.FocusOffset + fly * e.PatformMoveZDist;
    if (!MoveZToWorkHeight(runner, z + d.HeadHeight, z + d.HeadHeight2)) return kFly2DZFailed;
    if (!mgr.StartFly()) return kFly2DNotStarted;
    auto onLimit = [&] { return IsAxisOnLimit(1) || IsAxisOnLimit(2); };
    auto stopOnLimit = [&] {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "二维飞行轴触碰到了极限，停止飞行");
        mgr.Stop();
        // This output state holds while the message is being shown; the four calls after the
        // message set the state that remains.
        SetOutputBit(2, true);
        SetOutputBit(7, true);
        SetOutputBit(3, false);
        SetOutputBit(4, false);
        ShowDeviceMessage(SelectLangText(Language(), "二维飞行触碰到了极限，停止飞行",
                                         "The 2D fly touched a limit: the fly stops", "二維飛行觸碰到了極限，停止飛行"),
                          "Corvane", 0, EDeviceNoticeIcon::Warning);
        SetOutputBit(2, false);
        SetOutputBit(3, false);
        SetOutputBit(7, false);
        SetOutputBit(4, true);
    };
    bool completed = true;
    while (mgr.IsFlying()) {
        // Checked before the limits, so a requested stop is not also reported as a limit hit.
        if (runner && runner->stopFlag) {
            mgr.Stop();
            completed = false;
            break;
        }
        if (watchLimits && onLimit()) {
            stopOnLimit();
            completed = false;
            break;
        }
        // The gate comes before the counters, so the bar does not creep while a pause holds the
        // loop.
        WaitPauseGate();
        // The library does not say how far it has flown: the bar (units of 200) and the
        // drill count creep on, short of their totals until the fly has ended.
        if (m_progress.unitsDone < 198) m_progress.unitsDone = m_progress.unitsDone + 1;
        if (m_progress.blocksDone < 198) m_progress.blocksDone = m_progress.blocksDone + 1;
        if (m_progress.drillsDone < m_progress.drillsTotal - 1) m_progress.drillsDone = m_progress.drillsDone + 1;
        platform::SleepMs(100);
    }
    // A stopped fly is waited for: the library returns after the drill it marks.
    mgr.FlyRunner().WaitFinished(kFlyStopWaitMs);
    // The end of the thread does not mean success: the library may have given up by itself, and
    // only its result tells the two apart.
    if (completed && !mgr.LastFlyCompleted()) {
        completed = false;
        // The library gives up on a stage move that ran into a switch by itself, and can
        // do so between two looks at the switches: the operator still hears why.
        if (watchLimits && !(runner && runner->stopFlag) && onLimit()) stopOnLimit();
    }
    if (completed) {
        // Only a completed fly fills the bar; a stopped one leaves it short of its totals. The
        // counters are atomics, so the value is loaded first.
        m_progress.drillsDone = m_progress.drillsTotal.load();
        m_progress.unitsDone = m_progress.unitsTotal.load();
        platform::SleepMs(300);
    }
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    if (number == 44 && m_mcc) m_mcc->Send("SPWM FPS CLOSE");
    return completed ? 1 : 0;
}

// Runs the job in one of two flows. The layer-ordered flow plans and flies each layer separately;
// the single flow flies one plan for everything. A result of 1 means endWithMessage has ended the
// job. The single flow returns 0 when Z could not move or the fly could not start.
int DVCutter::RunTwoDimensionalFly(CThreadRunner* runner) {
    const TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    CFlyScan2DMgr& mgr = FlyScan2D();
    if (!mgr.Adapter().IsOpened()) OpenFly2D();
    {
        // The table is copied whole under the lock, so another thread changing the pending values
        // cannot alter the parameters in the middle of this job.
        std::lock_guard<std::mutex> lock(m_jobInputMutex);
        m_cut = m_pendingCut;
    }
    mgr.Scanner().EnableUserCoordTrans(true);
    // The fly flows end with the job-done message alone: the block job's end (time
    // count, records, lamps, the scanner's way home) belongs to the block flows.
    auto endWithMessage = [&](bool completed) {
        const bool stopped = runner && runner->stopFlag;
        // Running is cleared and the end time set before the message is posted, so its receiver
        // finds the finished state.
        m_progress.running = 0;
        m_progress.endTime = LocalSeconds();
        if (runner && runner->abortFlag && m_scanner) {
            // A stopped job leaves the laser off.
            m_scanner->LaserGateOff(0);
            m_scanner->LaserOff();
        }
        PostToWindow(MessageWindow::ProcessPanel, WM_JOB_DONE, completed ? 1 : 0, stopped ? 2 : 1);
    };

    if (f.LayerOrderCut) {
        // All layers are collected once just to get the drill total; the loop then collects each
        // layer again for its own plan.
        CollectFly2DDrills(0);
        StartFly2DStatistics(static_cast<int>(mgr.Drills().size()));
        StoreFly2DOrigin();
        for (int k = 1; k <= 12; ++k) {
            const TLayerCutPara& e = m_cut[static_cast<size_t>(k)];
            if (e.NoCutTheLayerDirll) continue;
            // Table entry k belongs to layer code k + 7, the reverse of the conversion in
            // AddDrillsToFly2D: entry 1 selects code 8.
            CollectFly2DDrills(k + 7);
            if (mgr.Drills().empty()) continue;
            CLogger::GetInstance()->WriteLine(CLogger::INFO, "Read data");
            if (!AddDrillsToFly2D()) {
                ShowDeviceMessage(Fly2DPrepareFailedText(Language()), "Corvane", 0);
                EndEarly(runner);
                break;
            }
            CLogger::GetInstance()->WriteLine(CLogger::INFO, "Set fly para");
            NS_QOR_QFS2::TFlyScanPara fly;
            fly.Init();
            NS_QOR_QFS2::TLayersPara layers;
            NS_QOR_QFS2::TMachinePara machine;
            BuildFly2DPara(fly, layers, machine);
            layers.layers[0].power = m_settings.ControlPara.Info.PowerTurnOver ? 100 - e.Power : e.Power;
            layers.layers[0].freq = static_cast<int32_t>(e.Freq);
            mgr.SetInitPara(fly, layers, machine);
            CLogger::GetInstance()->WriteLine(CLogger::INFO, "数据规划");
            if (!mgr.Prepare()) {
                // The library keeps no plan after a failed preparation: this layer is
                // passed over rather than flying older data.
                continue;
            }
            SetFly2DLaser(e);
            const int flies = Fly2DCount(e);
            for (int j = 0; j < flies; ++j) {
                const int r = FlyOnce2D(runner, e, j, false);
                if (r == kFly2DZFailed) {
                    EndEarly(runner);
                    break;
                }
                // The manager has reported a fly that could not start; the layers go on.
                if (r == kFly2DNotStarted && number == 44 && m_mcc) m_mcc->Send("SPWM FPS CLOSE");
                // Leaves the repeats of this layer; the same test after the loop leaves the
                // remaining layers.
                if (runner && runner->stopFlag) break;
            }
            if (runner && runner->stopFlag) break;
        }
        // The layer-ordered flow's job-done message never says the last fly completed.
        endWithMessage(false);
        return 1;
    }

    // The single flow flies what was handed over and prepared before the start; a job
    // started straight from the panel hands over the job's blocks first.
    if (mgr.Scanner().Plan().empty()) {
        CollectFly2DDrills(0);
        if (mgr.Drills().empty()) {
            ShowDeviceMessage(Fly2DNoDataText(Language()), "Corvane", 0);
            EndEarly(runner);
            endWithMessage(false);
            return 1;
        }
        if (!AddDrillsToFly2D()) {
            ShowDeviceMessage(Fly2DPrepareFailedText(Language()), "Corvane", 0);
            EndEarly(runner);
            endWithMessage(false);
            return 1;
        }
        NS_QOR_QFS2::TFlyScanPara fly;
        fly.Init();
        NS_QOR_QFS2::TLayersPara layers;
        NS_QOR_QFS2::TMachinePara machine;
        BuildFly2DPara(fly, layers, machine);
        mgr.SetInitPara(fly, layers, machine);
        if (!mgr.Prepare()) {
            // Prepare has already shown the library's errors, so this path adds no message of its
            // own.
            EndEarly(runner);
            endWithMessage(false);
            return 1;
        }
    }
    StartFly2DStatistics(static_cast<int>(mgr.Drills().size()));
    StoreFly2DOrigin();
    // One plan means one set of values: entry 1 supplies the laser settings, the work height and
    // the number of flies for the whole job.
    const TLayerCutPara& e = m_cut[1];
    SetFly2DLaser(e);
    const int flies = Fly2DCount(e);
    bool completed = false;
    for (int j = 0; j < flies; ++j) {
        const int r = FlyOnce2D(runner, e, j, true);
        if (r == kFly2DZFailed) return 0;  // the Z move has reported; no job end
        if (r == kFly2DNotStarted) {
            ShowDeviceMessage(
                SelectLangText(Language(), "启动二维飞行失败！", "Starting the 2D fly failed!", "啟動二維飛行失敗！"),
                "Corvane", 0);
            m_progress.running = 0;
            m_progress.endTime = LocalSeconds();
            PostToWindow(MessageWindow::ProcessPanel, WM_JOB_DONE, 0, 2);
            // FlyOnce2D returned before its own CLOSE, so the OPEN sent by SetFly2DLaser is ended
            // here.
            if (number == 44 && m_mcc) m_mcc->Send("SPWM FPS CLOSE");
            return 0;
        }
        // A fly stopped on an axis limit is not completed; the next one still follows.
        completed = r == 1;
        if (runner && runner->stopFlag) break;
    }
    endWithMessage(completed);
    return 1;
}
