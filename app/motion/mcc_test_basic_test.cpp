/*
 * Checks the motion controller class against a simulated controller, mostly through the command
 * strings the simulator logs and the values the calls return. Opened() hands a test a controller
 * that has taken its parameter record and been initialised and opened, with the set-up commands
 * already cleared from the log. Tests about opening itself, or about a controller that stays
 * closed, build one directly and call SetPara first. Distances go in as mm and reach the simulator
 * as counts, multiplied by the axis scale. Time is virtual, so a simulated move progresses when a
 * test advances the clock.
 */
#include "app/motion/mcc_test_basic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "app/devices/device_notice.h"
#include "app/motion/io_device.h"
#include "app/motion/varnel_binding.h"
#include "app/res/string_table.h"
#include "platform/core/sync.h"
#include "platform/core/clock.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"
#include "platform/varnel/varnel.h"

namespace {

using platform::machine::Machine;
using platform::varnel::SimController;

TTestMccPara MakePara() {
    TTestMccPara p;
    for (int i = 0; i < 8; ++i) p.scales[i] = 1000;
    p.scales[2] = 1599.5;  // Z and W round up to the next whole count
    p.scales[3] = 1600;
    p.port = 5000;
    std::strcpy(p.address, "192.168.0.10");
    return p;
}

class MccTest : public ::testing::Test {
protected:
    // The simulators are reached through static calls and outlive a test, so a variable such as
    // P110 would carry over into the next one without these resets.
    void SetUp() override { SimController::ResetAll(); }
    void TearDown() override { SimController::ResetAll(); }
    // The record is taken by value, so a test can go on changing its own copy. gtest's ASSERT
    // macros need a function returning void; with EXPECT a failed open is reported, but the
    // controller is still returned.
    std::unique_ptr<MCC_TEST_BASIC> Opened(TTestMccPara para = MakePara()) {
        auto mcc = std::make_unique<MCC_TEST_BASIC>();
        EXPECT_EQ(mcc->SetPara(&para), 1);
        EXPECT_EQ(mcc->InitAndOpen(), 1);
        // With the open sequence dropped, an empty log or LastCommand() speaks only of what the
        // test itself sent.
        Sim().ClearLog();
        return mcc;
    }
    SimController& Sim() { return SimController::Get(1); }
    std::string LastCommand() { return Sim().Log().empty() ? "" : Sim().Log().back(); }

    // The clock must stay declared before the ScopedClock that refers to it: members are built in
    // this order and destroyed in reverse.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
};

TEST_F(MccTest, OpenSequenceSendsThePartsCommandsInOrder) {
    Sim().Open();
    // Plants a stored origin as an earlier session would leave it. The P queries that end the open
    // sequence read it back, which is why origin 1 X comes out as 12.5 below.
    Sim().SetVariable('P', 110, 12.5);
    Sim().Close();
    Sim().ClearLog();
    MCC_TEST_BASIC mcc;
    auto para = MakePara();
    ASSERT_EQ(mcc.SetPara(&para), 1);
    ASSERT_EQ(mcc.InitAndOpen(), 1);
    const std::vector<std::string> expected = {
        "close gmbuf", "&1", "I502=1", "I602=1", "#1->1000X", "#2->1000Y", "#3->1600Z", "#4->1600J",
        "#5->1000J", "#6->1000J", "P110", "P210", "P120", "P220"};
    EXPECT_EQ(Sim().Log(), expected);
    EXPECT_EQ(Sim().Port(), 5000);
    EXPECT_EQ(Sim().Address(), "192.168.0.10");
    double x = 0, y = 0;
    mcc.GetOrigin1(&x, &y);
    EXPECT_DOUBLE_EQ(x, 12.5);
    EXPECT_DOUBLE_EQ(y, 0);
    EXPECT_EQ(clock.TickMs(), 1080u);  // 30 ms after open, 50 ms after "close gmbuf"
}

TEST_F(MccTest, MutexNamesCountUpPerController) {
    MCC_TEST_BASIC a, b;
    // The count runs on through the whole process, so the first number depends on which tests ran
    // before; only the step of one between a and b is fixed.
    const int na = std::stoi(a.MutexName().substr(3));
    EXPECT_EQ(a.MutexName().substr(0, 3), "Cmd");
    EXPECT_EQ(b.MutexName(), "Cmd" + std::to_string(na + 1));
}

TEST_F(MccTest, RecordsAreCheckedBeforeTheyAreTaken) {
    MCC_TEST_BASIC mcc;
    auto para = MakePara();
    // Both ends are tried: 0 and 256 are refused, while 15 passes once the type is right as well.
    para.bufferLimit = 0;
    EXPECT_EQ(mcc.SetPara(&para), 0);
    para.bufferLimit = 256;
    EXPECT_EQ(mcc.SetPara(&para), 0);
    para.bufferLimit = 15;
    para.typeId = 3;
    EXPECT_EQ(mcc.SetPara(&para), 0);
    // A refused record leaves nothing behind: the scale still reads 0 although the record carried
    // 1000.
    EXPECT_EQ(mcc.GetAxisScale(1), 0);
    para.typeId = 2;
    EXPECT_EQ(mcc.SetPara(&para), 1);
    EXPECT_EQ(mcc.GetAxisScale(3), 1600);
}

TEST_F(MccTest, MovesClampByEnabledSoftLimits) {
    auto para = MakePara();
    // Limits are in counts, maximum first, and the enables follow the same order, so here only the
    // upper limit of axis 1 is active.
    para.limits[0] = {50000, -50000};
    para.limitEnables[0] = {1, 0};
    auto mcc = Opened(para);
    const struct {
        int axis;
        double mm;
        const char* sent;
    } cases[] = {
        {1, 80, "#1j=50000"},    // above the enabled maximum
        {1, -80, "#1j=-80000"},  // minimum not enabled
        {2, 80, "#2j=80000"},    // Y has no limits
        {1, 12.3456, "#1j=12345"},
    };
    // 80 mm x 1000 is 80000 counts, cut to 50000 on axis 1. 12.3456 mm is 12345.6 counts and is
    // sent as 12345: the fraction is dropped, not rounded.
    for (const auto& c : cases) {
        mcc->MoveAxis(c.axis, c.mm);
        EXPECT_EQ(LastCommand(), c.sent) << c.mm;
    }
    // The pair move sends one command per axis, X before Y, with four decimals, and clamps X by
    // the same limit as a single-axis move.
    mcc->MoveXY1(80, 1.5);
    const auto log = Sim().Log();
    EXPECT_EQ(log[log.size() - 2], "#1j=50000.0000");
    EXPECT_EQ(log.back(), "#2j=1500.0000");
    // A jog towards an enabled limit becomes a move to that limit; towards the side without one it
    // is sent as an open-ended jog.
    mcc->JogAxis(1, 1);
    EXPECT_EQ(LastCommand(), "#1j=50000");
    mcc->JogAxis(1, 0);
    EXPECT_EQ(LastCommand(), "#1j-");
}

TEST_F(MccTest, ModeOneSendsPlatformTwoThroughAxisOne) {
    auto para = MakePara();
    para.axisCtrlMode = 1;
    para.scales[0] = 2000;
    para.limits[0] = {10000, -10000};
    para.limitEnables[0] = {1, 1};
    auto mcc = Opened(para);
    mcc->SetOrigin2(1, 2);
    // (3 + 1) x 2000 = 8000, inside the limit. The next move gives (10 + 1) x 2000 = 22000 and is
    // cut to 10000.
    mcc->MoveAxis(5, 3);  // (3 + origin 1) x axis 1's scale, clamped by axis 1's limit
    EXPECT_EQ(LastCommand(), "#1j=8000");
    mcc->MoveAxis(5, 10);
    EXPECT_EQ(LastCommand(), "#1j=10000");
}

TEST_F(MccTest, ModeThreeMovesNoPlatformTwo) {
    auto para = MakePara();
    para.axisCtrlMode = 3;
    auto mcc = Opened(para);
    // The call reports success although no command goes out, so a caller cannot tell from the
    // result that nothing moved.
    EXPECT_EQ(mcc->MoveXY2(1, 1), 1);
    EXPECT_TRUE(Sim().Log().empty());
}

TEST_F(MccTest, BufferIsFullAtThirteenLines) {
    auto para = MakePara();
    para.bufferLimit = 200;  // the controller keeps its own limit
    auto mcc = Opened(para);
    ASSERT_EQ(mcc->OpenBuffer(), 1);
    // While execution is held the simulator keeps the lines queued, which makes the remaining
    // count exact: 12 lines are below the limit of 13, and the next one reaches it.
    Sim().HoldExecution(true);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(mcc->SendLine("M40=1"), 1);
    EXPECT_EQ(mcc->GetProgramRemaining(), 12);
    EXPECT_EQ(mcc->IsBufferFull(), 0);
    mcc->SendLine("M40=0");
    EXPECT_EQ(mcc->IsBufferFull(), 1);
    EXPECT_EQ(mcc->IsProgramDone(), 0);
    // The queued lines now run in order, so the closing M40=0 decides the output bit, not the
    // twelve M40=1 before it.
    Sim().HoldExecution(false);
    EXPECT_EQ(mcc->IsProgramDone(), 1);
    EXPECT_EQ(Machine::Instance().Outputs(platform::machine::kBankGeneral) & 1u, 0u);
    mcc->CloseBuffer();
    EXPECT_EQ(mcc->IsBufferOpen(), 0);
}

TEST_F(MccTest, MoveIntoALimitSwitchIsAFailure) {
    auto mcc = Opened();
    // The travel ends at 100000 counts, or 100 mm at this scale. A target of 50 mm is accepted;
    // 150 mm lies beyond the end and the move answers 0.
    Machine::Instance().SetMechanics(1, {-100000, 100000, 0});
    Machine::Instance().SetSpeed(1, 100);
    EXPECT_EQ(mcc->MoveAxis(1, 50), 1);
    EXPECT_EQ(mcc->MoveAxis(1, 150), 0);
    // Even the refused move drives the axis: after this wait it stands at the end of travel with
    // the limit bit set.
    clock.Advance(5000);
    double x = 0;
    EXPECT_EQ(mcc->GetAxisPosition(1, &x), 1);
    EXPECT_DOUBLE_EQ(x, 100);
    char reply[50];
    ASSERT_EQ(mcc->Query(reply, sizeof reply, "#1MS"), 1);
    EXPECT_NE(std::atoi(reply) & 1, 0);  // positive limit bit
}

TEST_F(MccTest, MovesTakeTimeOnTheVirtualClock) {
    auto mcc = Opened();
    mcc->Send("I124=10");  // 10 mm/s
    mcc->MoveXY1(10, 0);
    double x = -1, y = -1;
    // Half a second at 10 mm/s gives 5 mm. The further 600 ms pass the one second the move needs,
    // so X rests at 10.
    clock.Advance(500);
    mcc->GetPosition1(&x, &y, nullptr, nullptr);
    EXPECT_NEAR(x, 5, 1e-3);
    clock.Advance(600);
    mcc->GetPosition1(&x, &y, nullptr, nullptr);
    EXPECT_NEAR(x, 10, 1e-3);
    mcc->SetOrigin1Here(&x, &y);
    EXPECT_NEAR(x, 10, 1e-3);
    // The new origin is also written to the controller, in the variable the open sequence reads
    // back. Positions then count from it, so the same spot reads 0.
    EXPECT_NEAR(Sim().Variable('P', 110), 10, 1e-3);
    mcc->GetAxisPosition(1, &x);
    EXPECT_NEAR(x, 0, 1e-3);
}

TEST_F(MccTest, ClosedControllerAnswersWithoutTouchingTheLibrary) {
    MCC_TEST_BASIC mcc;
    auto para = MakePara();
    mcc.SetPara(&para);
    char reply[8] = "keep";
    EXPECT_EQ(mcc.Query(reply, sizeof reply, "PR"), 0);
    EXPECT_STREQ(reply, "keep");
    double x = 0;
    // The result is 1 even when closed; the value -1 is the only sign that no position was read.
    EXPECT_EQ(mcc.GetAxisPosition(1, &x), 1);
    EXPECT_DOUBLE_EQ(x, -1);
    EXPECT_EQ(mcc.QueryVariable('M', 40), -1);
    // A closed controller counts as done, so a loop waiting for the programme to end would not
    // hang on it.
    EXPECT_EQ(mcc.IsProgramDone(), 1);
    EXPECT_EQ(mcc.MoveAxis(1, 1), 0);
    // Null outputs are accepted, and the origin stays 0 because there was no position to take.
    mcc.SetOrigin1Here(nullptr, nullptr);
    double ox = 5, oy = 5;
    mcc.GetOrigin1(&ox, &oy);
    EXPECT_DOUBLE_EQ(ox, 0);
    int word = 7;
    EXPECT_EQ(mcc.ReadExIn(&word, 1), 0);
    EXPECT_EQ(word, 7);
    EXPECT_TRUE(Sim().Log().empty());
}

TEST_F(MccTest, MissingLibraryFailsInitWithItsMessage) {
    std::string shown, caption;
    EDeviceNoticeIcon icon = EDeviceNoticeIcon::Information;
    SetDeviceNoticeIconHandler([&](const std::string& t, const std::string& c, int, EDeviceNoticeIcon i) {
        shown = t;
        caption = c;
        icon = i;
    });
    // The English interface reads the texts as the maker's tools write them.
    const int language = res::InterfaceLanguage();
    // The interface language is shared by the process, so it is saved before and put back after
    // the failing open.
    res::SetInterfaceLanguage(0);
    platform::varnel::SimulateMissingLibrary(true);
    {
        MCC_TEST_BASIC mcc;
        auto para = MakePara();
        mcc.SetPara(&para);
        EXPECT_EQ(mcc.InitAndOpen(), 0);
    }
    platform::varnel::SimulateMissingLibrary(false);
    SetDeviceNoticeHandler(nullptr);
    res::SetInterfaceLanguage(language);
    // rfind with position 0 tests for a prefix; the text after the bracket is the error code,
    // which is left unchecked.
    EXPECT_EQ(shown.rfind("Load Varnel.dll failed:ErrCode=[", 0), 0u) << shown;
    EXPECT_EQ(caption, "LOAD DLL ERROR");
    EXPECT_EQ(icon, EDeviceNoticeIcon::Warning);

    // Here the library itself is found but one function is absent, and that alone must fail the
    // open.
    platform::varnel::HideEntryPoint("mcc_do_cpwm");
    {
        MCC_TEST_BASIC mcc;
        auto para = MakePara();
        mcc.SetPara(&para);
        EXPECT_EQ(mcc.InitAndOpen(), 0);
    }
    platform::varnel::HideEntryPoint(nullptr);
    // The half-loaded library went with its controller: a retry opens normally.
    const auto retry = Opened();
    EXPECT_TRUE(retry->IsOpened());
}

TEST_F(MccTest, RelativeMovesRespectEnabledLimits) {
    auto para = MakePara();
    para.limits[1] = {20000, -20000};
    para.limitEnables[1] = {1, 1};
    auto mcc = Opened(para);
    Machine::Instance().SetPosition(2, 15000);
    const struct {
        int axis;
        double mm;
        const char* sent;
    } cases[] = {
        {2, 10, "#2j=20000.0000"},   // 15000 + 10000 lowered to the maximum
        {2, -2, "#2j=13000.0000"},   // inside the limits: absolute target
        {1, 2.5, "#1j:2500.0000"},   // no limit enabled: a relative move
    };
    // The clock stands still between the cases, so axis 2 is still at 15000 for the second one:
    // 15000 - 2000 = 13000. An axis with limits gets an absolute target (j=), one without gets the
    // distance itself (j:).
    for (const auto& c : cases) {
        mcc->MoveAxisRelative(c.axis, c.mm);
        EXPECT_EQ(LastCommand(), c.sent) << c.axis << " " << c.mm;
    }
}

TEST_F(MccTest, ConfigureSendsDefinitionsAndSaves) {
    auto para = MakePara();
    para.axisCtrlMode = 2;
    auto mcc = Opened(para);
    para.scales[0] = 2000;
    EXPECT_EQ(mcc->ConfigureAxes(para), 1);
    const std::vector<std::string> expected = {"&1", "#5->1000", "#6->1000", "I502=1", "I602=1", "#1->2000X",
                                               "#2->1000Y", "#3->1600Z", "#4->1600J", "#5->1000J", "#6->1000J",
                                               "Save"};
    // Save comes last, after the definitions it is to store.
    EXPECT_EQ(Sim().Log(), expected);
    EXPECT_EQ(mcc->GetAxisScale(1), 2000);
}

TEST_F(MccTest, PlatformTwoReadsFollowTheAxisControlMode) {
    const struct {
        int mode;
        double x, y;  // motor m stands at 1000 m counts; axes 3 and 4 have 1600 counts per mm
    } cases[] = {{0, 5, 6}, {1, 1, 2.5}, {2, 2.5, 2}};
    // Mode 0 reads motors 5 and 6. Mode 1 reads motors 1 and 4, giving 1000 / 1000 = 1 and 4000 /
    // 1600 = 2.5. Mode 2 reads motors 4 and 2.
    for (const auto& c : cases) {
        SimController::ResetAll();
        auto para = MakePara();
        para.axisCtrlMode = c.mode;
        auto mcc = Opened(para);
        for (int m = 1; m <= 8; ++m) Machine::Instance().SetPosition(m, 1000.0 * m);
        double x = 0, y = 0, z = 0, a8 = 0;
        mcc->GetPosition2(&x, &y, &z, &a8);
        EXPECT_DOUBLE_EQ(x, c.x) << c.mode;
        EXPECT_DOUBLE_EQ(y, c.y) << c.mode;
        EXPECT_NEAR(z, 3000.0 / 1600, 1e-12) << c.mode;
        EXPECT_DOUBLE_EQ(a8, 8) << c.mode;
    }
}

// Every exchange holds the controller's named mutex: another thread cannot take it.
TEST_F(MccTest, QueriesHoldTheCommandMutex) {
    struct Probe : IMccObserver {
        std::string name;
        int heldElsewhere = 0;
        int calls = 0;
        void OnExchange(const std::string&, const std::string&) override {
            ++calls;
            // The mutex is recursive, so a try from the calling thread would succeed even while it
            // is held; only another thread can show that it is taken. The join keeps the try
            // inside the exchange.
            std::thread other([this] {
                auto& m = platform::NamedMutex(name);
                if (m.try_lock()) {
                    m.unlock();
                } else {
                    ++heldElsewhere;
                }
            });
            other.join();
        }
    } probe;
    auto para = MakePara();
    para.observer = &probe;
    auto mcc = Opened(para);
    // The name can be filled in after opening because the set-up exchanges do not reach the
    // observer; the count of exactly 3 confirms it.
    probe.name = mcc->MutexName();
    mcc->GetProgramRemaining();
    mcc->QueryVariable('M', 40);
    double x;
    mcc->GetAxisPosition(1, &x);
    EXPECT_EQ(probe.calls, 3);
    EXPECT_EQ(probe.heldElsewhere, 3);
}

TEST_F(MccTest, OnlyTheControllerThatLoadedTheLibraryFreesIt) {
    auto primary = Opened();
    {
        // The block ends the second controller's life while the first is still open, so its
        // destructor runs before the checks below.
        MCC_TEST_BASIC second;
        auto para = MakePara();
        para.controllerNumber = 2;
        ASSERT_EQ(second.SetPara(&para), 1);
        EXPECT_EQ(second.InitAndOpen(), 1);  // uses the library the primary loaded
    }
    EXPECT_TRUE(IsVarnelLoaded());
    EXPECT_EQ(primary->Send("VER"), 1);
}

TEST_F(MccTest, IoDeviceWorksThroughTheMakersControllerOnly) {
    auto mcc = Opened();
    IO_QOR_MCC io;
    TQorMccIOPara para;
    para.controller = mcc.get();
    ASSERT_EQ(io.SetPara(&para), 1);
    Machine::Instance().SetInputs(platform::machine::kBankEx, 0x81, 1);
    EXPECT_EQ(io.ReadInputs(), 0x81u);
    EXPECT_EQ(io.WriteOutputs(0x5A5A), 1);
    EXPECT_EQ(Machine::Instance().Outputs(platform::machine::kBankEx, 1), 0x5A5Au);
    EXPECT_EQ(io.ReadOutputs(), 0x5A5Au);
    // The device keeps a pointer to the controller, so closing that controller shows at once:
    // reads give 0 and writes fail.
    mcc->Close();
    EXPECT_EQ(io.ReadInputs(), 0u);
    EXPECT_EQ(io.WriteOutputs(1), 0);

    // Nothing but the reported name is overridden, and SetPara turns this controller down.
    class OtherMcc : public MCC_TEST_BASIC {
        const char* GetName() override { return "MCC_ACS_SPIIPLUS"; }
    } acs;
    para.controller = &acs;
    IO_QOR_MCC refused;
    EXPECT_EQ(refused.SetPara(&para), 0);
}

}  // namespace
