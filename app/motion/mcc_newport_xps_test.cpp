/*
 * Tests the XPS controller class against a simulated component and machine. The component records
 * its calls as text, which lets the tests compare exact sequences, while a virtual clock lets
 * commanded moves finish without real waiting. Each test fills a parameter record, applies it with
 * SetPara and, apart from the closed-controller test, calls InitAndOpen before using the
 * controller.
 */
#include "app/motion/mcc_newport_xps.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/clock.h"
#include "platform/machine/machine.h"
#include "platform/xps/xps.h"

namespace {

using platform::machine::Machine;

// The component and the machine keep global state, so both are reset before and after each test.
class XpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::xps::Reset();
        Machine::Instance().Reset();
    }
    void TearDown() override {
        platform::xps::Reset();
        Machine::Instance().Reset();
    }
    TTestMccPara Record(int mode) {
        TTestMccPara p;
        p.axisCtrlMode = mode;
        // Scales of 1 make positions and component units equal, which keeps the expected numbers
        // easy to follow.
        for (double& s : p.scales) s = 1;
        p.port = 5001;
        std::strcpy(p.address, "10.0.0.8");
        return p;
    }
    // The clock must be declared before the object that installs it, since members are built in
    // order and destroyed in reverse.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
};

TEST_F(XpsTest, OpenConnectsTwiceReadsInformationAndInitialisesTheGroup) {
    MCC_NEWPORT_XPS xps;
    const TTestMccPara p = Record(8);
    ASSERT_EQ(xps.SetPara(&p), 1);
    ASSERT_EQ(xps.InitAndOpen(), 1);
    EXPECT_EQ(platform::xps::Calls(),
              (std::vector<std::string>{"OpenSession 10.0.0.8,5001,10000", "OpenSession2 10.0.0.8,5001,10000",
                                        "Information", "Information2", "GroupInitialize XY"}));
    EXPECT_STREQ(xps.GetName(), "MCC_NEWPORT_XPS");
}

TEST_F(XpsTest, WithoutTheComponentTheControllerDoesNotOpen) {
    // This must precede the constructor, which is where the component is created.
    platform::xps::SetInstalled(false);
    MCC_NEWPORT_XPS xps;
    const TTestMccPara p = Record(8);
    xps.SetPara(&p);
    EXPECT_FALSE(xps.HasComponent());
    EXPECT_EQ(xps.InitAndOpen(), 0);
    EXPECT_EQ(xps.MoveXY1(1, 1), 0);
}

TEST_F(XpsTest, CommandTextsBecomeComponentCalls) {
    MCC_NEWPORT_XPS xps;
    const TTestMccPara p = Record(8);
    xps.SetPara(&p);
    ASSERT_EQ(xps.InitAndOpen(), 1);
    // Drops the calls made by opening, so the comparison below sees those from the command texts
    // alone.
    platform::xps::ClearCalls();
    EXPECT_EQ(xps.Send("I224=30"), 1);
    EXPECT_TRUE(platform::xps::Calls().empty()) << "a speed is only kept";
    xps.Send("AccelerationX=200");
    xps.Send("AccelerationY=150");
    xps.Send("a");
    xps.Send("Home");
    xps.Send("?home");
    EXPECT_EQ(platform::xps::Calls(),
              (std::vector<std::string>{"SetMotionProfile XY.X,30,200,0.2,0.2", "SetMotionProfile XY.Y,30,150,0.2,0.2",
                                        "GroupAbort XY", "GroupHomeSearch XY"}));
    EXPECT_DOUBLE_EQ(platform::xps::ProfileVelocity("XY.X"), 30);
    EXPECT_DOUBLE_EQ(platform::xps::ProfileAcceleration("XY.Y"), 150);
}

TEST_F(XpsTest, PlatformMovesReachTheMachineAndReadBack) {
    MCC_NEWPORT_XPS xps;
    TTestMccPara p = Record(8);
    // Index 1 is the Y axis; X stays without limits.
    p.limits[1] = {40, -40};
    p.limitEnables[1] = {1, 1};
    xps.SetPara(&p);
    ASSERT_EQ(xps.InitAndOpen(), 1);
    xps.Send("I124=100");
    xps.Send("AccelerationX=1000");
    xps.Send("AccelerationY=1000");
    xps.SetOrigin1(2, 3);
    // X goes to 10 + 2 = 12. Y would go to 50 + 3 = 53 and is cut to 40, so it later reads back as
    // 40 - 3 = 37. The machine shows 1000 times these values.
    ASSERT_EQ(xps.MoveXY1(10, 50), 1);
    clock.Advance(60000);
    EXPECT_NEAR(Machine::Instance().Motor(1).position, 12000, 1e-6);
    EXPECT_NEAR(Machine::Instance().Motor(2).position, 40000, 1e-6) << "Y clamped to its enabled maximum";
    double x = 0, y = 0;
    xps.GetPosition1(&x, &y, nullptr, nullptr);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 37, 1e-9);
    // From 12 the move ends at 8, and taking off the origin of 2 leaves 6.
    xps.MoveAxisRelative(1, -4);
    clock.Advance(60000);
    double single = 0;
    xps.GetAxisPosition(1, &single);
    EXPECT_NEAR(single, 6, 1e-9);
    EXPECT_EQ(xps.MoveXY2(1, 1), 1) << "platform 2 has no positioner here";
}

TEST_F(XpsTest, ClosedControllerAnswersAsClosed) {
    MCC_NEWPORT_XPS xps;
    const TTestMccPara p = Record(8);
    xps.SetPara(&p);
    EXPECT_EQ(xps.Query(nullptr, 0, "home"), 0);
    EXPECT_EQ(xps.QueryVariable('M', 1), -1);
    double x = 0;
    // A closed controller still returns 1 here; the -1 in the output is what marks the position as
    // unread.
    EXPECT_EQ(xps.GetAxisPosition(1, &x), 1);
    EXPECT_EQ(x, -1);
    EXPECT_TRUE(platform::xps::Calls().empty());
}

}  // namespace
