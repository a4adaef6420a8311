/*
 * Runs the ACS controller class against a simulated ACS library and a simulated machine, and
 * checks the recorded library calls, port words and motor positions. Both simulations are global,
 * so the fixture resets them around each test. Most tests build a record, open through Start, send
 * a command or move, and compare what arrived; where motion matters they advance a virtual clock
 * instead of waiting.
 */
#include "app/motion/mcc_acs_spiiplus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/acsc/acsc.h"
#include "platform/core/clock.h"
#include "platform/machine/machine.h"

namespace {

using platform::machine::Machine;

class AcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::acsc::Reset();
        Machine::Instance().Reset();
    }
    void TearDown() override {
        platform::acsc::Reset();
        Machine::Instance().Reset();
    }
    // A record as the factories fill it: scales of +1 or -1, the address and port.
    TTestMccPara Record(int mode, double scale = 1.0) {
        TTestMccPara p;
        p.axisCtrlMode = mode;
        for (double& s : p.scales) s = scale;
        p.port = 701;
        std::strcpy(p.address, "10.0.0.7");
        return p;
    }
    // Clears the record of calls after opening, so the velocities set by Open do not show up in a
    // test's expected list. A failed ASSERT here leaves only this helper; the test itself goes on.
    void Start(MCC_ACS_SPIIPLUS& acs, const TTestMccPara& p) {
        ASSERT_EQ(acs.SetPara(&p), 1);
        ASSERT_EQ(acs.InitAndOpen(), 1);
        platform::acsc::ClearCalls();
    }
    std::string Ask(MCC_ACS_SPIIPLUS& acs, const char* command) {
        char reply[64];
        // The filler makes a reply without a terminator visible, as stray x characters would
        // follow the text.
        std::memset(reply, 'x', sizeof reply);
        EXPECT_EQ(acs.Query(reply, sizeof reply, command), 1) << command;
        return reply;
    }
    // Order matters: members are destroyed in reverse, so the installed guard goes before the
    // clock it refers to.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
};

TEST_F(AcsTest, OpenConnectsAndSetsTheStartingVelocities) {
    MCC_ACS_SPIIPLUS acs;
    // The negative scale shows that the sign does not reach the velocities, which stay 50, 50 and
    // 20.
    const TTestMccPara p = Record(0, -1.0);
    ASSERT_EQ(acs.SetPara(&p), 1);
    ASSERT_EQ(acs.InitAndOpen(), 1);
    EXPECT_EQ(platform::acsc::ConnectedAddress(), "10.0.0.7");
    EXPECT_EQ(platform::acsc::ConnectedPort(), 701);
    EXPECT_DOUBLE_EQ(platform::acsc::Velocity(acs.AcsAxis(1)), 50);
    EXPECT_DOUBLE_EQ(platform::acsc::Velocity(acs.AcsAxis(2)), 50);
    EXPECT_DOUBLE_EQ(platform::acsc::Velocity(acs.AcsAxis(3)), 20);
    EXPECT_STREQ(acs.GetName(), "MCC_ACS_SPIIPLUS");
}

// Neither controller is opened: SetPara alone builds the table. Only the first three entries
// differ between the modes.
TEST_F(AcsTest, AxisTableFollowsTheAxisControlMode) {
    MCC_ACS_SPIIPLUS normal, nine;
    TTestMccPara p0 = Record(0), p9 = Record(9);
    normal.SetPara(&p0);
    nine.SetPara(&p9);
    const int expectedNormal[8] = {0, 2, 4, 3, 4, 5, 6, 7};
    const int expectedNine[8] = {2, 1, 0, 3, 4, 5, 6, 7};
    for (int axis = 1; axis <= 8; ++axis) {
        EXPECT_EQ(normal.AcsAxis(axis), expectedNormal[axis - 1]) << axis;
        EXPECT_EQ(nine.AcsAxis(axis), expectedNine[axis - 1]) << axis;
    }
}

TEST_F(AcsTest, IoVariablesTranslateToThePorts) {
    MCC_ACS_SPIIPLUS acs;
    Start(acs, Record(0));
    Machine& m = Machine::Instance();
    // 0x0A05 has bits 0, 2, 9 and 11 set, so M50 and M52 read 1, M51 reads 0 and M61, which is bit
    // 9, reads 1. M59 and M70 name no variable and give an empty reply.
    m.SetInputs(platform::machine::kBankGeneral, 0x0A05);
    const struct {
        const char* command;
        const char* reply;
    } reads[] = {{"M50", "1"}, {"M51", "0"}, {"M52", "1"}, {"M61", "1"}, {"M69", "2565"},
                 {"M58", "5"}, {"M68", "5"}, {"M59", ""},  {"M70", ""}};
    for (const auto& c : reads) EXPECT_EQ(Ask(acs, c.command), c.reply) << c.command;

    // M41 sets bit 1 and M31 sets bit 9, giving 0x0002 + 0x0200 = 0x0202, which M39 reads as 514.
    // The second write must keep the first bit.
    Ask(acs, "M41=1");
    Ask(acs, "M31=1");
    EXPECT_EQ(m.Outputs(platform::machine::kBankGeneral), 0x0202u);
    EXPECT_EQ(Ask(acs, "M41"), "1");
    EXPECT_EQ(Ask(acs, "M31"), "1");
    EXPECT_EQ(Ask(acs, "M39"), "514");
    Ask(acs, "M38=3");
    EXPECT_EQ(m.Outputs(platform::machine::kBankGeneral), 768u) << "M38 replaces the whole port";
    // 511 is cut to its low eight bits, 255.
    Ask(acs, "M48=511");
    EXPECT_EQ(m.Outputs(platform::machine::kBankGeneral), 255u);
    EXPECT_EQ(Ask(acs, "M48"), "255");
    // 4660 is 0x1234, whose high byte 0x12 is 18.
    Ask(acs, "M39=4660");
    EXPECT_EQ(Ask(acs, "M38"), "18");
}

TEST_F(AcsTest, SpeedsAccelerationsAndUnknownTexts) {
    MCC_ACS_SPIIPLUS acs;
    // A scale of 1000 tells scaled values from unscaled ones: speed 20 arrives as 20000, while
    // acceleration 300 stays 300.
    Start(acs, Record(0, 1000.0));
    Ask(acs, "I124=20");
    EXPECT_DOUBLE_EQ(platform::acsc::Velocity(acs.AcsAxis(1)), 20000);
    EXPECT_DOUBLE_EQ(acs.LastSpeed(1), 20);
    Ask(acs, "I324=5");
    EXPECT_DOUBLE_EQ(platform::acsc::Velocity(acs.AcsAxis(3)), 5000);
    Ask(acs, "AccelerationY=300");
    EXPECT_DOUBLE_EQ(platform::acsc::Acceleration(acs.AcsAxis(2)), 300) << "passed unscaled";
    platform::acsc::ClearCalls();
    // Axis digit 5 is outside 1 to 3, so the text is taken without a library call.
    EXPECT_EQ(Ask(acs, "I524=9"), "");
    EXPECT_EQ(Ask(acs, "#1j+"), "");
    EXPECT_TRUE(platform::acsc::Calls().empty()) << "other texts are accepted and do nothing";
    char reply[8];
    EXPECT_EQ(acs.Query(reply, sizeof reply, ""), 0);
}

TEST_F(AcsTest, HomingRunsTheControllersBuffersByMode) {
    const struct {
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {9, {"acsc_RunBuffer 7"}},
        {0, {"acsc_RunBuffer 0", "acsc_RunBuffer 1", "acsc_RunBuffer 2"}},
    };
    for (const auto& c : cases) {
        platform::acsc::Reset();
        MCC_ACS_SPIIPLUS acs;
        Start(acs, Record(c.mode));
        // Capitals show that the homing text is matched without regard to case.
        Ask(acs, "HOME");
        EXPECT_EQ(platform::acsc::Calls(), c.calls) << "mode " << c.mode;
    }
}

TEST_F(AcsTest, HomeQueryRepliesOneOnlyWhenAllThreeFlagsAreSet) {
    MCC_ACS_SPIIPLUS acs;
    // Mode 6 stands for the modes other than 9, which run buffers 0 to 2.
    Start(acs, Record(6));
    EXPECT_EQ(Ask(acs, "?home"), "0");
    Ask(acs, "home");
    clock.Advance(10);  // the machine's home switches sit where the motors stand
    EXPECT_EQ(Ask(acs, "?HOME"), "1");
    platform::acsc::ClearCalls();
    Ask(acs, "51");
    EXPECT_EQ(platform::acsc::Calls(), (std::vector<std::string>{"acsc_RunBuffer 5", "acsc_RunBuffer 6"}));
}

// ACS axes 0, 2 and 4 are X, Y and Z in the normal layout; the list also fixes the order, enable
// before halt on each axis.
TEST_F(AcsTest, AbortEnablesAndHaltsXYZ) {
    MCC_ACS_SPIIPLUS acs;
    Start(acs, Record(0));
    Ask(acs, "a");
    EXPECT_EQ(platform::acsc::Calls(),
              (std::vector<std::string>{"acsc_Enable 0", "acsc_Halt 0", "acsc_Enable 2", "acsc_Halt 2", "acsc_Enable 4",
                                        "acsc_Halt 4"}));
}

TEST_F(AcsTest, JogTowardsAnEnabledLimitMovesToTheLimit) {
    MCC_ACS_SPIIPLUS acs;
    TTestMccPara p = Record(0);
    // The maximum comes first in both pairs. Only the maximum is enabled, so the positive jog
    // becomes a move to 120 and the negative one stays a free jog despite the -30.
    p.limits[0] = {120, -30};
    p.limitEnables[0] = {1, 0};
    Start(acs, p);
    acs.JogAxis(1, 1);
    acs.JogAxis(1, 0);
    EXPECT_EQ(platform::acsc::Calls(), (std::vector<std::string>{"acsc_ToPoint 0,0,120.0000", "acsc_Jog 0,0,-1"}));
}

TEST_F(AcsTest, PlatformMovesAndReadingsReachTheMachineInModeNine) {
    MCC_ACS_SPIIPLUS acs;
    Start(acs, Record(9));
    // With these origins the targets are 5 + 10 = 15 and 7 + 20 = 27, while the readings below
    // must give 5 and 7 again.
    acs.SetOrigin1(10, 20);
    ASSERT_EQ(acs.MoveXY1(5, 7), 1);
    clock.Advance(60000);
    // Default wiring: ACS axis 2 is machine motor 1 (X), axis 1 motor 2 (Y), 1000 counts/mm.
    EXPECT_NEAR(Machine::Instance().Motor(1).position, 15000, 1e-6);
    EXPECT_NEAR(Machine::Instance().Motor(2).position, 27000, 1e-6);
    double x = 0, y = 0;
    acs.GetPosition1(&x, &y, nullptr, nullptr);
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 7, 1e-9);
    double single = 0;
    acs.GetAxisPosition(1, &single);
    EXPECT_NEAR(single, 5, 1e-9) << "a single reading takes X's element in mode 9 too";
    // Y goes from 27 to 30 in controller units, which reads as 10 after its origin of 20 is taken
    // off.
    acs.MoveAxisRelative(2, 3);
    clock.Advance(60000);
    acs.GetAxisPosition(2, &single);
    EXPECT_NEAR(single, 10, 1e-9);
}

TEST_F(AcsTest, ClosedControllerRefusesAndReadsMinusOne) {
    MCC_ACS_SPIIPLUS acs;
    TTestMccPara p = Record(0);
    acs.SetPara(&p);
    // The text must survive, because Query refuses a closed controller before it clears the
    // buffer.
    char reply[8] = "keep";
    EXPECT_EQ(acs.Query(reply, sizeof reply, "M69"), 0);
    EXPECT_STREQ(reply, "keep");
    EXPECT_EQ(acs.MoveXY1(1, 1), 0);
    EXPECT_EQ(acs.QueryVariable('M', 69), -1);
    double x = 0, y = 0, z = 0, w = 0;
    // The return is 1 even when closed, so only the -1 values show that nothing was read.
    EXPECT_EQ(acs.GetPosition1(&x, &y, &z, &w), 1);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(acs.ReadExIn(nullptr, 1), 0);
}

TEST_F(AcsTest, RecordsOfAnotherTypeOrBufferLimitAreRefused) {
    MCC_ACS_SPIIPLUS acs;
    // Mode 9 would give X the ACS axis 2, so the 0 at the end proves that neither refused record
    // was stored.
    TTestMccPara p = Record(9);
    p.typeId = 3;
    EXPECT_EQ(acs.SetPara(&p), 0);
    p.typeId = 2;
    // 256 is the first value above the accepted range of 1 to 255.
    p.bufferLimit = 256;
    EXPECT_EQ(acs.SetPara(&p), 0);
    EXPECT_EQ(acs.AcsAxis(1), 0) << "a refused record changes nothing";
}

}  // namespace
