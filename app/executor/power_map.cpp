// The power map's rows, save step, acquisition and fit.
#include "app/executor/power_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// Measures laser power against analog voltage and keeps the result in a settings table with one
// block of rows per frequency. The rules object copies one block into its rows, and Save copies
// the rows back and writes the file. Acquire drives the machine interface shot by shot, reports to
// the view, lets Fit choose the voltages in step mode and ends in Save. The machine class passes
// the same calls on to the cutter's motion controller, lasers and scanner. The measurement list is
// guarded by a mutex; the rows hold zeros until Load fills them.
constexpr double kDetectorTolerance = 0.02;
constexpr int kDetectorTimeoutMs = 20000;

}  // namespace

// ---- the machine through the executor ----

bool CPowerMapMachine::MoveToDetector(int output) {
    const TDeviceParaInfo& d = m_cutter.Settings().DevicePara.Info;
    XIMCC* mcc = m_cutter.Mcc();
    if (!mcc) return false;
    double ox = 0, oy = 0;
    mcc->GetOrigin1(&ox, &oy);
    const double x = output == 2 ? d.Platform2DetectorX.Get() : d.Platform1DetectorX.Get();
    const double y = output == 2 ? d.Platform2DetectorY.Get() : d.Platform1DetectorY.Get();
    // The move is given relative to the platform origin, so a detector at 30 with the origin at 10
    // becomes a move to 20. Any answer but 1 counts as not arrived, and Acquire then gives up
    // before the laser fires.
    return m_cutter.MovePlatformAndWait(nullptr, x - ox, y - oy, kDetectorTolerance, kDetectorTimeoutMs) == 1;
}

// Tries one combined call for the lasers first; when that is accepted the separate calls are
// skipped. Otherwise each laser that exists is set on its own, the second one only when the double
// laser setting is on.
void CPowerMapMachine::SetLaser(int frequency, double percent) {
    const int number = m_cutter.Factory() ? m_cutter.Factory()->HardwareNumber() : 0;
    const bool second = m_cutter.Settings().DevicePara.Info.UseDoubleLaser != 0;
    if (m_cutter.SetBinaryFrameLasers(frequency, percent, second)) return;
    for (XILaser* laser : {m_cutter.Laser(), second ? m_cutter.Laser2() : nullptr}) {
        if (!laser) continue;
        // Hardware number 39 takes the power before the frequency; every other number, including 0
        // for no factory, takes the frequency first.
        if (number == 39) {
            laser->SetPower(percent);
            laser->SetFrequency(frequency);
        } else {
            laser->SetFrequency(frequency);
            laser->SetPower(percent);
        }
    }
}

// Sends the voltage as a text command with four decimals: output 2 at 1.25 V becomes #2D1.2500.
// The range is not checked here, so the caller must keep it; without a motion controller nothing
// is sent.
void CPowerMapMachine::SetAnalog(int output, double volts) {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->Send(FormatC("#%dD%.4f", output, volts).c_str());
}

void CPowerMapMachine::LaserOn() {
    if (m_cutter.Scanner()) m_cutter.Scanner()->LaserOn();
}

void CPowerMapMachine::LaserOff() {
    if (m_cutter.Scanner()) m_cutter.Scanner()->LaserOff();
}

void CPowerMapMachine::AnalogOff() { m_cutter.SetAnalogPower(0); }

// A negative time is raised to 0 first, because the unsigned cast would turn -1 into a wait of
// about 49 days.
void CPowerMapMachine::SleepMs(int ms) { platform::SleepMs(static_cast<uint32_t>(std::max(ms, 0))); }

// ---- rules ----

CPowerMapRules::CPowerMapRules(CParaStore& settings) : m_settings(settings) {}

double CPowerMapRules::MaxVolts() const { return m_settings.DevicePara.Info.MaxAnalogVolt; }

int CPowerMapRules::Language() const { return m_settings.Settings.Info.Language; }

std::string CPowerMapRules::Trim(double value) {
    std::string text = FormatC("%f", value);
    // Zeros may go only when there is a point; in a text without one they belong to the whole
    // number. 10.000000 shrinks to "10." and then to "10".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

// Replaces the public settings and rows with the stored ones and returns to the first frequency
// table. Any stored output other than 2 is taken as output 1.
void CPowerMapRules::Load() {
    CPowerMapTables& t = m_settings.PowerMapTables;
    t.Load();
    testMode = t.TestMode;
    output = t.AnalogType == 2 ? 2 : 1;
    stabilisationMs = t.StabilizationTime;
    coolingMs = t.CoolingTime;
    step = t.Step;
    duty = t.Nalpower;
    SelectFrequency(0);
}

// Overwrites all 30 rows, so edits that were not saved are lost. An index outside 0..4 is moved to
// the nearer end.
void CPowerMapRules::SelectFrequency(int index) {
    m_frequencyIndex = std::clamp(index, 0, 4);
    const CPowerMapTables& t = m_settings.PowerMapTables;
    const double max = MaxVolts();
    for (int r = 0; r < kRows; ++r) {
        // The tables are flat, 30 entries per frequency: row 20 of frequency 4 is entry 4 * 30 +
        // 20 = 140.
        const size_t at = static_cast<size_t>(m_frequencyIndex * kRows + r);
        TPowerMapRow& row = rows[static_cast<size_t>(r)];
        row.volts = t.Analog[at];
        row.power = t.MapPower[at];
        row.percent = max != 0 ? row.volts / max * 100 : 0;
    }
}

// Copies settings and rows into the tables, then writes the file only if every voltage lies in
// 0..maximum, both ends included. One bad row is enough to keep the file unwritten, and the caller
// gets false.
bool CPowerMapRules::Save(IPowerMapView& view) {
    CPowerMapTables& t = m_settings.PowerMapTables;
    const int lang = Language();
    t.AnalogType = output;
    t.StabilizationTime = stabilisationMs;
    t.CoolingTime = coolingMs;
    t.Step = step;
    t.TestMode = testMode;
    t.Nalpower = duty;
    const double max = MaxVolts();
    bool failed = false;
    for (int r = 0; r < kRows; ++r) {
        TPowerMapRow& row = rows[static_cast<size_t>(r)];
        const size_t at = static_cast<size_t>(m_frequencyIndex * kRows + r);
        t.MapPower[at] = row.power;
        if (row.volts >= 0 && row.volts <= max) {
            t.Analog[at] = row.volts;
            row.percent = max != 0 ? row.volts / max * 100 : 0;
            view.ShowRowPercent(r, FormatC("%.0f", row.percent));
        } else {
            // A bad row is reported and left out; the others are still stored.
            view.ShowMessage(row.volts < 0 ? SelectLangText(lang, "模拟量不能小于0！", "Analog cannot be less than 0!",
                                                            "模擬量不能小於0！")
                                           : SelectLangText(lang, "模拟量不能超过最大值！",
                                                            "Analog cannot exceed the maximum!", "模擬量不能超過最大值！"),
                             true, 0);
            failed = true;
        }
    }
    bool saved = false;
    if (!failed) saved = t.Save() != 0;
    if (saved) {
        view.ShowMessage(SelectLangText(lang, "保存成功", "Save successfully!", "儲存成功"), false, 1000);
    } else {
        view.ShowMessage(SelectLangText(lang, "保存失败", "Save failed!", "儲存失敗"), true, 0);
    }
    // Cleared on success and failure alike, so a refused save does not leave an acquisition marked
    // as running.
    m_acquiring = false;
    return saved;
}

// Looks at the rows of both outputs, not just the selected one. Table mode needs valid voltages,
// since they will be sent; otherwise the powers must not be negative, since they are the targets
// of the fit.
std::string CPowerMapRules::CheckStart() const {
    const int lang = Language();
    const double max = MaxVolts();
    for (const TPowerMapRow& row : rows) {
        if (testMode == 0) {
            if (row.volts < 0) return SelectLangText(lang, "模拟量不能小于0！", "Analog cannot be less than 0!", "模擬量不能小於0！");
            if (row.volts > max)
                return SelectLangText(lang, "模拟量不能超过最大值！", "Analog cannot exceed the maximum!", "模擬量不能超過最大值！");
        } else if (row.power < 0) {
            return SelectLangText(lang, "功率不能小于0！", "Power cannot be less than 0!", "功率不能小於0！");
        }
    }
    return {};
}

std::vector<std::pair<double, double>> CPowerMapRules::Measurements() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_measurements;
}

// Runs on the worker thread and blocks until the series is over. A stop request only shortens the
// series: the fit and the save still run on what was measured.
int CPowerMapRules::Acquire(IPowerMapMachine& machine, IPowerMapView& view, const std::atomic<bool>& stop) {
    const int lang = Language();
    view.EnableSave(false);
    view.Log(SelectLangText(lang, "正在获取功率中...", "Getting power...", "正在獲取功率中..."));
    const int first = output == 2 ? kRowsPerOutput : 0;
    const int frequency = kFrequencyKHz[static_cast<size_t>(m_frequencyIndex)] * 1000;
    // A negative step becomes 0, which gives a count of 0 below instead of a division by zero.
    const double stepVolts = std::max(step, 0.0);
    const double max = MaxVolts();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_measurements.clear();
    }
    // The laser must not fire anywhere but over the detector.
    const bool there = machine.MoveToDetector(output);
    if (!there) {
        // Nothing measured: the saved table stays as it is.
        machine.AnalogOff();
        view.SetAcquireText(SelectLangText(lang, "一键获取", "One key", "一鍵獲取"));
        view.Log(SelectLangText(lang, "未能移动到功率计位置，停止获取功率",
                                "The platform did not reach the power meter; the acquisition stops",
                                "未能移動到功率計位置，停止獲取功率"));
        // Save normally clears this flag, but it is not reached on this path.
        m_acquiring = false;
        view.EnableSave(true);
        return 1;
    }
    // The small addend keeps an even division from losing a step: 0.3 / 0.1 comes out just under 3
    // and would floor to 2. With 5 V and 0.5 V steps the count is 10, from 5 V down to 0.5 V.
    const int count = testMode == 1 ? (stepVolts > 0 ? static_cast<int>(std::floor(max / stepVolts + 1e-9)) : 0)
                                    : kRowsPerOutput;
    // With the turn-over setting on, a duty of 30 is sent as 70.
    const double percent = m_settings.ControlPara.Info.PowerTurnOver ? 100 - duty : duty;
    for (int k = 0; k < count; ++k) {
        const int row = first + k;
        const double volts = testMode == 1 ? max - k * stepVolts : std::clamp(rows[static_cast<size_t>(row)].volts, 0.0, max);
        machine.SetLaser(frequency, percent);
        machine.SetAnalog(output, volts);
        machine.LaserOn();
        // The reading is taken after this wait and before LaserOff, so the meter sees a settled
        // beam.
        machine.SleepMs(static_cast<int>(stabilisationMs));
        double power = machine.ReadPower();
        machine.LaserOff();
        if (power < 0) power = 0;
        if (testMode == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_measurements.emplace_back(power, volts);
        }
        view.Log(FormatC(SelectLangText(lang, "剩余次数：%d, 设置模拟量：%s, 获取功率：%s",
                                        "Remaining: %d, analog set: %s, power read: %s",
                                        "剩餘次數：%d, 設定模擬量：%s, 獲取功率：%s")
                             .c_str(),
                         count - k - 1, Trim(volts).c_str(), Trim(power).c_str()));
        machine.SleepMs(static_cast<int>(coolingMs));
        if (testMode == 0) {
            view.ShowRowPower(row, Trim(power));
            // The voltage is stored after limiting, so the row pairs the power with what was
            // really sent.
            rows[static_cast<size_t>(row)].volts = volts;
            rows[static_cast<size_t>(row)].power = power;
        }
        if (stop) break;
    }
    machine.AnalogOff();
    view.SetAcquireText(SelectLangText(lang, "一键获取", "One key", "一鍵獲取"));
    // The fit must come before the save, which stores the voltages it chooses.
    if (testMode == 1) Fit(view);
    m_acquiring = true;
    Save(view);
    m_settings.PowerMapTables.Load();
    view.Log(SelectLangText(lang, "获取成功,已自动保存。", "Acquired and saved.", "獲取成功,已自動儲存。"));
    view.EnableSave(true);
    return 1;
}

// Gives each row of the selected output the voltage whose measured power lies nearest the row's
// target. Without measurements the rows stay as they are. It works on a copy of the list, so the
// mutex is not held while the view is called.
void CPowerMapRules::Fit(IPowerMapView& view) {
    const std::vector<std::pair<double, double>> measured = Measurements();
    if (measured.empty()) return;
    const int first = output == 2 ? kRowsPerOutput : 0;
    for (int r = first; r < first + kRowsPerOutput; ++r) {
        TPowerMapRow& row = rows[static_cast<size_t>(r)];
        const double target = platform::ParseRealPrefix(Trim(row.power));
        row.power = target;
        double best = std::numeric_limits<double>::infinity();
        for (const auto& m : measured) best = std::min(best, std::fabs(target - m.first));
        // The equality test below is exact on purpose: best came from the same subtraction on the
        // same values, so at least one measurement matches. For a target of 4.5 W, readings of 4 W
        // at 2 V and 5 W at 2.5 V tie, and 2 V wins.
        double volts = std::numeric_limits<double>::infinity();
        // Of equally good measurements, the lowest voltage.
        for (const auto& m : measured)
            if (std::fabs(target - m.first) == best) volts = std::min(volts, m.second);
        row.volts = std::max(volts, 0.0);
        view.ShowRowAnalog(r, Trim(row.volts));
    }
}
