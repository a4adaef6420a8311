// End to end through the program's libraries: the parameter files that scripts/run
// installs build the complete simulated machine.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/executor_texts.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/shell/core/message_ids.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using platform::machine::Machine;
using platform::varnel::SimController;

// Builds the complete machine from installed parameter files, with simulated hardware, and checks
// homing, marking, closing and the simulator's own description file. The base fixture gives each
// test a private copy of the parameters, a virtual clock and recorders for messages and notices.
// The homing fixture adds a store and a cutter and samples motor positions while homing runs.
// Because the simulator, the device factory and the logger are shared by the whole process, tests
// reset them before and after use.
class SimulatedMachine : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        // The files are copied because opening the machine also creates files in this folder, such
        // as the Auto_ table checked below.
        for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
            std::filesystem::copy_file(file.path(), home / file.path().filename().string());
        ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
        // The controllers and the device factory outlive a single test, so whatever an earlier one
        // left is dropped before the cutter is built.
        SimController::ResetAll();
        ResetDeviceFactory();
        DVCutter::ResetStatusFirmwareDate();
    }
    // Takes down the process-wide state while the temporary folder still exists; the members are
    // destroyed only after this has run.
    void TearDown() override {
        ResetDeviceFactory();
        SimController::ResetAll();
        ::unsetenv("CORVANE_HOME");
        CLogger::DestroyInstance();
    }

    params::test::TempDir home;
    // The clock is declared before the guard that installs it, so it is removed from use before it
    // is destroyed.
    platform::serial::PacedVirtualClock clock{1};
    platform::ScopedClock installed{clock};
    std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
    std::shared_ptr<CRecordingMessagePort> panel = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
    ScopedMessageWindow panelWindow{MessageWindow::ProcessPanel, panel};
    NoticeRecorder notices;
    RecordingHost host;
};

// One pass through a working session: load, build, open, home, mark a square, close. Each stage
// needs the one before it, so the steps that later code relies on use ASSERT.
TEST_F(SimulatedMachine, InstalledParametersBuildOpenHomeMarkAndCloseTheMachine) {
    CParaStore store(home.Path());
    ASSERT_EQ(store.LoadAll(), 1) << store.LastLoadError.Get();
    EXPECT_EQ(store.DeviceFactoryPara.HardwareNumber, 31);

    DVCutter cutter(store);
    cutter.SetHost(&host);
    ASSERT_EQ(cutter.Init(), 1);
    ASSERT_EQ(cutter.Open(), 1) << (notices.Notices().empty() ? "" : notices.Notices()[0].text);
    EXPECT_TRUE(notices.Notices().empty());
    for (CDevice* device : std::initializer_list<CDevice*>{cutter.Mcc(), cutter.Scanner(), cutter.Laser(),
                                                           cutter.IO(), cutter.Vision()})
        EXPECT_TRUE(device->IsOpened()) << device->GetName();
    EXPECT_STREQ(cutter.Laser()->GetName(), "LASER_PHONY");
    EXPECT_STREQ(cutter.Scanner()->GetName(), "MCC_QOR_SCAN");
    EXPECT_EQ(store.DevicePara.Info.CorFile.Get(), (home.Path() / "StdCor.ctb").string())
        << "the bare table name falls back to the program folder's table";
    EXPECT_TRUE(std::filesystem::exists(home / "Auto_MyCor5.ctb"));

    // Homing on the virtual clock, with switches a few millimetres away.
    for (int motor = 1; motor <= 8; ++motor) Machine::Instance().SetMechanics(motor, {-8000, 800000, 0});
    // Motor 1 starts away from its home switch at 0, so homing has a real distance to travel.
    Machine::Instance().SetPosition(1, 30000);
    ASSERT_EQ(cutter.HomeRunner().Start(), 1);
    // Start only begins the homing; the message to the panel is what tells that it has finished.
    ASSERT_TRUE(panel->WaitFor(WM_HOME_DONE, 1, 120000));
    for (int motor = 1; motor <= 3; ++motor) EXPECT_TRUE(Machine::Instance().Motor(motor).homed) << motor;

    // A square through the executor's card, with the laser's timing.
    cutter.Laser()->SetFrequency(40000);
    cutter.Laser()->SetPower(25);
    XIScanner& card = *cutter.Scanner();
    TScanMarkPara mark;
    mark.markSpeed = 150;
    mark.jumpSpeed = 2000;
    card.SetMarkPara(mark);
    ASSERT_EQ(card.LaserOn(), 1);
    ASSERT_EQ(card.BeginList(1), 1);
    card.JumpTo(-5, -5);
    card.MarkTo(5, -5);
    card.MarkTo(5, 5);
    card.MarkTo(-5, 5);
    card.MarkTo(-5, -5);
    card.EndList();
    // Marking goes on after EndList, so the card is polled until it is idle. The limit is 1000
    // polls of 10 ms, about 10 s on the clock, so a stuck card fails the test and does not hang
    // it.
    for (int i = 0; i < 1000 && card.GetBusy(nullptr, nullptr, nullptr); ++i) platform::SleepMs(10);
    const auto marked = Machine::Instance().Marked();
    // The jump leaves no mark, so four marks make four vectors. The checks below index into the
    // list and need this size.
    ASSERT_EQ(marked.size(), 4u);
    double sx = 0, sy = 0;
    Machine::Instance().StagePosition(sx, sy);
    // Marks are recorded in machine coordinates, so the stage position is added. Vector 1 runs
    // from (5, -5) to (5, 5): its start has x = 5 and its end has y = 5.
    EXPECT_NEAR(marked[1].x0, sx + 5, 2e-3);
    EXPECT_NEAR(marked[1].y1, sy + 5, 2e-3);
    EXPECT_NEAR(marked[0].laser.frequencyHz, 40000, 1e-6);
    EXPECT_NEAR(marked[0].laser.dutyPercent, 25, 1e-6);
    EXPECT_TRUE(marked[0].laser.gateOpen);

    EXPECT_EQ(cutter.Close(), 1);
    EXPECT_FALSE(Machine::Instance().Head(1).gateOpen) << "close leaves the laser gate off";
    EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen);
    EXPECT_FALSE(cutter.Mcc()->IsOpened());
}

// Homing with the machine's own description (SimMachine.ini of the parameter files):
// every axis finds its switches, and an axis whose home switch is gone stops at the
// time-out, with every axis held inside its travel.
class SimulatedHoming : public SimulatedMachine {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. The motors
    // take their switches from the description file, not from the mechanics array.
    void OpenMachine() {
        std::string error;
        ASSERT_TRUE(Machine::Instance().LoadDescription(home / "SimMachine.ini", &error)) << error;
        store = std::make_unique<CParaStore>(home.Path());
        ASSERT_EQ(store->LoadAll(), 1) << store->LastLoadError.Get();
        cutter = std::make_unique<DVCutter>(*store);
        cutter->SetHost(&host);
        ASSERT_EQ(cutter->Init(), 1);
        ASSERT_EQ(cutter->Open(), 1);
    }
    void TearDown() override {
        // Homing may still be running when a check has ended the test early, so it is stopped
        // before the cutter goes. The cutter is null if the setup failed before creating it.
        if (cutter) cutter->HomeRunner().Terminate(10000);
        // The cutter was built on a reference to the store and has to be destroyed first.
        cutter.reset();
        store.reset();
        // Recording is ended before the temporary folder is removed.
        Machine::Instance().SetRecordFile({});
        SimulatedMachine::TearDown();
    }
    // Homes and samples every motor until the panel hears that homing is over; false
    // when a motor was ever seen beyond its limit switches.
    bool HomeWithinTravel(std::string& where) {
        // Five slots let the motor number 1..4 serve as the index; slot 0 is unused.
        std::array<platform::machine::MotorMechanics, 5> travel;
        for (int m = 1; m <= 4; ++m) travel[static_cast<size_t>(m)] = mechanics[static_cast<size_t>(m)];
        if (cutter->HomeRunner().Start() != 1) return false;
        bool inside = true;
        // Bounded at 20000 samples of 20 ms, 400 s on the clock. If the message never comes, the
        // loop still ends and may answer true, so callers check the message count themselves.
        for (int i = 0; i < 20000 && panel->Count(WM_HOME_DONE) == 0; ++i) {
            for (int m = 1; m <= 4; ++m) {
                const auto state = Machine::Instance().Motor(m);
                const auto& t = travel[static_cast<size_t>(m)];
                // Homing moves the switches with the zero; the span stays.
                const double shift = state.homed ? t.homeSwitch : 0.0;
                // After homing, positions count from the home switch, so both limits shift by its
                // old position. With a switch at 100 and limits of ±80000, the allowed range
                // becomes -80100 to 79900.
                if (state.position < t.negativeLimitSwitch - shift - 1e-6 ||
                    state.position > t.positiveLimitSwitch - shift + 1e-6) {
                    inside = false;
                    where = "motor " + std::to_string(m) + " at " + std::to_string(state.position);
                }
            }
            platform::SleepMs(20);
        }
        return inside;
    }
    std::unique_ptr<CParaStore> store;
    std::unique_ptr<DVCutter> cutter;
    std::array<platform::machine::MotorMechanics, 5> mechanics;
};

TEST_F(SimulatedHoming, EveryAxisOfTheInstalledMachineFindsItsHomeSwitch) {
    OpenMachine();
    // These values are only the yardstick for HomeWithinTravel and have to agree with the
    // description file that moves the motors.
    mechanics[1] = mechanics[2] = {-420000, 420000, 0};
    mechanics[3] = mechanics[4] = {-80000, 80000, 0};
    // Motor 1 starts on the positive side of its home switch and motor 3 on the negative side, so
    // the search is tried from both directions.
    Machine::Instance().SetPosition(1, 30000);
    Machine::Instance().SetPosition(3, -5000);
    std::string where;
    EXPECT_TRUE(HomeWithinTravel(where)) << where;
    ASSERT_EQ(panel->Count(WM_HOME_DONE), 1);
    for (int motor = 1; motor <= 3; ++motor) {
        const auto state = Machine::Instance().Motor(motor);
        EXPECT_TRUE(state.homed) << motor;
        EXPECT_FALSE(state.moving) << motor;
        EXPECT_NEAR(state.position, 0.0, 1e-6) << motor;
    }
    EXPECT_TRUE(notices.Shown(ExecutorText(33272, cutter->Language())));
}

TEST_F(SimulatedHoming, AMissingHomeSwitchStopsEveryAxisAtTheTimeOut) {
    OpenMachine();
    // The last value takes the home switch away from motor 1, while its limit switches stay.
    mechanics[1] = {-420000, 420000, 0, false};
    mechanics[2] = {-420000, 420000, 0};
    mechanics[3] = mechanics[4] = {-80000, 80000, 0};
    // Unlike the test above, the simulator has to be changed as well, because the loaded
    // description gives this motor a switch.
    Machine::Instance().SetMechanics(1, mechanics[1]);
    const uint64_t start = platform::TickMs();
    std::string where;
    EXPECT_TRUE(HomeWithinTravel(where)) << where;
    ASSERT_EQ(panel->Count(WM_HOME_DONE), 1) << "the panel leaves its homing state";
    const uint64_t took = platform::TickMs() - start;
    const int timeout = store->DevicePara.Info.ReturnHomeTimeout.Get();
    // The lower bound shows that homing really waited for the switch; the upper bound leaves room
    // for the moves around the wait.
    EXPECT_GE(took, static_cast<uint64_t>(timeout));
    EXPECT_LT(took, static_cast<uint64_t>(timeout) * 3) << "the run ends soon after the time-out";

    const std::string text = platform::FormatC(ExecutorText(32987, cutter->Language()).c_str(), "X");
    EXPECT_TRUE(notices.Shown(text)) << text;
    EXPECT_FALSE(Machine::Instance().Motor(1).homed);
    // Everything holds still once the run is over.
    std::array<double, 5> at{};
    for (int m = 1; m <= 4; ++m) {
        EXPECT_FALSE(Machine::Instance().Motor(m).moving) << m;
        at[static_cast<size_t>(m)] = Machine::Instance().Motor(m).position;
    }
    // Ten more seconds on the clock with identical positions prove that no delayed move was left
    // behind; the moving flag alone shows one instant.
    platform::SleepMs(10000);
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(Machine::Instance().Motor(m).position, at[static_cast<size_t>(m)]) << m;
}

// The alarm keeps motor 3 still, so its limit is never reached and the time-out ends the run.
// Motors 1 and 2 are expected to stay unhomed too, although nothing is wrong with them.
TEST_F(SimulatedHoming, AZAxisThatNeverReachesItsLimitStopsAtTheTimeOut) {
    OpenMachine();
    // A drive that never moves: Z cannot reach its negative limit switch.
    mechanics[1] = mechanics[2] = {-420000, 420000, 0};
    mechanics[3] = mechanics[4] = {-80000, 80000, 0};
    Machine::Instance().SetDriverAlarm(3, true);
    std::string where;
    EXPECT_TRUE(HomeWithinTravel(where)) << where;
    ASSERT_EQ(panel->Count(WM_HOME_DONE), 1);
    EXPECT_TRUE(notices.Shown(platform::FormatC(ExecutorText(32986, cutter->Language()).c_str(), "Z")));
    for (int m = 1; m <= 3; ++m) EXPECT_FALSE(Machine::Instance().Motor(m).homed) << m;
}

// Each text must be refused with an error that names its cause, and motor 1 must keep the switches
// set here. The value 1e999 is beyond the range of a double and counts as not a number.
TEST(SimulatedMachineDescription, BadValuesAreRefusedAndChangeNothing) {
    params::test::TempDir dir;
    Machine::Instance().Reset();
    Machine::Instance().SetMechanics(1, {-5, 5, 0});
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"[Motor1]\nNegativeLimit=abc\n", "not a number"},
        {"[Motor1]\nNegativeLimit=10\nPositiveLimit=-10\n", "negative limit"},
        {"[Motor1]\nHomeSwitch=900\n", "home switch"},
        {"[Motor2]\nPositiveLimit=1e999\n", "not a number"},
    };
    for (const auto& c : cases) {
        const auto file = dir / "SimMachine.ini";
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        std::string error;
        EXPECT_FALSE(Machine::Instance().LoadDescription(file, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // Position 100 lies past the positive limit of 5 set before the loop, so the limit switch
        // must read as active.
        Machine::Instance().SetPosition(1, 100);
        EXPECT_TRUE(Machine::Instance().Motor(1).positiveLimit) << "the old switches stay: " << c.text;
        // Back inside the limits, so that the next case starts from an inactive switch.
        Machine::Instance().SetPosition(1, 0);
    }
    std::string error;
    EXPECT_FALSE(Machine::Instance().LoadDescription(dir / "missing.ini", &error));
    Machine::Instance().Reset();
}

// Covers the record file from its setting to its text. The relative name in the description is
// expected to resolve to the folder the description lies in.
TEST(SimulatedMachineDescription, MarkedVectorsAreAppendedToTheRecordFile) {
    params::test::TempDir dir;
    Machine::Instance().Reset();
    {
        FILE* f = std::fopen((dir / "SimMachine.ini").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[Record]\nMarkedVectors=marks.txt\n", f);
        // The file has to be closed before LoadDescription reads it, or the buffered text might
        // not be there yet.
        std::fclose(f);
    }
    ASSERT_TRUE(Machine::Instance().LoadDescription(dir / "SimMachine.ini"));
    Machine::Instance().SetActiveLayer(9);
    // Laser, PWM and timing are set before the moves, because each recorded line carries the laser
    // state of its vector.
    Machine::Instance().SetHeadLaser(1, true);
    Machine::Instance().SetHeadPwm(1, true);
    Machine::Instance().SetHeadTiming(1, 40000, 25);
    Machine::Instance().MoveHead(1, 2, 0, 100);
    Machine::Instance().MoveHead(1, 2, 3, 100);
    // Recording is ended before the file is read back.
    Machine::Instance().SetRecordFile({});
    std::ifstream in(dir / "marks.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    // The second vector starts where the first one ended, at (2, 0), and runs to (2, 3). Only the
    // beginning of the line is compared, so further fields may follow.
    EXPECT_EQ(lines[1].rfind("1 9 2.0000 0.0000 2.0000 3.0000 100.000 40000.0 25.00", 0), 0u) << lines[1];
    Machine::Instance().Reset();
}

}  // namespace
