// End to end through the program's libraries: the parameter files that scripts/run
// installs build the complete simulated machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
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

class SimulatedMachine : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
            std::filesystem::copy_file(file.path(), home / file.path().filename().string());
        ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
        SimController::ResetAll();
        ResetDeviceFactory();
        DVCutter::ResetStatusFirmwareDate();
    }
    void TearDown() override {
        ResetDeviceFactory();
        SimController::ResetAll();
        ::unsetenv("CORVANE_HOME");
        CLogger::DestroyInstance();
    }

    params::test::TempDir home;
    platform::serial::PacedVirtualClock clock{1};
    platform::ScopedClock installed{clock};
    std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
    std::shared_ptr<CRecordingMessagePort> panel = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
    ScopedMessageWindow panelWindow{MessageWindow::ProcessPanel, panel};
    NoticeRecorder notices;
    RecordingHost host;
};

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
    Machine::Instance().SetPosition(1, 30000);
    ASSERT_EQ(cutter.HomeRunner().Start(), 1);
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
    for (int i = 0; i < 1000 && card.GetBusy(nullptr, nullptr, nullptr); ++i) platform::SleepMs(10);
    const auto marked = Machine::Instance().Marked();
    ASSERT_EQ(marked.size(), 4u);
    double sx = 0, sy = 0;
    Machine::Instance().StagePosition(sx, sy);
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

}  // namespace
