/*
 * Drives the simulated ACSC calls on a virtual clock, so an axis moves only as far as the advanced
 * time allows. The simulator and the machine are process-wide state, so the fixture resets both
 * before each test. A 0 or null result marks a refused call.
 */
#include "platform/acsc/acsc.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/machine/machine.h"

namespace {

using platform::machine::Machine;

struct AcscSim : ::testing::Test {
    void SetUp() override {
        platform::acsc::Reset();
        Machine::Instance().Reset();
    }
    void TearDown() override { platform::acsc::Reset(); }
    platform::VirtualClock clock{0};
    // Stays declared after clock: members are destroyed in reverse order, so the previous clock is
    // back before this one goes away.
    platform::ScopedClock installed{clock};
};

TEST_F(AcscSim, CallsWithoutAConnectionFail) {
    double value = 0;
    EXPECT_EQ(acsc_ToPoint(nullptr, 0, 0, 1.0, nullptr), 0);
    platform::acsc::SetReachable(false);
    EXPECT_EQ(acsc_OpenCommEthernetTCP("10.0.0.1", 701), nullptr);
    platform::acsc::SetReachable(true);
    ACSC_HANDLE h = acsc_OpenCommEthernetTCP("10.0.0.1", 701);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(acsc_GetFPosition(h, 8, &value, nullptr), 0) << "no such axis";
    EXPECT_EQ(acsc_ReadReal(h, -1, "FPOS", 0, 1, -1, -1, &value, nullptr), 0) << "unknown variable";
    EXPECT_EQ(acsc_CloseComm(h), 1);
    EXPECT_EQ(acsc_GetFPosition(h, 0, &value, nullptr), 0) << "a closed handle";
}

TEST_F(AcscSim, AxesMoveTheirWiredMotorsInMillimetres) {
    ACSC_HANDLE h = acsc_OpenCommEthernetTCP("10.0.0.1", 701);
    platform::acsc::SetAxisWiring(0, 1);
    ASSERT_EQ(acsc_SetVelocity(h, 0, 10, nullptr), 1);
    ASSERT_EQ(acsc_ToPoint(h, 0, 0, 2.5, nullptr), 1);
    clock.Advance(100);
    double pos = 0;
    acsc_GetFPosition(h, 0, &pos, nullptr);
    EXPECT_NEAR(pos, 1.0, 1e-9) << "10 mm/s for 100 ms";
    // The remaining 1.5 mm need 150 ms at 10 mm/s, so a second is ample.
    clock.Advance(1000);
    double apos[3] = {};
    ASSERT_EQ(acsc_ReadReal(h, -1, "APOS", 0, 2, -1, -1, apos, nullptr), 1);
    EXPECT_NEAR(apos[0], 2.5, 1e-9);
    // Axis 0 is wired to motor 1, where 2.5 mm reads as 2500.
    EXPECT_NEAR(Machine::Instance().Motor(1).position, 2500, 1e-9);
}

}  // namespace
