// The executor on the simulated machine: initialising, opening and closing the devices
// of two machine types, a failing laser, and the return-home thread.
#include "app/executor/cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/devices/laser.h"
#include "app/devices/displacement_sensor.h"
#include "app/devices/light_control.h"
#include "app/devices/power_check.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/executor_texts.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/shell/core/message_ids.h"
#include "platform/acsc/acsc.h"
#include "platform/machine/machine.h"
#include "platform/machine/sim_uv_laser.h"
#include "platform/rtc4/rtc4.h"
#include "platform/rtc5/rtc5.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"
#include "platform/varnel/varnel.h"

namespace {

using executor_test::InOrder;
using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using executor_test::StoreFixture;
using platform::machine::Machine;
using platform::varnel::SimController;

// Each test gets a fresh parameter store, a recording host, recorded notices and recorded window
// messages, and builds its executor with Make. The executor is declared last, so it would be
// destroyed before the members it reports to.
class MachineTest : public ::testing::Test, public StoreFixture {
protected:
    // The simulated controllers, cards and device factory are shared by the whole process, so each
    // is put back to its start before a test. Without this a test would see the commands and
    // states of the one before it.
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        SimController::ResetAll();
        platform::rtc4::Reset();
        platform::rtc5::Reset();
        platform::acsc::Reset();
        ResetDeviceFactory();
        DVCutter::ResetStatusFirmwareDate();
        std::ofstream(dir / "StdCor.ctb") << "simulated correction table";
        Dev().CorFile = (dir / "StdCor.ctb").string();
        // These two values come back in the expectations: 50 kHz as PRF=50000 at the UV laser and
        // 50000 Hz at the laser head, power 40 as PWF=400 and as a duty of 40 percent.
        store->ControlPara.Info.Freq = 50;   // kHz
        store->ControlPara.Info.Power = 40;
    }
    // The executor goes first, while the factory and the simulators it works with are still in
    // place; the logger goes last, so that the steps before it can still write to it.
    void TearDown() override {
        cutter.reset();
        ResetDeviceFactory();
        SimController::ResetAll();
        CLogger::DestroyInstance();
    }
    // The hardware number decides which machine is built, so it is stored before the executor is
    // made. Assigning to a filled pointer would build the new executor before destroying the old
    // one; tests that build a second one therefore reset the pointer and the factory first.
    void Make(int hardwareNumber) {
        store->DeviceFactoryPara.HardwareNumber = hardwareNumber;
        cutter = std::make_unique<DVCutter>(*store);
        cutter->SetHost(&host);
    }
    // Returns a copy, so a log kept by a test does not grow with later commands.
    std::vector<std::string> Log() { return SimController::Get(1).Log(); }
    // Short motor travels so homing finds its switches at once.
    void ShortTravels() {
        for (int motor = 1; motor <= 8; ++motor) Machine::Instance().SetMechanics(motor, {-5000, 500000, 0});
    }

    // Must stand before the scoped clock below: members are built in this order and destroyed in
    // reverse, so the clock is there for as long as it is installed.
    platform::serial::PacedVirtualClock clock{1};
    platform::ScopedClock installed{clock};
    std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
    std::shared_ptr<CRecordingMessagePort> panel = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
    ScopedMessageWindow panelWindow{MessageWindow::ProcessPanel, panel};
    NoticeRecorder notices;
    RecordingHost host;
    std::unique_ptr<DVCutter> cutter;
};

TEST_F(MachineTest, UvLaserMachineOpensItsDevicesInOrder) {
    // The simulated laser has to answer on port 1 before Open tries to reach it.
    auto& laser = platform::machine::SimUvLaser::StartForPort(1);
    Make(19);
    ASSERT_EQ(cutter->Init(), 1);
    // When Open fails, the first notice is printed with the assertion, which tells which device
    // refused.
    ASSERT_EQ(cutter->Open(), 1) << (notices.Notices().empty() ? "" : notices.Notices()[0].text);
    EXPECT_TRUE(cutter->Mcc()->IsOpened() && cutter->Scanner()->IsOpened() && cutter->Laser()->IsOpened() &&
                cutter->Vision()->IsOpened());
    EXPECT_STREQ(cutter->Laser()->GetName(), "LASERUV_OPTOWAVE_UV12");
    EXPECT_STREQ(cutter->Scanner()->GetName(), "MCC_QOR_SCAN");
    EXPECT_TRUE(cutter->ButtonRunner().IsRunning());
    EXPECT_TRUE(cutter->TempRunner().IsRunning());
    EXPECT_TRUE(notices.Notices().empty());

    // Controller, ready lamp, scanner, the controller's version, servos, light PWM.
    EXPECT_TRUE(InOrder(Log(), {"close gmbuf", "&1", "I502=1", "#1->1000X", "P110", "M39=0", "M43=1", "&2",
                                "I902=4", "I1002=5", "i30", "SPWM MODE", "VER", "close buffer", "#1k", "#2k", "#3k",
                                "a", "I124=20", "I824=20", "I107=35", "I108=30", "I113 =0", "I713 =0", "I102",
                                "I12=1000", "I5188=0.3", "save", "ver", "EPWM OPEN", "EPWM2 50000,0"}));
    // The laser: external trigger off (InterfaceMode 1), then frequency and power.
    EXPECT_TRUE(InOrder(laser.Requests(), {"EXT=0\r\n", "PRF=50000\r\n", "PWF=400\r\n"}));
    // Compared as a whole list, so an added, missing or reordered stage text fails the test.
    EXPECT_EQ(host.stages, (std::vector<std::string>{"正在打开运动控制器...", "正在打开振镜...", "正在打开激光器...",
                                                     "正在打开相机...", "正在打开伺服电源..."}));

    // Opening also sent M39=0 and save. With the log cleared, a match below can come from Close
    // alone.
    SimController::Get(1).ClearLog();
    EXPECT_EQ(cutter->Close(), 1);
    // Ready lamp off, outputs cleared, light PWM closed, the scanner's laser off (gate mode
    // 2 of CardVer), the controller saved and closed.
    EXPECT_TRUE(
        InOrder(Log(), {"M43=0", "M39=0", "ver", "EPWM CLOSE", "EPWM2 CLOSE", "FLC PA,0", "SPWM CLOSE", "save"}));
    EXPECT_FALSE(Machine::Instance().Head(1).gateOpen) << "close leaves the laser gate off";
    EXPECT_FALSE(cutter->Mcc()->IsOpened());
    EXPECT_FALSE(cutter->Laser()->IsOpened());
    EXPECT_FALSE(cutter->Scanner()->IsOpened());
    EXPECT_TRUE(cutter->TemperatureEvent().IsSet());
}

TEST_F(MachineTest, ScanlabMachineDrivesItsCardAndTheCardsLaser) {
    Make(14);
    // Set after the executor is made but before Init, so the test also relies on the mode being
    // read from the store later than construction.
    Dev().LaserMode = 3;
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1) << (notices.Notices().empty() ? "" : notices.Notices()[0].text);
    EXPECT_STREQ(cutter->Laser()->GetName(), "LASER_PHONY");
    EXPECT_STREQ(cutter->Scanner()->GetName(), "MCC_SCANLAB_HURRYSCAN");
    EXPECT_EQ(platform::rtc4::LaserMode(), 3u);
    EXPECT_FALSE(platform::rtc4::LaserEnabled()) << "the card's open switches the laser signals off";
    // The laser's frequency and power became the card's pulse timing.
    EXPECT_DOUBLE_EQ(Machine::Instance().Head(1).frequencyHz, 50000);
    EXPECT_DOUBLE_EQ(Machine::Instance().Head(1).dutyPercent, 40);
    EXPECT_EQ(platform::rtc4::AnalogOutput(1), 511u) << "MaxAnalogVolt 5 V on analog output 1";
    EXPECT_TRUE(InOrder(Log(), {"M39=0", "M42=1", "VER", "close buffer"})) << "factory 14's third output is M42";
    // Opening left the laser signals off. They are switched on here so that the last check proves
    // Close switches them off, and does not merely find them as they were.
    cutter->Scanner()->LaserOn();
    EXPECT_TRUE(platform::rtc4::LaserEnabled());
    cutter->Close();
    EXPECT_FALSE(platform::rtc4::LaserEnabled()) << "close switches the card's laser off";
}

// The environment variable CORVANE_COM1 says which device path stands for COM1. Pointing it at a
// path that does not exist makes the laser's link fail while the controller still opens. The
// variable belongs to the process, so it is removed directly after Open.
TEST_F(MachineTest, FailingLaserGivesItsMessageAndResultZero) {
    ::setenv("CORVANE_COM1", (dir / "no-such-port").c_str(), 1);
    Make(19);
    ASSERT_EQ(cutter->Init(), 1);
    EXPECT_EQ(cutter->Open(), 0);
    ::unsetenv("CORVANE_COM1");
    // Two notices come in a fixed order: the laser's own, which goes away after 1000 ms, then the
    // general warning.
    const auto shown = notices.Notices();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "打开激光器失败！");
    EXPECT_EQ(shown[0].caption, "提示");
    EXPECT_EQ(shown[0].timeoutMs, 1000);
    EXPECT_EQ(shown[1].text, "有硬件打开失败，请确认处理");
    EXPECT_EQ(shown[1].timeoutMs, 0) << "the hardware warning stays until confirmed";
    EXPECT_TRUE(InOrder(Log(), {"M42=1", "M47=1", "M42=0", "M47=0", "close buffer"}));
    EXPECT_TRUE(cutter->ButtonRunner().IsRunning()) << "the controller opened: the buttons are watched";
    // After a complete opening both runners are active, as the UV laser test shows; a failed laser
    // leaves this one stopped.
    EXPECT_FALSE(cutter->TempRunner().IsRunning());
}

// The camera's light controller opens on its own port when the machine has one and
// takes the channel levels; a port that does not open is reported.
TEST_F(MachineTest, LightControllerOpensOnItsPortWithHavePowerLight) {
    platform::machine::SimUvLaser::StartForPort(1);
    // The peer answers each request with an empty string and serves to record what it was sent,
    // split at the line end.
    platform::serial::ScriptedPeer light([](const std::string&) { return std::string(); }, "\r\n");
    ::setenv("CORVANE_COM7", light.DevicePath().c_str(), 1);
    Dev().PowerLightPort = 7;
    Dev().HavePowerLight = 0;
    Make(19);
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    ASSERT_NE(cutter->LightControl(), nullptr) << "made with the executor";
    // Requests arrive on the peer's side a little later than they are sent, so the test waits for
    // quiet before it claims that nothing came.
    platform::serial::ScriptedPeer::WaitAllIdle(2000);
    EXPECT_TRUE(light.Requests().empty()) << "no light controller configured";
    cutter->Close();
    // The second machine needs its own factory, and the old executor has to be gone before the
    // factory is reset.
    cutter.reset();
    ResetDeviceFactory();

    Dev().HavePowerLight = 1;
    Make(19);
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    // Channel 2 becomes the letter B and the level is sent as it is, giving SCHB=120.
    cutter->LightControl()->SetChannel(2, 120);
    platform::serial::ScriptedPeer::WaitAllIdle(2000);
    // The peer has recorded since the start of the test, so this exact list also confirms that the
    // run without a light controller sent nothing.
    EXPECT_EQ(light.Requests(), (std::vector<std::string>{"#SI\r\n", "SCHB=120\r\n"}));
    EXPECT_TRUE(notices.Notices().empty());
    cutter->Close();
    ::unsetenv("CORVANE_COM7");

    cutter.reset();
    ResetDeviceFactory();
    ::setenv("CORVANE_COM7", (dir / "no-such-port").c_str(), 1);
    Make(19);
    ASSERT_EQ(cutter->Init(), 1);
    // The result is left unchecked; the notice is what this part is about.
    cutter->Open();
    ::unsetenv("CORVANE_COM7");
    // One notice in all: the light reports its own failure, and the general hardware warning that
    // follows a failed laser does not appear.
    const auto shown = notices.Notices();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "光源打开失败") << "the link is set up, the port does not open";
    EXPECT_EQ(shown[0].timeoutMs, 2000);
}

// The power meters and the displacement sensor come from the settings: none without
// UseDetector / UseDisplacementSensor; with them each serial device is opened on its own
// port (the meters in serial slots 2 and 3) and answers through the executor's object;
// a meter port that does not open is reported; the controller's meters read "*EAI" of
// their channel.
TEST_F(MachineTest, PowerMetersAndTheDisplacementSensorAreMadeAndOpenedFromTheSettings) {
    platform::machine::SimUvLaser::StartForPort(1);
    // Fixed replies that differ, 12.5 and 7.25, show which meter a reading came from. The percent
    // sign ends a request, as in "?pw%".
    platform::serial::ScriptedPeer meter1([](const std::string&) { return std::string("12.5"); }, "%");
    platform::serial::ScriptedPeer meter2([](const std::string&) { return std::string("7.25"); }, "%");
    // The digits 00012345 in this reply are read as 1.2345, that is 12345 divided by 10000.
    platform::serial::ScriptedPeer sensor([](const std::string&) { return std::string("%01$RMD+00012345**\r"); },
                                          "\r");
    ::setenv("CORVANE_COM11", meter1.DevicePath().c_str(), 1);
    ::setenv("CORVANE_COM12", meter2.DevicePath().c_str(), 1);
    ::setenv("CORVANE_COM13", sensor.DevicePath().c_str(), 1);
    TGlobalParaInfo& g = store->GlobalPara.Info;
    // The numbers match the CORVANE_COM11 to CORVANE_COM13 variables above, which lead each port
    // to its simulated device.
    Dev().PowerCheckPort = 11, Dev().PowerCheckPort2 = 12, Dev().DisplaymentSensorPort = 13;
    Dev().DoublePowerCheckSerial = 1;
    // Meters and sensor are made during Init, so each change of the settings needs a new executor.
    // The old one is closed first to give its ports back. An ASSERT that fails in here leaves the
    // lambda and not the test.
    const auto remake = [this] {
        if (cutter) cutter->Close();
        cutter.reset();
        ResetDeviceFactory();
        Make(19);
        ASSERT_EQ(cutter->Init(), 1);
    };
    remake();
    EXPECT_EQ(cutter->PowerMeter(1), nullptr) << "no detector configured";
    EXPECT_EQ(cutter->DisplacementSensor(), nullptr);

    // Set before the next remake, because an existing executor keeps the devices it has.
    g.UseDetector = 1, g.NewPowerCheckMode = 0, g.UseDisplacementSensor = 1, g.DisplacementSensorType = 1;
    remake();
    ASSERT_NE(dynamic_cast<CPowerCheckRS232*>(cutter->PowerMeter(1)), nullptr);
    ASSERT_NE(cutter->PowerMeter(2), nullptr);
    EXPECT_EQ(cutter->PowerMeter(1)->Link().PortSlot(), 2);
    EXPECT_EQ(cutter->PowerMeter(2)->Link().PortSlot(), 3);
    ASSERT_NE(dynamic_cast<CDisplacementSensor*>(cutter->DisplacementSensor()), nullptr);
    ASSERT_EQ(cutter->Open(), 1);
    EXPECT_TRUE(notices.Notices().empty());
    EXPECT_DOUBLE_EQ(cutter->PowerMeter(1)->ReadPower(), 12.5);
    EXPECT_DOUBLE_EQ(cutter->PowerMeter(2)->ReadPower(), 7.25);
    EXPECT_DOUBLE_EQ(cutter->DisplacementSensor()->ReadHeight(), 1.2345);
    // One ReadPower gives one request, so opening this kind of meter sends nothing by itself.
    EXPECT_EQ(meter1.Requests(), (std::vector<std::string>{"?pw%"}));
    cutter->Close();
    EXPECT_FALSE(cutter->PowerMeter(1)->Link().IsOpened()) << "closed with the executor";

    // Type 0 is the SD33 sensor; a second meter whose port does not open is reported.
    g.DisplacementSensorType = 0;
    ::setenv("CORVANE_COM12", (dir / "no-such-port").c_str(), 1);
    remake();
    EXPECT_NE(dynamic_cast<CDisplacementSensorZhonghaoSD33*>(cutter->DisplacementSensor()), nullptr);
    // A meter that does not open is reported by a notice and has no result of its own, so the
    // notices are checked. The first meter's text must be absent, which shows that the two ports
    // fail separately.
    cutter->Open();
    EXPECT_TRUE(notices.Shown("功率计2连接失败！"));
    EXPECT_FALSE(notices.Shown("功率计连接失败！"));

    // The controller's meters: channel 1 and 2 through "*EAI".
    g.NewPowerCheckMode = 1;
    // COM12 still leads to the missing path. That does no harm here, because a meter of mode 1
    // opens no serial link.
    remake();
    auto* analog = dynamic_cast<CPowerCheckQorMCC*>(cutter->PowerMeter(2));
    ASSERT_NE(analog, nullptr);
    EXPECT_EQ(analog->Channel(), 2);
    ASSERT_EQ(cutter->Open(), 1);
    // Cleared so that the "*EAI2" found below comes from the reading and not from the opening.
    SimController::Get(1).ClearLog();
    cutter->PowerMeter(2)->ReadPower();
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "*EAI2"), log.end());
    cutter->Close();
    // The variables would otherwise redirect these ports for later tests in the same process.
    for (const char* name : {"CORVANE_COM11", "CORVANE_COM12", "CORVANE_COM13"}) ::unsetenv(name);
}

// For hardware number 4 no factory is found. Init then returns 0 and leaves the controller and
// factory pointers null, which callers have to expect.
TEST_F(MachineTest, MachineWithoutAFactoryCreatesNothing) {
    Make(4);
    EXPECT_EQ(cutter->Init(), 0);
    EXPECT_EQ(cutter->Mcc(), nullptr);
    EXPECT_EQ(cutter->Factory(), nullptr);
}

TEST_F(MachineTest, InitShowsTheFailureOfEachDevice) {
    Make(31);
    // A switch for the whole process. It stays on through Init and Open and is taken back before
    // the checks, so later tests find the library again.
    platform::varnel::SimulateMissingLibrary(true);
    EXPECT_EQ(cutter->Init(), 0);
    EXPECT_TRUE(notices.Shown("运动控制器初始化失败"));
    // The scanner passes its initialisation without the library and fails later, when it is
    // opened.
    EXPECT_FALSE(notices.Shown("振镜初始化失败"));
    // Open is called although Init failed: it has to come back with 0 and its messages.
    EXPECT_EQ(cutter->Open(), 0);
    platform::varnel::SimulateMissingLibrary(false);
    EXPECT_TRUE(notices.Shown("打开运动控制器失败！"));
    EXPECT_TRUE(notices.Shown("打开振镜失败！")) << "the board cannot load its table without the library";
    EXPECT_TRUE(notices.Shown("有硬件打开失败，请确认处理"));
    // Without an open controller there are no buttons to watch; compare the failing laser, where
    // the controller is open and this runner is active.
    EXPECT_FALSE(cutter->ButtonRunner().IsRunning());
}

TEST_F(MachineTest, ReturnHomeHomesTheAxesAndTellsThePanel) {
    Make(31);
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    ShortTravels();
    Machine::Instance().SetPosition(3, 1000);
    SimController::Get(1).ClearLog();
    ASSERT_EQ(cutter->HomeRunner().Start(), 1);
    // Homing runs on its own thread, so the log is complete enough to check only once the panel
    // has its message.
    ASSERT_TRUE(panel->WaitFor(WM_HOME_DONE, 1, 60000));
    // The speed variables are changed for the run and put back at its end, as I124 goes from 50 to
    // 20. Motor 3 is homed before motors 2 and 1.
    EXPECT_TRUE(InOrder(Log(), {"a", "I124", "I824", "M31=0", "I124=50", "I224=50", "I324=30", "I424=50", "I524=20",
                                "I624=20", "I824=50", "#3j-", "#3j-", "#2j-", "#1j-", "#3hm", "#2hm", "#1hm", "M47=1",
                                "M47=0", "M40=0", "I124=20", "#3j=0"}));
    for (int motor = 1; motor <= 3; ++motor) EXPECT_TRUE(Machine::Instance().Motor(motor).homed) << motor;
    EXPECT_TRUE(notices.Shown("初始回零成功完成"));
    EXPECT_EQ(host.homeButton, "回    零");
    EXPECT_EQ(host.unloads, 1);
    // The message may come before the thread has ended, so the test waits for the thread as well
    // before the executor is destroyed.
    EXPECT_TRUE(cutter->HomeRunner().WaitFinished(5000));
}

TEST_F(MachineTest, ReturnHomeOnTheAcsControllerRunsItsBuffer) {
    // Mode 9 selects the ACS controller in place of the usual one and has to be in the store
    // before Init creates the devices.
    Dev().AxisCtrlMode = 9;
    Make(31);
    ASSERT_EQ(cutter->Init(), 1);
    EXPECT_EQ(cutter->IO(), nullptr) << "no IO device on axis control mode 9";
    ASSERT_EQ(cutter->Open(), 1) << (notices.Notices().empty() ? "" : notices.Notices()[0].text);
    EXPECT_STREQ(cutter->Mcc()->GetName(), "MCC_ACS_SPIIPLUS");
    EXPECT_STREQ(cutter->Scanner()->GetName(), "MCC_SCANLAB_HURRYSCAN");
    platform::acsc::ClearCalls();
    ASSERT_EQ(cutter->HomeRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_HOME_DONE, 1, 60000));
    // Homing is left to program buffer 7 inside the controller; the executor starts it, reads the
    // axes' home flags, then switches bit 7 of output port 0 on and off again.
    EXPECT_TRUE(InOrder(platform::acsc::Calls(), {"acsc_RunBuffer 7", "acsc_ReadInteger ?MFLAGS0#.HOME",
                                                  "acsc_SetOutput 0,7,1", "acsc_SetOutput 0,7,0"}));
    EXPECT_TRUE(notices.Shown("初始回零成功完成！"));
    EXPECT_EQ(host.unloads, 1);
}

// A controller whose axes never report home ends the run at the time-out: the panel
// hears that homing is over, the operator reads why, and nothing moves on.
TEST_F(MachineTest, ReturnHomeOnTheAcsControllerEndsAtTheTimeOutWhenAnAxisNeverHomes) {
    Dev().AxisCtrlMode = 9;
    Make(31);
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    // No home switch anywhere: each search ends on a limit switch, unhomed.
    for (int motor = 1; motor <= 8; ++motor) Machine::Instance().SetMechanics(motor, {-5000, 5000, 0, false});
    // Taken from the platform clock, the same source as the end time below, so the difference can
    // be compared with the time-out setting.
    const uint64_t start = platform::TickMs();
    ASSERT_EQ(cutter->HomeRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_HOME_DONE, 1, 60000)) << "homing did not end";
    EXPECT_GE(platform::TickMs() - start, static_cast<uint64_t>(Dev().ReturnHomeTimeout.Get()));
    EXPECT_TRUE(cutter->HomeRunner().WaitFinished(5000));
    // The expected text is chosen by the executor's language, so the check does not depend on the
    // language set.
    EXPECT_TRUE(notices.Shown(SelectLangText(cutter->Language(), "回零超时，回零失败", "Return home timed out",
                                             "回零超時，回零失敗")));
    EXPECT_FALSE(notices.Shown("初始回零成功完成！"));
    // The home button has to get its usual caption back after a failed run too, or the operator
    // could not tell that homing is over.
    EXPECT_EQ(host.homeButton, "回    零");
    for (int motor = 1; motor <= 8; ++motor) EXPECT_FALSE(Machine::Instance().Motor(motor).moving) << motor;
}

TEST_F(MachineTest, ZeroingMovesTheCurrentPlatformToItsOrigin) {
    Make(31);
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    // Positions go out as 1000 steps per unit: the origin 10, 20 becomes 10000 and 20000 in the
    // jog commands.
    cutter->Mcc()->SetOrigin1(10, 20);
    SimController::Get(1).ClearLog();
    ASSERT_EQ(cutter->ZeroRunner().Start(), 1);
    ASSERT_TRUE(cutter->ZeroRunner().WaitFinished(10000));
    EXPECT_TRUE(InOrder(Log(), {"#1j=10000.0000", "#2j=20000.0000"}));
    // Platform 2 was given no origin here, so its axes are sent to zero.
    cutter->SelectPlatform(2);
    SimController::Get(1).ClearLog();
    ASSERT_EQ(cutter->ZeroRunner().Start(), 1);
    ASSERT_TRUE(cutter->ZeroRunner().WaitFinished(10000));
    EXPECT_TRUE(InOrder(Log(), {"#5j=0.0000", "#6j=0.0000"})) << "platform 2 on axes 5 and 6";
}

TEST_F(MachineTest, MonitorThreadsStopWithinTheirTimeOut) {
    Make(31);
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    // Travels so long that homing would never end by itself.
    for (int motor = 1; motor <= 8; ++motor) Machine::Instance().SetMechanics(motor, {-1e12, 1e12, 0});
    ASSERT_EQ(cutter->HomeRunner().Start(), 1);
    // Gives the homing thread time to get going, so that the stop meets a run under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // From here on the log shows what happens while the threads are stopped, not how homing began.
    SimController::Get(1).ClearLog();
    for (CThreadRunner* runner : {&cutter->HomeRunner(), &cutter->ButtonRunner(), &cutter->TempRunner()}) {
        // Measured on the real steady clock, because the limit concerns how long the caller is
        // really held up.
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(runner->Terminate(5000), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        EXPECT_EQ(runner->GetState(), CThreadRunner::kTerminated);
    }
    EXPECT_TRUE(InOrder(Log(), {"I124=20", "a"})) << "a stopped homing restores the speeds and aborts";
    // A run stopped from outside does not tell the panel that homing is done, unlike a run that
    // ends by its time-out.
    EXPECT_EQ(panel->Count(WM_HOME_DONE), 0);
}

}  // namespace
