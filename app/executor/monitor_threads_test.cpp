// The button and temperature threads on the simulated controller's inputs.
#include "app/executor/monitor_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/motion/mcc_test_basic.h"
#include "app/motion/vision_device.h"
#include "app/shell/core/message_ids.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using executor_test::RecordingHost;
using executor_test::StoreFixture;
using platform::machine::Machine;
using platform::varnel::SimController;

class ButtonThreadTest : public ::testing::Test, public StoreFixture {
protected:
    // The simulator is global state shared by the tests in this process, so it is reset before the
    // controller opens. The host and controller are in place before a test starts a thread.
    void SetUp() override {
        SimController::ResetAll();
        cutter = std::make_unique<DVCutter>(*store);
        cutter->SetHost(&host);
        auto mcc = std::make_unique<MCC_TEST_BASIC>();
        TTestMccPara p;
        // With a scale of 1000 on each axis, a click offset of 2 becomes 2000 in the jog command,
        // which is the number the click test looks for.
        for (double& s : p.scales) s = 1000;
        mcc->SetPara(&p);
        ASSERT_EQ(mcc->InitAndOpen(), 1);
        cutter->SetMotionController(std::move(mcc));
    }
    void TearDown() override {
        // The cutter goes first because it owns the controller and the thread runners, which use
        // the simulator that is reset next.
        cutter.reset();
        SimController::ResetAll();
    }
    // Starts the thread and waits until it has read the 16 starting states (8 reads
    // each) and made its first poll.
    void Start() {
        ASSERT_EQ(cutter->ButtonRunner().Start(), 1);
        // The target is 16 * 8 + 8 = 136 reads. Inputs changed before then could be taken as
        // starting states and make no edge. Running out of tries does not fail here; it shows up
        // in the later expectations.
        for (int i = 0; i < 10000 && Reads() < 16 * 8 + 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static int Reads() {
        int n = 0;
        for (const auto& c : SimController::Get(1).Log()) n += c == "M69";
        return n;
    }
    void Input(int bit, bool on) { Machine::Instance().SetInputBit(platform::machine::kBankGeneral, bit, on); }
    // Waits until the thread has made at least this many more full polls.
    void WaitPolls(int polls) {
        // The extra poll covers one already under way. With 137 reads and polls = 1 the target is
        // 153: the current poll ends at 144, the next full one at 152, and read 153 shows that its
        // results have been handled.
        const int target = Reads() + 8 * (polls + 1);
        for (int i = 0; i < 10000 && Reads() < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Changes an input and waits for the message it makes.
    void Edge(int bit, bool on, uint32_t id, int count) {
        // Waiting for each message before the next change fixes the order of the posts, so a test
        // can compare the whole list. The count is the running total for that message id, not the
        // number since the last call.
        Input(bit, on);
        ASSERT_TRUE(frame->WaitFor(id, count, 10000)) << "bit " << bit << " -> message " << id;
    }

    // Members are destroyed in reverse order, so the clock outlives its installation and the host
    // outlives the cutter that points to it.
    platform::serial::PacedVirtualClock clock{1};
    platform::ScopedClock installed{clock};
    std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
    RecordingHost host;
    std::unique_ptr<DVCutter> cutter;
};

TEST_F(ButtonThreadTest, EdgesOfTheInputsBecomeTheMainFramesMessages) {
    store->GlobalPara.Info.HaveEmergencyStop = 1;  // EmergencyStopReverse 1: pressing drops the input
    store->GlobalPara.Info.SafetyDoorCheck = 1;
    // Raised before the thread starts, so the released stop button is a starting state and posts
    // nothing.
    Input(7, true);
    Start();
    WaitPolls(1);
    Edge(1, true, WM_PLAT1_LOADED, 1);
    Edge(0, true, WM_HW_CLAMP_TOGGLE, 1);
    // This input reports both edges, so its release brings the total to 2, with a last value of 0.
    Edge(0, false, WM_HW_CLAMP_TOGGLE, 2);
    Edge(7, false, WM_HW_ESTOP, 1);
    Edge(7, true, WM_HW_ESTOP, 2);
    Edge(5, true, WM_HW_CONTINUE, 1);
    Edge(10, true, WM_HW_OUTPUT10, 1);
    Edge(6, true, WM_DOOR_OPEN_PAUSE, 1);
    Edge(12, true, WM_LASER_ALARM, 1);
    // Bit 15 posts the same message as bit 0, hence the total of 3.
    Edge(15, true, WM_HW_CLAMP_TOGGLE, 3);
    // Held buttons and releases of one-shot buttons post nothing more.
    Input(1, false);
    Input(5, false);
    Input(12, false);
    WaitPolls(3);
    const std::vector<TWindowMessage> expected = {
        {WM_PLAT1_LOADED, 0, 0}, {WM_HW_CLAMP_TOGGLE, 0, 1}, {WM_HW_CLAMP_TOGGLE, 0, 0}, {WM_HW_ESTOP, 0, 1},
        {WM_HW_ESTOP, 0, 0},     {WM_HW_CONTINUE, 0, 1},     {WM_HW_OUTPUT10, 0, 1},     {WM_DOOR_OPEN_PAUSE, 0, 1},
        {WM_LASER_ALARM, 0, 1},  {WM_HW_CLAMP_TOGGLE, 0, 1},
    };
    EXPECT_EQ(frame->Posted(), expected);
    EXPECT_TRUE(frame->Sent().empty()) << "the thread only posts";
}

TEST_F(ButtonThreadTest, TwoPlatformMachineWatchesItsOwnBits) {
    // The mode and the arm setting are in place before the thread makes its first poll.
    Dev().AxisCtrlMode = 1;
    store->DpaPara.Info.UseMachanicalAram = 1;
    Start();
    WaitPolls(1);
    Input(1, true);  // a robot arm loads: the loaded buttons are ignored
    Input(3, true);
    Input(2, true);  // no hardware stop on mode 1
    Edge(4, true, WM_HW_START, 1);
    Edge(13, true, WM_HW_CLAMP_TOGGLE, 1);
    WaitPolls(2);
    // Comparing the whole list also proves that bits 1, 2 and 3 stayed silent, since they were
    // raised before the two awaited edges.
    EXPECT_EQ(frame->Posted(), (std::vector<TWindowMessage>{{WM_HW_START, 0, 1}, {WM_HW_CLAMP_TOGGLE, 1, 1}}));
}

TEST_F(ButtonThreadTest, LightCurtainWaitsForAMovingPlatform) {
    store->GlobalPara.Info.OpticalGrating = 1;
    Start();
    WaitPolls(1);
    Input(3, true);
    WaitPolls(3);
    EXPECT_EQ(frame->Count(WM_PLAT1_CURTAIN), 0) << "interrupted while both motors stand: nothing";
    // The input has not changed since it was raised, so the message must come from the thread
    // checking the held state again once an axis moves.
    cutter->Mcc()->MoveAxis(1, 500);  // 50 mm/s by default: ten seconds of motion
    ASSERT_TRUE(frame->WaitFor(WM_PLAT1_CURTAIN, 1, 10000));
    EXPECT_EQ(frame->Posted().back(), (TWindowMessage{WM_PLAT1_CURTAIN, 0, 1}));
    // Clear again: the edge only clears the latch; the next poll with a motor in
    // position reports the curtain clear.
    Input(3, false);
    ASSERT_TRUE(frame->WaitFor(WM_PLAT1_CURTAIN, 2, 10000));
    EXPECT_EQ(frame->Posted().back(), (TWindowMessage{WM_PLAT1_CURTAIN, 0, 0}));
    WaitPolls(3);
    // Three further polls add nothing: one interruption gives one message with 1 and one with 0.
    EXPECT_EQ(frame->Count(WM_PLAT1_CURTAIN), 2);
}

TEST_F(ButtonThreadTest, ClickInTheCameraWindowMovesTheStage) {
    auto vision = std::make_unique<IR_LMI_HEXSIGHT>();
    ASSERT_EQ(vision->InitAndOpen(), 1);
    // The pointer is taken before ownership moves to the cutter, which keeps the device alive for
    // the rest of the test.
    vistrel::CIRDialog* window = vision->Window();
    cutter->SetVision(std::move(vision));
    Start();
    WaitPolls(1);
    window->ClickToCentre(2, -1);
    // The second poll gives a click that was not consumed the chance to move the stage again,
    // which the count below would catch.
    WaitPolls(2);
    const auto log = SimController::Get(1).Log();
    EXPECT_TRUE(executor_test::InOrder(log, {"#1j:2000.0000", "#2j:-1000.0000"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "#1j:2000.0000"), 1) << "one move per click";
}

// Shares the set-up under its own test name; the button thread stays idle because Start is not
// called.
class TemperatureTest : public ButtonThreadTest {};

// A laser whose temperature the test sets.
class WarmLaser : public XILaserUV {
public:
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    void Attach(const TRS232Para&) override {}
    XIRS232* GetLink() override { return nullptr; }
    double GetTemperature() override { return temperature; }
    // Atomic because the test changes it while the temperature thread reads it.
    std::atomic<double> temperature{31.5};
};

TEST_F(TemperatureTest, EveryFifteenSecondsTheLaserTemperatureIsShown) {
    Dev().LDTemperature = 30;
    auto owned = std::make_unique<WarmLaser>();
    WarmLaser* laser = owned.get();
    cutter->SetLaser(std::move(owned));
    // A set event ends the thread, so it is cleared before the start.
    cutter->TemperatureEvent().Reset();
    ASSERT_EQ(cutter->TempRunner().Start(), 1);
    // Returns a copy made under the host's lock, because the temperature thread adds readings
    // while the test looks at them.
    const auto readings = [&] {
        std::lock_guard<std::mutex> lock(host.mutex);
        return host.temperatures;
    };
    for (int i = 0; i < 10000 && readings().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(readings().empty());
    EXPECT_EQ(readings()[0], (std::pair<bool, double>{false, 31.5})) << "the limit + 1.5 exactly is normal";
    // The limit is 30 + 1.5 = 31.5 and must be exceeded, so 31.6 is the first tenth that raises
    // the warning flag.
    laser->temperature = 31.6;
    const size_t seen = readings().size();
    for (int i = 0; i < 10000 && readings().size() == seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(readings().back(), (std::pair<bool, double>{true, 31.6}));
    cutter->Progress().running = 1;
    cutter->TemperatureEvent().Set();
    EXPECT_TRUE(cutter->TempRunner().WaitFinished(5000)) << "the event ends the thread";
}

}  // namespace
