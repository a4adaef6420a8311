// The fly-scan library's controller device against the simulated controller: its
// parameter record, the buffer, clamped and unclamped moves and the platform positions.
#include "app/executor/fly2d_mcc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/motion/varnel_binding.h"
#include "platform/core/clock.h"
#include "platform/machine/machine.h"
#include "platform/qorflyscan2d/qfs2.h"
#include "platform/varnel/sim_controller.h"

namespace {

using NS_QOR_QFS2::CFly2DMcc;
using NS_QOR_QFS2::TMCCPara;
using NS_QOR_QFS2::TTestMccPara;
using platform::varnel::SimController;

// Builds a record that SetPara accepts: kind 2 with a limit inside 1 to 255. The fractional scales
// are deliberate, since whole numbers such as 1000 would not show which way an axis scale is
// rounded.
TTestMccPara Record(int limit = 15) {
    TTestMccPara p;
    p.kind = 2;
    p.unused = 3;
    p.countsPerMm[0] = 1000.7;
    p.countsPerMm[1] = 2000;
    p.countsPerMm[2] = 500.2;
    p.bufferLimit = limit;
    p.spare = 1;
    p.port = 5000;
    // Nine characters are the eight of the text plus its terminating zero, so the field can be
    // read as a C string.
    std::copy_n("10.0.0.7", 9, p.address);
    return p;
}

class Fly2DMcc : public ::testing::Test {
protected:
    // The order matters: the origin variables P110 and P210 must be set before InitAndOpen,
    // because opening reads them as platform origin 1, here 10 and 20.
    void SetUp() override {
        SimController::ResetAll();
        // The library is the primary controller's to load and free: borrow it.
        loadedHere = LoadVarnelDll() == 0;
        ASSERT_TRUE(IsVarnelLoaded());
        ASSERT_EQ(Varnel().mcc_open(1), 0);
        SimController::Get(1).SetVariable('P', 110, 10);
        SimController::Get(1).SetVariable('P', 210, 20);
        const TTestMccPara p = Record();
        ASSERT_EQ(mcc.SetPara(&p), 1);
        ASSERT_EQ(mcc.InitAndOpen(), 1);
        // Drops the commands sent while opening, so a test counts just those it causes itself.
        SimController::Get(1).ClearLog();
    }
    void TearDown() override {
        if (loadedHere) FreeVarnelDll();
        SimController::ResetAll();
    }
    std::vector<std::string> Log() { return SimController::Get(1).Log(); }
    // Compares whole lines, so a command in another number format is not counted.
    int Count(const std::string& line) {
        const auto log = Log();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    // Declared before the guard that refers to it: members are built in this order and destroyed
    // in reverse, so the clock outlives its installation.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    CFly2DMcc mcc;
    bool loadedHere = false;
};

// The limit's range includes both ends: 1 and 255 pass, 0 and 256 do not. Kind 1 fails even with a
// good limit.
TEST_F(Fly2DMcc, RecordOfAnotherKindOrBufferLimitIsRefused) {
    CFly2DMcc fresh;
    struct Case {
        int kind, limit, expected;
    } cases[] = {{2, 15, 1}, {2, 1, 1}, {2, 255, 1}, {2, 0, 0}, {2, 256, 0}, {1, 15, 0}};
    for (const Case& c : cases) {
        TTestMccPara p = Record(c.limit);
        p.kind = c.kind;
        EXPECT_EQ(fresh.SetPara(&p), c.expected) << c.kind << "/" << c.limit;
    }
    TMCCPara plain;
    plain.kind = 2;
    plain.bufferLimit = 15;
    EXPECT_EQ(fresh.SetPara(&plain), 0) << "only the network record carries the address";
    // The record's limit is checked, not taken over; X truncates, Z rounds up.
    EXPECT_EQ(fresh.BufferFullLimit(), 13);
    EXPECT_EQ(fresh.GetAxisScaleX(), 1000);
    EXPECT_EQ(fresh.GetAxisScaleZ(), 501);
    EXPECT_EQ(fresh.Address(), "10.0.0.7");
    EXPECT_EQ(fresh.GetName(), std::string("CFly2DMcc"));
}

TEST_F(Fly2DMcc, OpenReadsThePlatformOriginsAndInitConfiguresTheAddress) {
    double x = 0, y = 0;
    mcc.GetOrigin1(&x, &y);
    EXPECT_DOUBLE_EQ(x, 10);
    EXPECT_DOUBLE_EQ(y, 20);
    EXPECT_EQ(SimController::Get(1).Address(), "10.0.0.7");
    EXPECT_EQ(SimController::Get(1).Port(), 5000);
}

TEST_F(Fly2DMcc, OpenBufferOnAnOpenBufferSendsNothing) {
    // The second call still answers 1: an open buffer counts as success, not as an error.
    EXPECT_EQ(mcc.OpenBuffer(), 1);
    EXPECT_EQ(mcc.OpenBuffer(), 1);
    EXPECT_EQ(Count("open buffer"), 1);
    EXPECT_EQ(mcc.IsBufferOpen(), 1);
    mcc.CloseBuffer();
    mcc.CloseBuffer();
    EXPECT_EQ(Count("close buffer"), 1);
    EXPECT_EQ(mcc.IsBufferOpen(), 0);
}

TEST_F(Fly2DMcc, MovesAreClampedOnlyBetweenANegativeLowerAndAPositiveUpperLimit) {
    SimController& sim = SimController::Get(1);
    sim.SetVariable('I', 113, 0);  // lower limit not set
    sim.SetVariable('I', 114, 5000);
    sim.SetVariable('I', 213, -3000);
    sim.SetVariable('I', 214, 3000);
    sim.ClearLog();
    ASSERT_EQ(mcc.MoveXY1(5, 10), 1);
    // X: (5 + 10) × 1000 beyond 5000 but unclamped; Y: (10 + 20) × 2000 clamped to 3000.
    EXPECT_EQ(Count("#1j=15000.0000"), 1);
    EXPECT_EQ(Count("#2j=3000.0000"), 1);
    // -40 mm at 2000 counts per mm lies far below -3000, with or without the origin of 20, so the
    // lower limit takes effect. MoveAxis writes the clamped count without decimals, unlike
    // MoveXY1.
    EXPECT_EQ(mcc.MoveAxis(2, -40), 1);
    EXPECT_EQ(Count("#2j=-3000"), 1);
}

TEST_F(Fly2DMcc, PlatformTwoPositionsOfModesWithoutItLeaveTheCallersValues) {
    for (int mode : {2, 3}) {
        CFly2DMcc other;
        TTestMccPara p = Record();
        p.axisCtrlMode = mode;
        ASSERT_EQ(other.SetPara(&p), 1);
        ASSERT_EQ(other.InitAndOpen(), 1);
        // 7 and 8 are markers: the call reports success, yet finding them afterwards proves that X
        // and Y were not written.
        double x = 7, y = 8, z = 0, eighth = 0;
        EXPECT_EQ(other.GetPosition2(&x, &y, &z, &eighth), 1);
        EXPECT_EQ(x, 7) << mode;
        EXPECT_EQ(y, 8) << mode;
    }
    CFly2DMcc closed;
    double x = 0, y = 0;
    closed.GetPosition1(&x, &y, nullptr, nullptr);
    EXPECT_EQ(x, -1) << "a device that is not open reads -1";
    EXPECT_EQ(closed.QueryVariable('P', 110), -1);
}

TEST_F(Fly2DMcc, PositionsSubtractThePlatformOrigin) {
    ASSERT_EQ(mcc.MoveXY1(1.5, 2.5), 1);
    // Simulated motion follows the virtual clock, so without this step the stage would still be on
    // its way.
    clock.Advance(100000);
    double x = 0, y = 0, z = 0, fourth = 0;
    ASSERT_EQ(mcc.GetPosition1(&x, &y, &z, &fourth), 1);
    EXPECT_NEAR(x, 1.5, 1e-3);
    EXPECT_NEAR(y, 2.5, 1e-3);
    EXPECT_EQ(mcc.SetOrigin1(0, 0), 1);
    EXPECT_DOUBLE_EQ(SimController::Get(1).Variable('P', 110), 0);
    ASSERT_EQ(mcc.GetAxisPosition(1, &x), 1);
    // With the origin set to zero the same place reads 1.5 + 10 = 11.5.
    EXPECT_NEAR(x, 11.5, 1e-3);
}

// Other threads' timed-out waits move a virtual clock by whole seconds at a time; on a
// loaded machine such a jump can fall between reading the stage and reading the time.
// A stage that arrived meanwhile must count as arrived, not as a move that timed out.
TEST_F(Fly2DMcc, ATimeJumpBetweenPositionAndDeadlineIsNoStageTimeOut) {
    // Moves the clock once, at the first position query of motor 1 after a move command. Waiting
    // for the move keeps earlier position queries from using up the jump.
    struct JumpAfterFirstPoll : NS_QOR_QFS2::IMccObserver {
        platform::VirtualClock* clock = nullptr;
        bool moved = false, jumped = false;
        void OnExchange(const std::string& command, const std::string&) override {
            if (command.find("j=") != std::string::npos) moved = true;
            if (moved && !jumped && command == "#1P") {
                jumped = true;
                clock->Advance(25000);  // past the library's 20 s stage deadline
            }
        }
    } observer;
    observer.clock = &clock;
    TTestMccPara p = Record();
    p.observer = &observer;
    // Handing the record over again attaches the observer to the device that SetUp already opened.
    ASSERT_EQ(mcc.SetPara(&p), 1);

    NS_QOR_QFS2::CQorFlyScan2D scanner;
    NS_QOR_QFS2::TFlyPara para;
    para.flyScan.Init();
    para.flyScan.scannerSizeX = para.flyScan.scannerSizeY = 30;
    para.device = &mcc;
    ASSERT_EQ(scanner.SetInitPara(para), 1);
    auto drill = std::make_shared<NS_QOR_QFS2::CDrill>();
    // The fifth point repeats the first, which closes the 2 mm square around (45, 45).
    for (auto [x, y] : {std::pair{44.0, 44.0}, {46.0, 44.0}, {46.0, 46.0}, {44.0, 46.0}, {44.0, 44.0}})
        drill->vertices.push_back({x, y, {}});
    scanner.AddDrill(drill);
    NS_QOR_QFS2::CErrInfoStack errors;
    ASSERT_EQ(scanner.Prepare(&errors), 1) << errors.GetErrString();
    // The machine is a shared instance that may already hold marks, so the test compares against
    // the count before the flight.
    const size_t before = platform::machine::Machine::Instance().Marked().size();
    EXPECT_EQ(scanner.Fly(&errors), 1) << errors.GetErrString();
    // Without this check the test would also pass if the jump never took place.
    EXPECT_TRUE(observer.jumped);
    EXPECT_GT(platform::machine::Machine::Instance().Marked().size(), before) << "the drill was marked";
}

}  // namespace
