// The power map's rules: step and table acquisitions against a meter that answers from
// a scripted table, the fit of the measurements, the save step and its refusals.
#include "app/executor/power_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/executor/executor_test_util.h"
#include "app/executor/cutter.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"

namespace {

using executor_test::StoreFixture;

// Runs the power map rules against a fake machine and a fake view and checks the calls, rows,
// messages and stored file that result. The fake machine logs calls as text and computes each
// reading from the last voltage set, so a test can predict every power. The fixture loads the
// rules from an empty table file with a 5 V maximum; a test then changes rows or settings and
// calls Acquire, Save or CheckStart. The last test uses the real machine class on a scripted stage
// instead.
class ScriptedMeterMachine : public IPowerMapMachine {
public:
    bool MoveToDetector(int output) override {
        calls.push_back("detector " + std::to_string(output));
        return reachDetector;
    }
    void SetLaser(int frequency, double percent) override {
        calls.push_back(platform::FormatC("laser %d %g", frequency, percent));
    }
    void SetAnalog(int output, double volts) override {
        calls.push_back(platform::FormatC("#%dD%.4f", output, volts));
        lastVolts = volts;
    }
    void LaserOn() override {
        calls.push_back("on");
        ++shots;
    }
    void LaserOff() override { calls.push_back("off"); }
    double ReadPower() override { return meter(lastVolts); }
    void AnalogOff() override { calls.push_back("analog off"); }
    void SleepMs(int) override {}

    std::function<double(double)> meter = [](double v) { return v * 2; };
    std::vector<std::string> calls;
    double lastVolts = 0;
    int shots = 0;
    bool reachDetector = true;
};

// Keeps the last text per row, so a later report for the same row replaces the earlier one, and
// keeps messages in order with their time-outs. Percentages and log lines fall through to the
// empty defaults of the base.
class RecordingView : public IPowerMapView {
public:
    void ShowRowPower(int row, const std::string& text) override { powers[row] = text; }
    void ShowRowAnalog(int row, const std::string& text) override { analogs[row] = text; }
    void ShowMessage(const std::string& text, bool, int timeoutMs) override { messages.push_back({text, timeoutMs}); }
    bool Shown(const std::string& text) const {
        for (const auto& m : messages)
            if (m.first == text) return true;
        return false;
    }
    std::map<int, std::string> powers, analogs;
    std::vector<std::pair<std::string, int>> messages;
};

// The store comes from a base class and therefore exists before the rules member binds to it.
class PowerMap : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        params::test::WriteFile(dir / "PowerMapTables.ini", "");
        // Every voltage limit and percentage below rests on this maximum: 2.5 V is 50 percent and
        // 5.5 V is refused.
        Dev().MaxAnalogVolt = 5;
        rules.Load();
    }
    void TearDown() override { CLogger::DestroyInstance(); }
    // Picks the analog commands out of the call log and reads the number after the three-character
    // prefix, so "#1D4.5000" gives 4.5.
    std::vector<double> Volts() {
        std::vector<double> v;
        for (const auto& c : machine.calls)
            if (c.rfind("#1D", 0) == 0 || c.rfind("#2D", 0) == 0) v.push_back(std::stod(c.substr(3)));
        return v;
    }

    CPowerMapRules rules{*store};
    ScriptedMeterMachine machine;
    RecordingView view;
    std::atomic<bool> stop{false};
};

TEST_F(PowerMap, StepModeMeasuresFromTheMaximumDownInSteps) {
    rules.testMode = 1;
    rules.step = 0.5;
    rules.Acquire(machine, view, stop);
    const std::vector<double> expected = {5.0, 4.5, 4.0, 3.5, 3.0, 2.5, 2.0, 1.5, 1.0, 0.5};
    // Exact comparison is fine here: multiples of 0.5 have exact binary values and survive the
    // four-decimal text.
    EXPECT_EQ(Volts(), expected);
    EXPECT_EQ(rules.Measurements().size(), 10u);
    EXPECT_EQ(machine.calls.front(), "detector 1");
    EXPECT_EQ(machine.calls.back(), "analog off");
    // Duty 50 at 500 kHz on every shot.
    EXPECT_EQ(machine.calls[1], "laser 500000 50");
}

// A zero step gives a count of 0, so the fit has no measurements and returns before touching the
// rows.
TEST_F(PowerMap, StepZeroMeasuresNothingAndLeavesTheRows) {
    rules.testMode = 1;
    rules.step = 0;
    rules.rows[0].volts = 1.25;
    rules.rows[0].power = 3;
    rules.Acquire(machine, view, stop);
    EXPECT_EQ(machine.shots, 0);
    EXPECT_DOUBLE_EQ(rules.rows[0].volts, 1.25);
}

TEST_F(PowerMap, FitTakesTheClosestMeasurementAndOnATieTheLowerVoltage) {
    rules.testMode = 1;
    rules.step = 0.5;
    // Powers 10, 9, ... 1 W at 5 ... 0.5 V; targets between and on them.
    rules.rows[0].power = 4.5;  // between 4 W (2 V) and 5 W (2.5 V): the lower voltage
    rules.rows[1].power = 7;    // exactly 3.5 V
    // The nearest reading to 100 W is 10 W, taken at 5 V; the fit picks a measured point and does
    // not extrapolate.
    rules.rows[2].power = 100;  // above all: the highest reading
    rules.Acquire(machine, view, stop);
    EXPECT_DOUBLE_EQ(rules.rows[0].volts, 2.0);
    EXPECT_DOUBLE_EQ(rules.rows[1].volts, 3.5);
    EXPECT_DOUBLE_EQ(rules.rows[2].volts, 5.0);
    EXPECT_EQ(view.analogs[0], "2");
    EXPECT_EQ(view.analogs[1], "3.5");
    // The acquisition saved the table.
    EXPECT_EQ(platform::profile::GetString(store->PowerMapTables.Path(), "POWERMAP", "Analog1", ""), "3.5000");
}

TEST_F(PowerMap, TableModeOnOutputTwoMeasuresItsRowsAtThreeMegahertz) {
    rules.testMode = 0;
    rules.output = 2;
    rules.SelectFrequency(4);
    // Output 2 uses rows 15..29, so the voltages sent run from 1.5 V to 2.9 V. The rows of output
    // 1 are filled too, to show that they are not measured.
    for (int r = 0; r < CPowerMapRules::kRows; ++r) rules.rows[static_cast<size_t>(r)].volts = 0.1 * r;
    machine.meter = [](double v) { return v * 4; };
    rules.Acquire(machine, view, stop);
    EXPECT_EQ(machine.calls.front(), "detector 2");
    EXPECT_EQ(machine.calls[1], "laser 3000000 50");
    EXPECT_EQ(machine.shots, 15);
    ASSERT_EQ(view.powers.size(), 15u);
    // The map is sorted by row, so its first and last keys, together with the size of 15, prove
    // that exactly rows 15..29 were reported.
    EXPECT_EQ(view.powers.begin()->first, 15);
    EXPECT_EQ(view.powers.rbegin()->first, 29);
    EXPECT_EQ(view.powers[20], "8");  // 2.0 V × 4
    // The value is read from the store after Acquire has saved and reloaded it, at entry 4 * 30 +
    // 20 = 140.
    EXPECT_NEAR(store->PowerMapTables.MapPower[4 * 30 + 20], 8, 1e-9);
}

TEST_F(PowerMap, TrimDropsTrailingZerosAndThePoint) {
    EXPECT_EQ(CPowerMapRules::Trim(2.5), "2.5");
    EXPECT_EQ(CPowerMapRules::Trim(3.0), "3");
    EXPECT_EQ(CPowerMapRules::Trim(0.125), "0.125");
    EXPECT_EQ(CPowerMapRules::Trim(10), "10");
}

// Separates the table in memory from the file: the good row reaches the first, while one bad row
// keeps the second from being written.
TEST_F(PowerMap, VoltageAboveTheMaximumIsRefusedButTheOtherRowsAreStored) {
    rules.rows[0].volts = 1.5;
    rules.rows[3].volts = 5.5;
    EXPECT_FALSE(rules.Save(view));
    EXPECT_TRUE(view.Shown("模拟量不能超过最大值！"));
    EXPECT_TRUE(view.Shown("保存失败"));
    EXPECT_FALSE(view.Shown("保存成功"));
    EXPECT_DOUBLE_EQ(store->PowerMapTables.Analog[0], 1.5);
    // The default "none" comes back only if the key is absent, which tells an unwritten file from
    // a stored zero.
    EXPECT_EQ(platform::profile::GetString(store->PowerMapTables.Path(), "POWERMAP", "Analog0", "none"), "none")
        << "nothing written";
    rules.rows[3].volts = -1;
    // In step mode the voltages are results and not input, so a negative one does not block the
    // start. Switching to table mode makes the same row an error.
    EXPECT_EQ(rules.CheckStart(), "");
    rules.testMode = 0;
    EXPECT_EQ(rules.CheckStart(), "模拟量不能小于0！");
}

TEST_F(PowerMap, GoodSaveWritesTheFileAndSaysSo) {
    rules.rows[0].volts = 2.5;
    rules.rows[0].power = 7;
    EXPECT_TRUE(rules.Save(view));
    ASSERT_TRUE(view.Shown("保存成功"));
    // The success message closes after 1000 ms, while the failure messages use a time-out of 0.
    EXPECT_EQ(view.messages.back().second, 1000);
    EXPECT_EQ(platform::profile::GetString(store->PowerMapTables.Path(), "POWERMAP", "Analog0", ""), "2.5000");
    EXPECT_DOUBLE_EQ(rules.rows[0].percent, 50);
}

TEST_F(PowerMap, FailedMoveToTheDetectorFiresNothingAndKeepsTheTable) {
    machine.reachDetector = false;
    rules.testMode = 1;
    rules.step = 0.5;
    rules.Acquire(machine, view, stop);
    EXPECT_EQ(machine.shots, 0);
    // Save always shows a success or failure message, so an empty list proves it was not called.
    // The failed move itself is only logged, and this view does not record logs.
    EXPECT_TRUE(view.messages.empty()) << "no save happened";
    EXPECT_EQ(machine.calls.back(), "analog off");
    EXPECT_FALSE(rules.Acquiring());
}

TEST_F(PowerMap, StopEndsAfterTheCurrentMeasurement) {
    rules.testMode = 1;
    rules.step = 0.5;
    // The request is set before the start, yet one shot is expected: the flag is read at the end
    // of each pass, after the laser is off and the cooling wait is over.
    stop = true;
    rules.Acquire(machine, view, stop);
    EXPECT_EQ(machine.shots, 1);
    EXPECT_EQ(machine.calls.back(), "analog off");
}

}  // namespace

namespace {

using executor_test::ScriptedStage;

// Checks the step the fake machine skips: the detector position less the stage origin, 30 - 10 and
// 40 - 5, and the text of the analog command.
TEST(PowerMapMachine, DetectorMoveAndAnalogOutputGoThroughTheExecutor) {
    StoreFixture fixture;
    fixture.Dev().Platform2DetectorX = 30;
    fixture.Dev().Platform2DetectorY = 40;
    {
        platform::VirtualClock clock{1000};
        platform::ScopedClock installed{clock};
        DVCutter cutter(*fixture.store);
        auto stage = std::make_unique<ScriptedStage>();
        // The plain pointer is taken before the stage is moved into the cutter, since the unique
        // pointer is empty afterwards. It is valid only while the cutter keeps the stage.
        ScriptedStage* mcc = stage.get();
        mcc->originX = 10;
        mcc->originY = 5;
        cutter.SetMotionController(std::move(stage));
        CPowerMapMachine machine(cutter, [] { return 1.5; });
        EXPECT_TRUE(machine.MoveToDetector(2));
        EXPECT_EQ(mcc->CountOf("MoveXY1 20.0000,35.0000"), 1) << "the detector less the platform origin";
        machine.SetAnalog(2, 1.25);
        EXPECT_EQ(mcc->CountOf("#2D1.2500"), 1);
        EXPECT_DOUBLE_EQ(machine.ReadPower(), 1.5);
    }
    CLogger::DestroyInstance();
}

}  // namespace
