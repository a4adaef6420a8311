// The programme of one process layer of one block: the layer's laser, Z height and mark
// parameters, then one scanner list that cuts each of the layer's drills as many times
// as the layer asks (repeats of a drill inside a turn, turns over all drills), split
// into Z levels or cut cold where the layer says so, and the wait for the card.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/executor/corner_tracker.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// Pause between two status polls in WaitForLayerList. It also bounds the wrap detection there,
// which can notice only one wrap of the line counter per poll.
constexpr uint32_t kProgrammePollMs = 50;
constexpr double kZStepTolerance = 0.09;
// The card counts its executed lines modulo this.
constexpr int kLineWrap = 8000;

// Fibre lasers are told apart because ApplyLayerLaser leaves them out; PrepareLayerList sets their
// burst, frequency and power instead. A null laser is not a fibre laser.
bool IsFiberLaser(XILaser* laser) {
    if (!laser) return false;
    const char* name = laser->GetName();
    return std::strcmp(name, "LASER_FIBER") == 0 || std::strcmp(name, "LASER_JPT_FIBER") == 0;
}

bool IsProgrammeInnguNumber(int number) { return number == 26 || number == 36; }

// The block's plain drills in block order.
std::vector<DVDrill*> DrillsOf(DVBlock& block) {
    std::vector<DVDrill*> drills;
    for (const Handle(GxEntity)& e : block.m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        // The pointers are borrowed from the block's handles, so the result must not outlive the
        // block's drill sequence. Entities of another type are dropped.
        if (!d.IsNull()) drills.push_back(d.get());
    }
    return drills;
}

}  // namespace

// Layer code 7 is entry 0 and code 9 is entry 2. Lower codes fall on the first entry and codes
// past the end on the last, so the index stays inside the array.
const TLayerCutPara& DVCutter::LayerEntry(int layerCode) const {
    return m_cut[static_cast<size_t>(std::clamp(layerCode - 7, 0, kLayerEntries - 1))];
}

bool DVCutter::IsRollMachine() const {
    const int mode = AxisCtrlMode();
    return mode == 2 || mode == 3;
}

// Decides whether PrepareLayerList sends a field correction, and is one of the conditions for
// cutting module by module. Work mode 2 is enough by itself on a roll machine; two controllers
// rule the mode out.
bool DVCutter::IsRollSectionMode() const {
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    if (!IsRollMachine() || m_settings.DevicePara.Info.DoubleAdgMode) return false;
    return (m_settings.GlobalPara.Info.UseAutoProcess && coil.ManySectionCut && !coil.LengCutType) ||
           coil.WorkMode == 2;
}

bool DVCutter::IsOneDimensionalFly() const {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    return m_settings.FlyCutPara.Info.UseOnTheFly && d.SupportFlyCut && d.FlyCutType == 0;
}

bool DVCutter::IsDynamicModeActive() const {
    // The dynamic list is in use when its current record is a valid one.
    const int index = m_settings.DynamicCutParaList.CurrentIndex;
    // The index counts from 1: with three records 1 to 3 are valid, and 0 means that none is
    // chosen.
    return m_settings.FlyCutPara.Info.DynamicCutMode && index > 0 &&
           index <= static_cast<int>(m_settings.DynamicCutParaList.Count());
}

// Sets the lasers that are programmed outside the list. With pulse width in use, the first laser's
// power is set a second time from the duty value, which replaces the plain percentage; the second
// laser keeps its plain power.
void DVCutter::ApplyLayerLaser(int, double power, double power2, int freq, int freq2, const TLayerCutPara& e) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const bool pulseWidth = m_settings.GlobalPara.Info.UsePulseWidth != 0;
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    if (IsProgrammeInnguNumber(number)) {
        // The binary-frame lasers of configurations 26 and 36.
        auto* laser = dynamic_cast<XILaserInngu*>(m_innguLaser.get());
        if (laser) {
            laser->SetFrequency(freq);
            laser->SetPower(power);
            // The duty value is an on time in µs here: 5 at 50000 Hz is a quarter of the 20 µs
            // period, so 25 % is set. The frequency check keeps a zero from being divided by.
            if (pulseWidth && freq > 0) laser->SetPower(e.DutyCycle / (1000000.0 / freq) * 100);
        }
        if (d.UseDoubleLaser) SetSecondBinaryFrameLaser(freq2, power2);
        return;
    }
    if (!m_laser || IsFiberLaser(m_laser.get())) return;
    m_laser->SetFrequency(freq);
    m_laser->SetPower(power);
    if (pulseWidth && freq > 0) m_laser->SetPower(e.DutyCycle / (1000000.0 / freq) * 100);
    if (std::strcmp(m_laser->GetName(), "LASER_EDGEWAVE_SN0910") == 0)
        m_laser->SetPulseWidth(static_cast<int>(e.DutyCycle));
    if (d.UseDoubleLaser && m_laser2) {
        m_laser2->SetFrequency(freq2);
        m_laser2->SetPower(power2);
    }
}

// Cuts one layer: sets its parameters, moves Z, programmes the laser and the scanner, then runs
// one list or one for each pass. Returns 1 when the layer is through or has no drills here, and 0
// on a failure or a stop.
int DVCutter::ProcessBlockLayer(CThreadRunner* runner, DVBlock& block, int layerCode) {
    const std::vector<DVDrill*> drills = DrillsOf(block);
    const int layerDrills = static_cast<int>(
        std::count_if(drills.begin(), drills.end(), [layerCode](DVDrill* d) { return d->m_nLayerId == layerCode; }));
    if (layerDrills == 0) return 1;
    // AdvanceListProgress shows a share of this span on top of the base while a list runs. The
    // span goes back to 0 at the end, which switches the estimate off.
    m_layerDrillsBase = m_progress.drillsDone;
    m_layerDrillsSpan = layerDrills;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    const TControlParaInfo& c = m_settings.ControlPara.Info;
    const TLayerCutPara& e = LayerEntry(layerCode);

    // With PowerTurnOver the scale runs backwards: 30 becomes 70.
    double power = c.PowerTurnOver ? 100 - e.Power : e.Power;
    double power2 = c.PowerTurnOver ? 100 - e.Power2 : e.Power2;
    int repeats = e.RepeatCnt, turns = e.TurnCnt, speed = e.MarkSpeed;
    bool speedReplaced = false;
    m_display = {power, e.Freq / 1000, repeats, turns, speed};
    // Counts the block's drills on all layers, not only those of this layer.
    const bool fewDrills = static_cast<int>(drills.size()) <= 3;
    if (IsRollMachine()) {
        // On a roll machine the layer's own repeats, turns and speed hold if UseLayerPara is set
        // or the automatic process is off. Otherwise the coil's common values replace them.
        if (coil.UseLayerPara || !g.UseAutoProcess) {
            if (e.BlockDrillLessAddTurn && fewDrills) turns += e.AddTurnCount;
            m_display.turns = turns;
            if (IsDynamicModeActive()) {
                // The dynamic passes: entries 0 and 1 always, then up to the first empty one.
                TDynamicCutPara dyn;
                m_settings.DynamicCutParaList.GetCurrent(dyn);
                int sum = m_settings.FlyCutPara.Info.CutCountCompensate;
                int counted = 0;
                for (int k = 0; k < 6; ++k) {
                    if (k >= 2 && dyn.Count[static_cast<size_t>(k)] < 1) break;
                    sum += dyn.Count[static_cast<size_t>(k)];
                    ++counted;
                }
                // Counts of 2, 3, 1, 0, 5 stop at the fourth entry and give three turns; with a
                // compensation of 1 the display shows 7 repeats. This overwrites any turns added
                // above, because RunLayerTurns adds that extra to the last dynamic turn's repeats.
                turns = counted;
                speed = m_settings.FlyCutPara.Info.MarkSpeed;
                speedReplaced = true;
                m_display.repeats = sum;
                m_display.turns = turns;
                m_display.markSpeed = speed;
            }
        } else {
            repeats = coil.RepeatCnt;
            turns = coil.TurnCnt;
            if (e.BlockDrillLessAddTurn && fewDrills) turns += e.AddTurnCount;
            speed = coil.MarkSpeed;
            speedReplaced = true;
            m_display.repeats = repeats;
            m_display.turns = turns;
            m_display.markSpeed = speed;
        }
    }

    const double z1 = d.HeadHeight + e.HeadHeight + d.FocusOffset;
    const double z2 = d.HeadHeight2 + e.HeadHeight + d.FocusOffset;
    if (!g.NoUseAxisZ && d.HaveAxisZ && !MoveZToHeight(runner, z1, z2)) return 0;
    if (Stopped(runner)) return 0;

    // The laser is programmed again only for another layer code or when a refresh was asked for,
    // and the request is used up here.
    if (m_laserRefresh || layerCode != m_lastLayerCode) {
        m_laserRefresh = 0;
        m_lastLayerCode = layerCode;
        ApplyLayerLaser(layerCode, power, power2, e.Freq, e.Freq2, e);
    }

    const bool hurry = std::strcmp(m_scanner->GetName(), "MCC_SCANLAB_HURRYSCAN") == 0;
    TScanMarkPara mark;
    // On this card the layer's speed is scaled: 500 with a factor of 2000 becomes 1000. A speed
    // that came from the coil or fly settings is passed on unscaled.
    mark.markSpeed = (hurry && !speedReplaced) ? e.MarkSpeed * static_cast<double>(d.CaliFactor) / 1000 : speed;
    mark.jumpSpeed = e.JumpSpeed;
    mark.jumpDelay = static_cast<uint32_t>(e.JumpDelay);
    mark.laserOnDelay = e.LaserOnDelay;
    mark.laserOffDelay = e.LaserOffDelay;
    mark.markDelay = static_cast<uint32_t>(e.MarkDelay);
    mark.polygonDelay = static_cast<uint32_t>(e.PolygonDelay);
    // The copy is taken before the sky writing fields are filled, so m_layerMark does not carry
    // them. RunLayerTurns later changes its speed for each dynamic turn.
    m_layerMark = mark;
    m_savedPolygonDelay = mark.polygonDelay;
    if (d.ScanerType == 1) {
        mark.skyWritingMode = static_cast<uint32_t>(c.SkyWritingMode.Get());
        mark.timeLag = c.Timelag;
        mark.laserOnShift = c.LaserOnShift;
        mark.prePeriod = c.NpreTime;
        mark.postPeriod = c.NposTime;
        mark.limitAngle = c.LimitAngle;
    }
    if (!m_scanner->SetMarkPara(mark)) return 0;
    if (d.DoubleAdgMode == 1) m_scanner->SetMarkPara2(mark);

    if ((e.EnablePlatformMove && e.CountForPlatformMove >= 1) || e.ColdCut) {
        // Takes back the turn count that the dynamic passes put in above, since the passes here
        // are worked out from the layer's own turns.
        if (IsDynamicModeActive()) turns = e.TurnCnt;
        const int total = e.ColdCut ? turns : repeats;
        const int step = e.CountForPlatformMove;
        // Rounds up: 7 with a step of 3 gives three passes of 3, 3 and 1. A step of 0 gives no
        // pass and is kept out of the division.
        const int passes = step > 0 ? (total + step - 1) / step : 0;
        const int timeout = static_cast<int>(d.MoveToSxySyncTimeout);
        for (int j = 0; j < passes; ++j) {
            const int count = j == passes - 1 ? total - (passes - 1) * step : step;
            if (!g.NoUseAxisZ && d.HaveAxisZ) {
                const bool mode2 = AxisCtrlMode() == 2;
                const int motor = mode2 ? 5 : 3;
                // The first pass runs at the layer's base height, and each later one lies a
                // further PatformMoveZDist away. Platform 2 starts from the second head's height,
                // except in axis mode 2.
                const double target = j * e.PatformMoveZDist + ((mode2 || m_platform != 2) ? z1 : z2);
                // A move that ended because of a stop is not reported as a height that was missed.
                if (!MoveAxisAndWait(runner, motor, target, kZStepTolerance, timeout) && !Stopped(runner)) {
                    ReportZNotReached(target, kZStepTolerance, timeout, motor);
                    return mode2 ? 1 : 0;
                }
            }
            // A cold cut shares out the turns, so each pass makes all repeats of every drill for
            // some of the turns. Z levels share out the repeats, so each level runs all turns with
            // some of the repeats.
            const int ok = e.ColdCut ? RunLayerList(repeats, count, runner, block, layerCode)
                                     : RunLayerList(count, turns, runner, block, layerCode);
            if (!ok) return 0;
            // A negative delay would become a huge unsigned sleep, so it is raised to 0.
            if (e.ColdCut) platform::SleepMs(static_cast<uint32_t>(std::max(e.LayerDelay, 0)));
        }
    } else if (!RunLayerList(repeats, turns, runner, block, layerCode)) {
        return 0;
    }
    // What the lists showed on the way is replaced by the layer's whole count.
    m_progress.drillsDone = m_layerDrillsBase + layerDrills;
    m_layerDrillsSpan = 0;
    m_progress.LimitToTotals();
    return 1;
}

// Estimates progress from the lines the card has still to run. The counters are only ever raised,
// so an estimate lower than the last does not set the display back.
void DVCutter::AdvanceListProgress() {
    if (m_listDrillEnds.empty() || !m_mcc) return;
    const int left = m_mcc->GetProgramRemaining();
    if (left < 0) return;
    const int run = m_scanner->GetLineCount() - left;
    const auto sends = static_cast<long long>(m_listDrillEnds.size());
    // The drill ends must be in ascending order for this search. With ends at 100, 200, 300 and
    // 400 and 150 of 400 lines left, 250 have run and two of four sends are done, so a span of 10
    // shows 5. With all four done it shows 9, one short of the span.
    const auto done = static_cast<long long>(
        std::upper_bound(m_listDrillEnds.begin(), m_listDrillEnds.end(), run) - m_listDrillEnds.begin());
    // Short of the layer's whole count until the layer has ended: another list (a pass
    // at the next height) may follow.
    const auto share = [&](int span) { return static_cast<int>(std::min<long long>(span * done / sends, span - 1)); };
    if (m_layerDrillsSpan > 0) {
        const int drills = m_layerDrillsBase + share(m_layerDrillsSpan);
        if (drills > m_progress.drillsDone) m_progress.drillsDone = drills;
    }
    if (m_layerUnitsSpan > 0) {
        const int units = m_layerUnitsBase + share(m_layerUnitsSpan);
        if (units > m_progress.unitsDone) m_progress.unitsDone = units;
    }
    m_progress.LimitToTotals();
}

// Begins a list on each head or controller that takes part and returns 0 if that fails.
// CloseLayerList has to end the same ones, so the two must be changed together.
int DVCutter::OpenLayerList() {
    // The drill ends belong to one list, so those of the previous list must not be left to count
    // in the new one.
    m_listDrillEnds.clear();
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const int workMode = m_settings.CoilAutoProc.Info.WorkMode;
    if (AxisCtrlMode() == 4) {
        m_scanner->SelectHead(1);
        const int a = m_scanner->BeginList(1);
        m_scanner->SelectHead(2);
        const int b = m_scanner->BeginList(1);
        // In axis mode 4 one opened head is enough, while two controllers in work mode 2 or above
        // must both open.
        return (a || b) ? 1 : 0;
    }
    if (d.DoubleAdgMode) {
        if (workMode >= 2) {
            const int a = m_scanner->BeginList(1);
            const int b = m_scanner->BeginList2(1);
            return (a && b) ? 1 : 0;
        }
        // Work mode 0 uses head 1 and work mode 1 uses head 2.
        m_scanner->SelectHead(workMode + 1);
        return m_scanner->BeginList(1);
    }
    // With GlobalExecuteBuffer the list is begun with 0, and the callers then skip the wait after
    // closing it.
    return m_scanner->BeginList(d.GlobalExecuteBuffer ? 0 : 1);
}

// Ends the lists by the same mode checks that OpenLayerList used, so these settings must not
// change while a list is open.
void DVCutter::CloseLayerList() {
    const int workMode = m_settings.CoilAutoProc.Info.WorkMode;
    if (AxisCtrlMode() == 4) {
        m_scanner->SelectHead(1);
        m_scanner->EndList();
        m_scanner->SelectHead(2);
        m_scanner->EndList();
    } else if (m_settings.DevicePara.Info.DoubleAdgMode && workMode >= 2) {
        m_scanner->EndList();
        m_scanner->EndList2();
    } else {
        m_scanner->EndList();
    }
}

// Polls until the card is idle and returns 1, or stops the card and returns 0 when the runner is
// stopped. Between polls it moves the progress on. The wraps counted while sending are the
// starting point for the line total.
int DVCutter::WaitForLayerList(CThreadRunner* runner, int wraps, bool statusByQuery) {
    const bool qor = std::strcmp(m_scanner->GetName(), "MCC_QOR_SCAN") == 0;
    const bool adg = m_settings.DevicePara.Info.DoubleAdgMode != 0;
    const bool second = adg && m_settings.CoilAutoProc.Info.WorkMode >= 2;
    int lines = wraps * kLineWrap;
    while (true) {
        int position = 0, running = 0;
        bool busy;
        if (statusByQuery && !adg) {
            busy = QueryProgramStatus(&position, &running) != 0;
        } else if (AxisCtrlMode() == 4) {
            m_scanner->SelectHead(1);
            busy = m_scanner->GetBusy(&position, nullptr, &running) != 0;
            m_scanner->SelectHead(2);
            // The second head is asked first in the expression so that its status is read even if
            // the first is already known to be busy.
            busy = (m_scanner->GetBusy(nullptr, nullptr, nullptr) != 0) || busy;
        } else {
            busy = m_scanner->GetBusy(&position, nullptr, &running) != 0;
            if (second) busy = (m_scanner->GetBusy2(nullptr, nullptr, nullptr) != 0) || busy;
        }
        if (!busy) return 1;
        // A position lower than the last one means the counter has wrapped: from 7990 to 15 adds
        // 8000, so the total goes from 7990 to 8015 and 25 lines are counted.
        if (position < m_lastLinePosition) lines += kLineWrap;
        // Other cards add the executed lines directly to the units. The QOR card gets the estimate
        // from the drill ends instead, and only with one controller, no axis mode 4 and no status
        // query.
        if (!qor) {
            m_progress.unitsDone += position + lines - m_countedLines;
            m_progress.LimitToTotals();
        } else if (!adg && !statusByQuery && AxisCtrlMode() != 4) {
            AdvanceListProgress();
        }
        m_countedLines = position + lines;
        m_lastLinePosition = position;
        if (Stopped(runner)) {
            m_scanner->Stop();
            if (second) m_scanner->Stop2();
            m_scanner->LaserOff();
            return 0;
        }
        platform::SleepMs(kProgrammePollMs);
    }
}

// Finds the selector for SendFieldCorrection from the first drill of the layer, so it stands for
// the whole layer. A module found in row 0 of the table gives 2 and one in row 1 gives 3; without
// a match the drill's own module number is returned.
int DVCutter::ModuleSelectorOf(DVBlock& block, int layerCode) {
    if (m_settings.CoilAutoProc.Info.ManySectionCut) return 0;
    int module = 0;
    for (DVDrill* d : DrillsOf(block)) {
        if (d->m_nLayerId == layerCode) {
            module = d->m_nLocateModule;
            break;
        }
    }
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    if (m_host->IsPerModuleLocation() && m_markListCount != 0 && module >= 2) {
        const std::vector<TLocatedModule> table =
            m_locator->ModuleTable(g.HaveCCDAxis && g.UseOneMarkLocator ? m_platform.load() : 0);
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].module == module) return static_cast<int>(i) + 2;
        }
    }
    return module;
}

// Sends the layer's drills into the open list, turn by turn, with all repeats of a drill before
// the next drill. A module of -1 takes every drill of the layer, otherwise only those of that
// module. SendDrill gets the wrap count by reference, and the caller passes it on to
// WaitForLayerList. The first failed send ends it with 0.
int DVCutter::RunLayerTurns(int repeats, int turns, CThreadRunner* runner, DVBlock& block, int layerCode, int module,
                            int& wraps) {
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    const TLayerCutPara& e = LayerEntry(layerCode);
    const bool dynamic = IsDynamicModeActive();
    const bool adg = m_settings.DevicePara.Info.DoubleAdgMode != 0;
    const int workMode = coil.WorkMode;
    const std::vector<DVDrill*> drills = DrillsOf(block);
    const bool fewDrills = static_cast<int>(drills.size()) <= 3;
    TDynamicCutPara dyn;
    if (dynamic) m_settings.DynamicCutParaList.GetCurrent(dyn);
    for (int t = 1; t <= turns; ++t) {
        const bool lastTurn = t == turns;
        int k = repeats;
        if (dynamic) {
            // Turns after the sixth use the last entry again.
            const size_t entry = static_cast<size_t>(std::clamp(t - 1, 0, 5));
            SendLayerLaserTiming(static_cast<int>(entry), 0);
            m_layerMark.markSpeed = dyn.Value4[entry];
            k = dyn.Count[entry];
            // The extras go to the last turn only: a count of 3 with 2 added turns and a
            // compensation of 1 makes 6 repeats.
            if (lastTurn) {
                if (e.BlockDrillLessAddTurn && fewDrills) k += e.AddTurnCount;
                k += m_settings.FlyCutPara.Info.CutCountCompensate;
            }
        }
        for (DVDrill* drill : drills) {
            if (drill->m_nLayerId != layerCode) continue;
            if (module >= 0 && drill->m_nLocateModule != module) continue;
            int r = 0;
            if (IsRollMachine()) {
                int kind = 0;
                const bool small = IsSmallDrill(*drill, &kind);
                // The two modes read this number with opposite signs. Without the dynamic list, 5
                // repeats and a value of 2 leave 3 for a small drill. In the last dynamic turn the
                // same value makes 7, and earlier turns stay as they are. If the cut would use up
                // all repeats, none is taken away.
                const int plus = kind == 1 ? coil.SmallRectDrillRepeatCountPlus : coil.SmallDrillRepeatCountPlus;
                if (!dynamic) {
                    r = (small && plus < k) ? plus : 0;
                } else if (lastTurn) {
                    r = (small && -plus < k) ? -plus : 0;
                }
            }
            const int n = k - r;
            const bool closed = IsListClosed(CutList(*drill));
            for (int i = 0; i < n; ++i) {
                // Numbers the passes over one drill through all turns: with 3 repeats, the second
                // repeat of turn 2 is 4. It uses the repeat count before the small drill change.
                m_passCounter = (t - 1) * k + i;
                m_passFlag = 0;
                m_laserOnDelayOffset = 0;
                // A closed contour ends where it began, so only its first repeat gets 1. An open
                // one gets 1 on every repeat.
                const int first = closed ? (i == 0 ? 1 : 0) : 1;
                int ok = 1;
                if (AxisCtrlMode() == 4) {
                    ok = SendDrill(block, *drill, runner, wraps, 1) && SendDrillHead2(block, *drill, runner, 1);
                } else if (adg && workMode == 2) {
                    ok = SendDrill(block, *drill, runner, wraps, first) &&
                         SendDrillHead2(block, *drill, runner, first);
                } else {
                    ok = SendDrill(block, *drill, runner, wraps, first);
                }
                if (!ok) return 0;
                // With several turns of one repeat, any drill is reversed after each turn; with
                // one turn of several repeats, only an open one is, after each repeat. The block's
                // own drill is changed, so an odd number of passes leaves it reversed.
                if (e.UseLengthCompenstate && ((turns > 1 && n == 1) || (turns == 1 && n > 1 && !closed)))
                    ReverseDrill(*drill);
                m_passCounter = 0;
                m_passFlag = 0;
                m_laserOnDelayOffset = 0;
            }
        }
    }
    return 1;
}

// Makes everything ready for the first drill and leaves the list open for RunLayerTurns. Burst is
// set before the list is opened; the fibre laser's frequency and power, the analog voltage, matrix
// and offset come after it.
int DVCutter::PrepareLayerList(CThreadRunner* runner, DVBlock& block, int layerCode, bool firstLaserOnly) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TLayerCutPara& e = LayerEntry(layerCode);
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    const int workMode = m_settings.CoilAutoProc.Info.WorkMode;
    // True only if there is a laser, so m_laser needs no further check where this holds.
    const bool fiber = !IsProgrammeInnguNumber(number) && IsFiberLaser(m_laser.get());
    const bool secondLaser = d.UseDoubleLaser && m_laser2 && !firstLaserOnly;

    if (d.DoubleAdgMode == 1) m_scanner->SelectHead(workMode == 1 ? 2 : 1);
    SetAnalogPower(e.Power);
    if (fiber) {
        m_laser->SetBurst(static_cast<int>(e.DutyCycle));
        if (secondLaser) m_laser2->SetBurst(static_cast<int>(e.DutyCycle));
    }
    // FinishLayerList sends the matching CLOSE for this hardware number.
    if (number == 44 && m_mcc) {
        m_mcc->Send(FormatC("SPWM FPS %.2f,%.2f", e.SpwmFsInitPluseWide, e.SpwmFsPluseWideStep).c_str());
        m_mcc->Send("SPWM FPS OPEN");
    }
    if (!OpenLayerList()) return 0;
    if (IsRollSectionMode()) SendFieldCorrection(block, ModuleSelectorOf(block, layerCode));
    if (m_settings.ControlPara.Info.CNCWriteFile) m_scanner->SaveProgram(FormatC("%dopengmbuf", layerCode - 8));
    if (fiber) {
        m_laser->SetFrequency(e.Freq);
        m_laser->SetPower(e.Power);
        if (secondLaser) {
            m_laser2->SetFrequency(e.Freq2);
            m_laser2->SetPower(e.Power2);
        }
    }
    // Percent becomes a voltage: 50 with a maximum of 10 V gives 5 V on both outputs. Values
    // outside 0 to 100 are cut off first.
    const double volts = std::clamp(e.Power, 0.0, 100.0) / 100 * d.MaxAnalogVolt;
    m_scanner->SendLine(FormatC("M13D%.4f", volts));
    m_scanner->SendLine(FormatC("M14D%.4f", volts));
    m_scanner->SetMatrix(d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22, 1);
    m_scanner->SetOffset(m_settings.DevicePara.Info.ScannerOffsetX, m_settings.DevicePara.Info.ScannerOffsetY, 1);
    // The RTC cards start their list at once: the stage must stand at the block now.
    if (std::strcmp(m_scanner->GetName(), "MCC_SCANLAB_HURRYSCAN") == 0 && MoveToBlock(runner, block, 0) != 1)
        return 0;
    // Both points are set anew from this block's centre, one unit apart in x and y, so that none
    // from an earlier block stays behind.
    if (m_settings.ControlPara.Info.SkyWritingForwardRadius) {
        m_sky[0] = {{block.m_fCenterX, block.m_fCenterY}, TArcData{}};
        m_sky[1] = {{block.m_fCenterX + 1, block.m_fCenterY + 1}, TArcData{}};
    }
    // WaitForLayerList adds the difference to this count, so it has to start from 0 for the
    // layer's first list.
    m_countedLines = 0;
    return 1;
}

void DVCutter::FinishLayerList() {
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    if (m_settings.DevicePara.Info.DoubleAdgMode) {
        m_scanner->Stop();
        m_scanner->Stop2();
    }
    if (number == 44 && m_mcc) m_mcc->Send("SPWM FPS CLOSE");
}

// Runs one list from preparation to the end of the wait. On a roll machine in section mode with a
// location for each module, the work goes to RunLayerListByModule instead.
int DVCutter::RunLayerList(int repeats, int turns, CThreadRunner* runner, DVBlock& block, int layerCode) {
    if (IsRollSectionMode() && m_host->IsPerModuleLocation() && m_markListCount != 0)
        return RunLayerListByModule(repeats, turns, runner, block, layerCode);
    if (!PrepareLayerList(runner, block, layerCode, false)) return 0;
    int wraps = 0;
    // The -1 switches the module filter off.
    if (!RunLayerTurns(repeats, turns, runner, block, layerCode, -1, wraps)) return 0;
    CloseLayerList();
    if (!m_settings.DevicePara.Info.GlobalExecuteBuffer && !WaitForLayerList(runner, wraps, false)) return 0;
    FinishLayerList();
    return 1;
}

// Cuts the layer as one list per located module, each finished before the next is opened unless
// GlobalExecuteBuffer skips the wait. Only the first laser is prepared.
int DVCutter::RunLayerListByModule(int repeats, int turns, CThreadRunner* runner, DVBlock& block, int layerCode) {
    if (!PrepareLayerList(runner, block, layerCode, true)) return 0;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    std::vector<int> modules;
    {
        // The module list is copied under the lock, so the mutex is not held during the cutting.
        std::lock_guard<std::mutex> lock(m_jobInputMutex);
        modules = m_locateModules;
    }
    // PrepareLayerList has already opened a list, which the first module uses; every later module
    // opens its own.
    bool listOpen = true;
    int wraps = 0;
    for (int id : modules) {
        // Each module's drills go into a list of their own, under its own correction.
        if (!listOpen && !OpenLayerList()) return 0;
        listOpen = true;
        if (m_host->IsPerModuleLocation() && m_markListCount != 0) {
            const std::vector<TLocatedModule> table =
                m_locator->ModuleTable(g.HaveCCDAxis && g.UseOneMarkLocator ? m_platform.load() : 0);
            for (size_t i = 0; i < table.size(); ++i) {
                if (table[i].module == id) {
                    // The selector is the row plus 2, as SendFieldCorrection expects. A module
                    // that is not in the table gets no new correction here.
                    SendFieldCorrection(block, static_cast<int>(i) + 2);
                    break;
                }
            }
        }
        if (!RunLayerTurns(repeats, turns, runner, block, layerCode, id, wraps)) return 0;
        CloseLayerList();
        listOpen = false;
        if (!m_settings.DevicePara.Info.GlobalExecuteBuffer && !WaitForLayerList(runner, wraps, true)) return 0;
    }
    // With no modules the loop never ran, and the list opened by PrepareLayerList still has to be
    // ended.
    if (listOpen) {
        CloseLayerList();
        if (!m_settings.DevicePara.Info.GlobalExecuteBuffer && !WaitForLayerList(runner, wraps, false)) return 0;
    }
    FinishLayerList();
    return 1;
}

// Reads the card's status from comma separated fields: the second is idle if it starts with I, the
// third is the line position, and the fifth starts with R while running. For "0,B,1234,0,R" it
// returns 1 with position 1234 and running 1.
int DVCutter::QueryProgramStatus(int* position, int* running) {
    const std::string reply = QueryText(m_mcc.get(), "PR", 50);
    const size_t c1 = reply.find(',');
    const size_t c2 = c1 == std::string::npos ? std::string::npos : reply.find(',', c1 + 1);
    // A reply with fewer than two commas counts as busy and leaves the outputs alone, so the wait
    // polls again instead of taking the list as finished.
    if (c2 == std::string::npos) return 1;
    const bool busy = reply[c1 + 1] != 'I';
    if (position) *position = platform::ParseIntPrefix(std::string_view(reply).substr(c2 + 1));
    size_t field = c2;
    for (int k = 0; k < 2 && field != std::string::npos; ++k) field = reply.find(',', field + 1);
    if (running) *running = (field != std::string::npos && field + 1 < reply.size() && reply[field + 1] == 'R') ? 1 : 0;
    return busy ? 1 : 0;
}
