/*
 * Checks the executor's helpers by the exact command texts they send and by how they read the
 * replies. The fixture gives a cutter a scripted controller, which answers each command with
 * prepared text and records what was sent, and a virtual clock, so waits cost no real time. Most
 * tests set replies and parameters, call one helper, then compare its result or the recorded
 * commands; clearing the record between steps keeps the comparisons apart. Status tests also reset
 * the firmware date, which outlives a single cutter. The output bit tests at the end use an IO
 * board in place of the controller and real threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/shell/core/message_ids.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using executor_test::InOrder;
using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using executor_test::ScriptedMcc;
using executor_test::StoreFixture;

class HelpersTest : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        // The date and its flag are process-wide, so without this a date read by an earlier test
        // would decide the status layout here.
        DVCutter::ResetStatusFirmwareDate();
        ResetDeviceFactory();
        store->DeviceFactoryPara.HardwareNumber = 19;
        cutter = std::make_unique<DVCutter>(*store);
        auto scripted = std::make_unique<ScriptedMcc>();
        // The cutter takes ownership, and this plain pointer stays for scripting. It is valid only
        // while the cutter keeps this controller.
        mcc = scripted.get();
        cutter->SetMotionController(std::move(scripted));
        cutter->SetHost(&host);
    }
    void TearDown() override {
        // The cutter goes before the factory and the logger are torn down, so both still exist
        // while its destructor runs.
        cutter.reset();
        ResetDeviceFactory();
        CLogger::DestroyInstance();
    }
    std::vector<std::string> Sent() { return mcc->Commands(); }

    // The clock is declared before the object that installs it, so it is destroyed after it.
    // Sleeps then advance virtual time, which lets the alarm test measure 1100 ms exactly.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    RecordingHost host;
    std::unique_ptr<DVCutter> cutter;
    ScriptedMcc* mcc = nullptr;
};

TEST_F(HelpersTest, ReadIOBitNeedsSixOfEightReads) {
    // Every count from 0 to 8 is tried, so both sides of the limit are covered: five set reads
    // give false, six give true.
    for (int set = 0; set <= 8; ++set) {
        std::vector<std::string> replies;
        for (int i = 0; i < 8; ++i) replies.push_back(i < set ? "32" : "0");  // bit 5
        replies.push_back("0");
        mcc->Reply("M69", replies);
        EXPECT_EQ(cutter->ReadIOBit(5, true), set >= 6) << set << " of 8";
    }
    // The single reply serves all eight reads. Its value is 2 to the power 31, which does not fit
    // a signed 32-bit integer and so checks the 64-bit parsing.
    mcc->Reply("M39", {"2147483648"});
    EXPECT_TRUE(cutter->ReadIOBit(31, false)) << "outputs come from M39, bit 31 included";
    EXPECT_EQ(mcc->Commands().back(), "M39");
}

TEST_F(HelpersTest, MotorStatusFollowsTheFirmwareDate) {
    struct Case {
        const char* date;
        int r;
        bool extended;
        uint32_t word;
    };
    // The dates stand in pairs on both sides of each limit. For example, reply 8 has only bit 3
    // set: on 20180702 it gives flag 18, and one day later the inverted reading leaves flag 23
    // alone.
    const Case cases[] = {
        // bit 3 set: old firmware shows flag B, newer shows it clear and takes bit 5 as enabled.
        {"20180702", 1 << 3, false, (1u << 23) | (1u << 18)},
        {"20180703", 1 << 3, false, 1u << 23},
        {"20180703", 1 << 5, false, (1u << 23) | (1u << 18) | (1u << 19)},
        {"20180702", 0, false, (1u << 23) | (1u << 19)},
        // limits and the alarm flag
        {"20220315", 1 | 2 | (1 << 8), false, (1u << 23) | (1u << 18) | (1u << 21) | (1u << 22) | (1u << 17)},
        // home complete: bit 12 only with the extended flag on firmware after 20170508
        {"20170509", 1 << 12, true, (1u << 23) | (1u << 19) | (1u << 24)},
        {"20170508", 1 << 12, true, (1u << 23) | (1u << 19)},
        {"20170508", 1 << 2, true, (1u << 23) | (1u << 19) | (1u << 24)},
        {"20220315", 1 << 2, false, (1u << 23) | (1u << 18) | (1u << 24)},
    };
    for (const auto& c : cases) {
        // Without the reset in each round the first date would hold for all the cases.
        DVCutter::ResetStatusFirmwareDate();
        mcc->Reply("ver", {std::string("MCC:") + c.date});
        mcc->Reply("#3MS", {std::to_string(c.r)});
        EXPECT_EQ(cutter->GetMotorStatus(3, c.extended), c.word) << c.date << " r=" << c.r;
    }
}

TEST_F(HelpersTest, FirmwareDateIsReadOnceAndAFailedStatusGivesTheFailureWord) {
    // A version reply without "MCC:" gives date 0, which lies below both limits. Reply 8 then sets
    // flag 18 as on the oldest firmware.
    mcc->Reply("ver", {"no date"});
    mcc->Reply("#1MS", {"8"});
    EXPECT_EQ(cutter->GetMotorStatus(1), (1u << 23) | (1u << 18)) << "date 0: the oldest mapping";
    // This date would turn the same reply into flag 23 alone, so an unchanged result proves that
    // the version was not asked again.
    mcc->Reply("ver", {"MCC:20220315"});
    EXPECT_EQ(cutter->GetMotorStatus(1), (1u << 23) | (1u << 18)) << "the date stays 0 for the rest of the run";
    int versions = 0;
    for (const auto& c : mcc->Commands()) versions += c == "ver";
    EXPECT_EQ(versions, 1);
    mcc->Fail("#2MS");
    // Bits 19 and 23, the same word as without a controller.
    EXPECT_EQ(cutter->GetMotorStatus(2), 0x880000u);
    EXPECT_EQ(cutter->GetMotorStatus2(2), 0u) << "0 on the maker's controller";
}

// A controller that is neither the maker's nor the ACS one: status words are M-variables.
class PmacMcc : public ScriptedMcc {
public:
    // Only the name differs from the scripted controller. That is enough, as the status methods
    // choose their path by comparing this text.
    const char* GetName() override { return "MCC_PMAC_TURBO"; }
};

// On hardware number 4 motor 3's status comes from the SM device: its first word in
// the low half, its limit bits moved up, flags 18, 19 and 23 set, and home complete
// (its bit 9) as bit 3 of the second word. Other motors and machines read M-variables.
TEST_F(HelpersTest, MotorThreeOfHardwareFourReadsTheSmDevice) {
    // This controller replaces the one from SetUp, so replies and recorded commands go through m
    // here and not through the fixture's mcc.
    auto pmac = std::make_unique<PmacMcc>();
    PmacMcc* m = pmac.get();
    cutter->SetMotionController(std::move(pmac));
    auto board = std::make_unique<CSimulatedSM>();
    CSimulatedSM* sm = board.get();
    cutter->SetSmDevice(std::move(board));
    m->Reply("M100", {"17"});
    m->Reply("M101", {"5"});
    m->Reply("M104", {"99"});
    m->Reply("M105", {"77"});
    constexpr uint32_t kAlways = (1u << 18) | (1u << 19) | (1u << 23);
    struct Case {
        int hardware;
        int motor;
        uint16_t smWord;
        uint32_t word;
        uint32_t word2;
    };
    // In the 0xF00F row the low half is kept whole, bits 1 and 2 appear again as flags 22 and 21,
    // and bit 9 is clear, so the second word is 0. The last two rows fill the device word with
    // ones to show that it is not read there.
    const Case cases[] = {
        {4, 3, 0, kAlways, 0},
        {4, 3, 1 << 2, kAlways | (1u << 2) | (1u << 21), 0},  // positive limit
        {4, 3, 1 << 1, kAlways | (1u << 1) | (1u << 22), 0},  // negative limit
        {4, 3, 1 << 9, kAlways | (1u << 9), 1u << 3},         // home complete
        {4, 3, 0xF00F, kAlways | 0xF00Fu | (1u << 21) | (1u << 22), 0},
        {4, 1, 0xFFFF, 17, 5},   // other motors keep their M-variables
        {19, 3, 0xFFFF, 99, 77},  // and so does motor 3 elsewhere
    };
    for (const Case& c : cases) {
        store->DeviceFactoryPara.HardwareNumber = c.hardware;
        sm->SetStatusWord(0, c.smWord);
        // A full second word would disturb the expected values if any of it were used.
        sm->SetStatusWord(1, 0xFFFF);  // only the first word counts
        EXPECT_EQ(cutter->GetMotorStatus(c.motor), c.word) << c.hardware << " motor " << c.motor;
        EXPECT_EQ(cutter->GetMotorStatus2(c.motor), c.word2) << c.hardware << " motor " << c.motor;
    }
    // The SM path asks the controller nothing: M104 was read for hardware 19 alone.
    int m104 = 0;
    for (const std::string& command : m->Commands()) m104 += command == "M104";
    EXPECT_EQ(m104, 1);
    // Without an SM device motor 3 reads its M-variable there too.
    store->DeviceFactoryPara.HardwareNumber = 4;
    // With no device SmMotor gives null, and the call falls through to the variable path and the
    // 99 scripted for M104.
    cutter->SetSmDevice(nullptr);
    EXPECT_EQ(cutter->GetMotorStatus(3), 99u);
}

TEST_F(HelpersTest, SpeedSetsByMode) {
    TDeviceParaInfo& d = Dev();
    d.MotorManualSpeedX = std::string("11");
    d.MotorManualSpeedW = std::string("44");
    d.MotorSpeedW = std::string("33");
    cutter->ApplyAxisSpeeds(3);
    // The manual set sends motors 1 to 4, then 5, 6, 8, 7. I824 carries 11, the manual X speed,
    // and not the 44 given to W.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"I124=11", "I224=20", "I324=20", "I424=44", "I524=20", "I624=20",
                                                "I824=11", "I724=20"}));
    mcc->ClearCommands();
    cutter->ApplyAxisSpeeds(2);
    // Motor 8 stands at index 6, because it is sent before motor 7.
    EXPECT_EQ(Sent()[6], "I824=33") << "motor 8 takes the W value in the working set";
    mcc->ClearCommands();
    d.AxisCtrlMode = 9;
    cutter->ApplyAxisSpeeds(1);
    // Z comes first, then X and Y, each followed by an acceleration equal to its limit speed.
    // Motors 4 to 8 get nothing in this mode.
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{"I324=30", "I124=50", "AccelerationX=50", "I224=50", "AccelerationY=50"}));
    mcc->ClearCommands();
    d.AxisCtrlMode = 0;
    d.TeldaVerson = 1;
    store->DpaPara.Info.MotorSpeedWork3 = std::string("7");
    cutter->ApplyAxisSpeeds(2);
    // The working set of this version ends with a single I824 from MotorSpeedWork3; motors 5, 6
    // and 7 are left out.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"I124=150", "I224=150", "I324=30", "I424=33", "I824=7"}));
    mcc->ClearCommands();
    d.TeldaVerson = 0;
    store->GlobalPara.Info.HaveMachanicalArm = 1;
    // The U limit speed is a value that must not appear: set 3 uses the arm's working speeds, so
    // I724 shows 30 and not 31.
    store->DpaPara.Info.MotorLimitSpeedU = std::string("31");
    store->DpaPara.Info.MotorSpeedV = std::string("32");
    cutter->ApplyAxisSpeeds(3);
    EXPECT_EQ(Sent()[6], "I824=32");
    EXPECT_EQ(Sent()[7], "I724=30") << "the arm's motors 7 and 8 take the arm's speeds";
}

TEST_F(HelpersTest, LightLevelsNeedTheNewerFirmware) {
    mcc->Reply("ver", {"MCC:20200926"});
    // The percentages lose their fraction: 128 gives 50.2 and is sent as 50, 1 gives 0.4 and is
    // sent as 0.
    const struct {
        int head, level;
        const char* sent;
    } cases[] = {{1, 255, "EPWM 50000,100"}, {1, 128, "EPWM 50000,50"}, {2, 1, "EPWM2 50000,0"}};
    for (const auto& c : cases) {
        mcc->ClearCommands();
        cutter->SetLightPwm(c.head, c.level);
        EXPECT_EQ(Sent().back(), c.sent);
    }
    mcc->ClearCommands();
    cutter->SetLightPwm(3, 100);
    EXPECT_TRUE(Sent().empty()) << "head 3 sends nothing";
    // The limit date itself still counts as old firmware, one day later as new. These two dates
    // pin the strict comparison.
    mcc->Reply("ver", {"MCC:20200925"});
    EXPECT_FALSE(cutter->IsMccFirmwareAfter20200925());
    mcc->ClearCommands();
    cutter->OpenLightPwm();
    EXPECT_EQ(Sent(), std::vector<std::string>{"ver"}) << "old firmware gets no PWM command";
    mcc->Reply("ver", {"MCC:20200926"});
    mcc->ClearCommands();
    cutter->OpenLightPwm();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ver", "EPWM OPEN", "EPWM 50000,0", "EPWM2 OPEN", "EPWM2 50000,0"}));
}

TEST_F(HelpersTest, AnalogPowerIsClampedAndGoesToTwoMotors) {
    Dev().AxisCtrlAnalogVolt = 4;
    Dev().MaxAnalogVolt = 5;
    // The three calls give 100, 0 and 40 percent of 5 volts. Each goes to motor 4 and then to
    // motor 5, the one after the configured number.
    cutter->SetAnalogPower(150);
    cutter->SetAnalogPower(-5);
    cutter->SetAnalogPower(40);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"#4D5.0000", "#5D5.0000", "#4D0.0000", "#5D0.0000", "#4D2.0000",
                                                "#5D2.0000"}));
    Dev().PowerCaliFactor = 7;
    // The reading of 1.5 is multiplied by the calibration factor 7.
    mcc->Reply("*EAI2", {"1.5"});
    EXPECT_DOUBLE_EQ(cutter->ReadAnalogInput(2), 10.5);
}

TEST_F(HelpersTest, SelectorsKeepOneOrTwo) {
    // Values below, between and above the two valid ones all have to fall back to 1.
    for (int value : {0, 3, -1, 1}) {
        cutter->SelectPlatform(value);
        EXPECT_EQ(cutter->CurrentPlatform(), 1) << value;
        cutter->SelectScanHead(value);
        EXPECT_EQ(cutter->CurrentHead(), 1) << value;
    }
    cutter->SelectPlatform(2);
    cutter->SelectScanHead(2);
    EXPECT_EQ(cutter->CurrentPlatform(), 2);
    EXPECT_EQ(cutter->CurrentHead(), 2);
}

TEST_F(HelpersTest, CommandedAndActualCounts) {
    // The replies 101, 103 and 97 differ from 100 by 1, 3 and 3, so the limit is met from both
    // sides. The last reply has both fields but no comma to end the first number, and is therefore
    // not compared.
    const struct {
        const char* reply;
        bool consistent;
    } cases[] = {
        {"A:100,B:0,USR:101", true},
        {"A:100,B:0,USR:103", false},
        {"A:100,B:0,USR:97", false},
        {"A:5,B:0,USR:100000000", true},
        {"A:5,B:0,USR:-100000000", true},
        {"no fields", true},
        {"A:100 USR:200", true},
    };
    for (const auto& c : cases) {
        mcc->Reply("#2V", {c.reply});
        EXPECT_EQ(cutter->IsAxisPositionConsistent(2), c.consistent) << c.reply;
    }
}

TEST_F(HelpersTest, AxisOnLimitFollowsTheModesOrder) {
    // Reply 2 is the second limit bit alone, which shows that either bit of the mask counts.
    mcc->Fallback([](const std::string& c) { return c == "#6MS" || c == "#5MS" ? "2" : "0"; });
    int axis = 0;
    Dev().AxisCtrlMode = 2;
    Dev().HaveAxisZ = 0;
    EXPECT_FALSE(cutter->FindAxisOnLimit(&axis)) << "without Z mode 2 never reports 5 or 6";
    Dev().HaveAxisZ = 1;
    EXPECT_TRUE(cutter->FindAxisOnLimit(&axis));
    // Motors 5 and 6 are both on a limit; 5 wins because it comes first in the order of mode 2.
    EXPECT_EQ(axis, 5);
    mcc->Fallback([](const std::string& c) { return c == "#4MS" || c == "#3MS" ? "1" : "0"; });
    Dev().AxisCtrlMode = 1;
    Dev().HaveAxisZ = 0;
    EXPECT_TRUE(cutter->FindAxisOnLimit(&axis));
    // Motor 3 is on a limit as well, but without Z it is not in the order of mode 1, so 4 is
    // reported.
    EXPECT_EQ(axis, 4);
    Dev().AxisCtrlMode = 0;
    // Mode 0 without Z looks at motors 1 and 2 only, and neither is on a limit.
    EXPECT_FALSE(cutter->FindAxisOnLimit(&axis));
}

TEST_F(HelpersTest, AxisScaleAndSingleAxisCommands) {
    // The reply repeats the motor number before the arrow, so reading a number from its start
    // would not give 1600.
    mcc->Reply("#3->", {"#3->1600Z"});
    EXPECT_EQ(cutter->GetAxisScale(3), 1600);
    cutter->MoveAxisTo(3, 2.5);
    EXPECT_EQ(Sent().back(), "#3j=4000.0000");
    mcc->Reply("#8->", {"nothing"});
    cutter->MoveAxis8By(2);
    EXPECT_EQ(Sent().back(), "#8j:0.0000") << "no '>' reads as scale 0";
    // The start value of -1 shows that the failing call really writes 0.
    double mm = -1;
    mcc->Reply("#8p", {"100"});
    EXPECT_EQ(cutter->GetAxisPosition(8, &mm), 0) << "a zero scale gives no position";
    EXPECT_EQ(mm, 0);
    cutter->JogAxis(4, true);
    EXPECT_EQ(Sent().back(), "#4j+");
    // Motor 7 is asked through I702 and I706: the motor number comes first, then the two digits of
    // the variable.
    mcc->Reply("I702", {"6"});
    mcc->Reply("I706", {"1"});
    EXPECT_TRUE(cutter->IsFollowingAxis(7));
}

TEST_F(HelpersTest, OutputBitIsReadModifiedAndWritten) {
    mcc->Reply("M39", {"5"});
    cutter->SetOutputBit(3, true);
    cutter->SetOutputBit(0, false);
    // The scripted reply stays 5 for both calls, so the second write is 5 without bit 0, that is
    // 4, and not 12. Each change starts from a fresh read.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"M39", "M39=13", "M39", "M39=4"}));
}

TEST_F(HelpersTest, AlarmPulsesUseTheFactorysOutputs) {
    // The executor takes its factory in Init (which fails later here: no IO device can
    // work through a controller the factory did not make).
    NoticeRecorder notices;
    EXPECT_EQ(cutter->Init(), 0);
    ASSERT_NE(cutter->Factory(), nullptr);
    // Init sends commands of its own, which must not show up in the comparison below.
    mcc->ClearCommands();
    const uint64_t before = platform::TickMs();
    cutter->PulseAlarm(1, 300, 2);
    // With this factory output 2 is M42 and output 1 is M47. Kind 1 switches both, in that order
    // for on and for off; kind 0 below switches M47 alone.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"M42=1", "M47=1", "M42=0", "M47=0", "M42=1", "M47=1", "M42=0",
                                                "M47=0"}));
    EXPECT_EQ(platform::TickMs() - before, 300u + 500u + 300u) << "500 ms between pulses, none after the last";
    mcc->ClearCommands();
    cutter->PulseAlarm(0, 10, 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"M47=1", "M47=0"}));
}

TEST_F(HelpersTest, UnloadMovesThePlatformAndAsksForTheOutputsReset) {
    auto frame = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow window(MessageWindow::MainFrame, frame);
    NoticeRecorder notices;
    Dev().FetchPosAbsX = 100;
    Dev().FetchPosAbsY = 50;
    store->GlobalPara.Info.SafetyDoorCheck = 1;
    mcc->Reply("M56", {"0"});
    cutter->MoveToUnloadPosition(7);
    // The code given to the call arrives as the message's first value. M56 at 0 means closed here,
    // so the check lets the move pass.
    EXPECT_EQ(frame->Messages(), (std::vector<TWindowMessage>{{WM_RESET_OUTPUTS, 7, 0}}));
    mcc->Reply("M56", {"1"});
    cutter->MoveToUnloadPosition(8);
    // The count stays at the one message from the first call, and the notice is the only trace of
    // the second.
    EXPECT_EQ(frame->Messages().size(), 1u) << "an open door stops the unload before its message";
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_EQ(notices.Notices()[0].text, "安全门打开不能加工！");
    EXPECT_EQ(notices.Notices()[0].caption, "Corvane");
}

TEST_F(HelpersTest, WaitWithMessagesRunsThePumpUntilTheTimeHasPassed) {
    int pumped = 0;
    SetMessagePump([&] { ++pumped; });
    // The loop ends only once the elapsed time exceeds the request, so the result is strictly
    // greater than 20.
    EXPECT_GT(cutter->WaitWithMessages(20), 20u);
    EXPECT_GT(pumped, 0);
    // The pump holds a reference to the local counter, so it has to be removed before the test
    // returns.
    SetMessagePump(nullptr);
}

// An IO board whose read takes a moment, so that an unguarded read-change-write of two
// threads overlaps and one of them writes back a stale word.
class SlowOutputBoard : public XIIO {
public:
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    int SetPara(const TIOPara*) override { return 1; }
    uint32_t ReadInputs() override { return 0; }
    uint32_t ReadOutputs() override {
        // The word is taken before the sleep, so a writer that gets in during the sleep would make
        // it stale.
        const uint32_t word = m_word.load();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return word;
    }
    int WriteOutputs(uint32_t word) override {
        m_word = word;
        // The word is stored even when the board reports failure, so m_accept controls only the
        // return value.
        return m_accept ? 1 : 0;
    }
    std::atomic<uint32_t> m_word{0};
    bool m_accept = true;
};

TEST_F(HelpersTest, TwoWorkersChangingDifferentOutputBitsKeepEachOthersBits) {
    auto owned = std::make_unique<SlowOutputBoard>();
    SlowOutputBoard* board = owned.get();
    // The two workers together cover bits 1 to 30; these two, 0 and 31, complete the full word
    // expected at the end.
    board->m_word = 0x80000001u;  // bits neither worker touches
    cutter->SetIOBoard(std::move(owned));
    // One worker raises the low half bit by bit, the other the high half, and each keeps
    // switching one lamp bit of its own off and on again.
    auto work = [this](int first) {
        // The first worker raises bits 1 to 14 and toggles bit 15, the second raises 16 to 29 and
        // toggles 30. Each round ends with the toggled bit on, so a single lost update can leave a
        // zero in the result.
        for (int bit = first; bit < first + 14; ++bit) {
            EXPECT_TRUE(cutter->ChangeOutputBits(1u << bit, 0));
            cutter->ChangeOutputBits(0, 1u << (first + 14));
            cutter->ChangeOutputBits(1u << (first + 14), 0);
        }
    };
    std::thread low(work, 1);
    std::thread high(work, 16);
    low.join();
    high.join();
    EXPECT_EQ(board->m_word.load(), 0xFFFFFFFFu) << std::hex << board->m_word.load();
}

TEST_F(HelpersTest, ChangeOutputBitsSetsWinsAndReportsAMissingOrFailingBoard) {
    EXPECT_FALSE(cutter->ChangeOutputBits(1, 0)) << "no board";
    auto owned = std::make_unique<SlowOutputBoard>();
    SlowOutputBoard* board = owned.get();
    cutter->SetIOBoard(std::move(owned));
    board->m_word = 0x0F;
    EXPECT_TRUE(cutter->ChangeOutputBits(0x30, 0x03));
    // From 0x0F, clearing 0x03 leaves 0x0C, and setting 0x30 gives 0x3C.
    EXPECT_EQ(board->m_word.load(), 0x3Cu);
    EXPECT_TRUE(cutter->ChangeOutputBits(0x01, 0x01));
    EXPECT_EQ(board->m_word.load(), 0x3Du) << "a bit named in both masks ends set";
    // From here the board refuses writes, and the call has to pass that on as false, just as it
    // does with no board at all.
    board->m_accept = false;
    EXPECT_FALSE(cutter->ChangeOutputBits(0x40, 0));
}

}  // namespace
