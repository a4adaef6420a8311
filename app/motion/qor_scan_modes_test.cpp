// Queued mode, unpacked lines, timing and the sender's start threshold of the maker's
// scan board, on the simulated controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/motion/mcc_test_basic.h"
#include "app/motion/qor_scan.h"
#include "platform/core/clock.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::varnel::SimController;

// Gives each test a reset simulated controller, 1000 bits per mm, packed lines and a virtual
// clock. The queue is emptied by a real thread, so the tests wait for it with real sleeps.
class ScanModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimController::ResetAll();
        TTestMccPara mp;
        for (double& s : mp.scales) s = 1000;
        mcc.SetPara(&mp);
        ASSERT_EQ(mcc.InitAndOpen(), 1);
        para.controller = &mcc;
        para.packedLines = 1;
        para.bitsPerMm = 1000;
        para.corFile = "Correct.ctb";
        ASSERT_EQ(board.SetPara(&para), 1);
        ASSERT_EQ(board.Open(), 1);
        // Drops the setup traffic, so Log and Count see only what the test itself causes.
        SimController::Get(1).ClearLog();
    }
    void TearDown() override { SimController::ResetAll(); }
    // Waits at most 2000 times 2 ms and returns quietly when that runs out, so the checks after it
    // must catch a stuck queue.
    void WaitQueueEmpty() {
        for (int i = 0; i < 2000 && (board.QueuedPackets() > 0 || !board.SenderIdle()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int Count(const std::string& command) {
        int n = 0;
        for (const auto& l : SimController::Get(1).Log()) n += l == command ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the board goes before the controller it points to
    // and before the clock.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    MCC_TEST_BASIC mcc;
    TQorScanPara para;
    MCC_QOR_SCAN board;
};

TEST_F(ScanModesTest, QueuedListIsFramedAndSkipsTheFirstLaserOff) {
    board.SetQueuedMode(1, 1);
    TScanMarkPara mark;
    mark.laserAlreadyOff = 1;
    board.SetMarkPara(mark);
    board.BeginList(1);
    board.JumpTo(1, 1);   // laser already off: no "M2D"/"G04D" pair
    board.JumpTo(2, 2);   // the next jump writes it again
    board.EndList();
    WaitQueueEmpty();
    const auto lines = SimController::Get(1).BoardLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "G81");
    // The jump speed comes directly after the opening line; a laser-off pair from the first jump
    // would stand here instead.
    EXPECT_EQ(lines[1], "G06D0");
    int laserOff = 0;
    for (const auto& l : lines) laserOff += l.rfind("M2D", 0) == 0 ? 1 : 0;
    EXPECT_EQ(laserOff, 3);  // second jump, the closing dwell and the jump home
    EXPECT_NE(std::find(lines.begin(), lines.end(), "G82"), lines.end());
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 0);
}

TEST_F(ScanModesTest, ThresholdOneShakesHandsWhenTheQueueRunsEmpty) {
    board.SetQueuedMode(1, 1);
    board.BeginList(1);
    board.SaveProgram("BufferStart:1");
    EXPECT_EQ(board.StartThreshold(), 1);
    board.JumpTo(1, 1);
    board.EndList();
    WaitQueueEmpty();
    for (int i = 0; i < 500 && board.StartThreshold() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Leaves time for an unwanted second handshake to appear, so that the counts of one below mean
    // something.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(board.StartThreshold(), 0);
    EXPECT_EQ(Count("BSM"), 1);
    EXPECT_EQ(Count("BSG"), 1);
}

// Without an answer to the handshake the sender ends for good and never reaches BSG. Later lists
// pile up in the queue and keep the board busy until Stop clears them.
TEST_F(ScanModesTest, HandshakeTimeOutEndsTheSender) {
    SimController::Get(1).Board().SetAnswersHandshake(false);
    board.SetQueuedMode(1, 1);
    board.BeginList(1);
    board.SaveProgram("BufferStart:1");
    board.JumpTo(1, 1);
    board.EndList();
    for (int i = 0; i < 2000 && board.SenderRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(board.SenderRunning());
    EXPECT_GT(clock.TickMs(), 5000u);  // gave up after 5 s of virtual time
    EXPECT_EQ(Count("BSG"), 0);
    board.BeginList(1);  // the next list still queues, but nothing sends it
    board.JumpTo(2, 2);
    board.EndList();
    EXPECT_EQ(board.QueuedPackets(), 1u);
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 1);
    board.Stop();  // empties the queue
    EXPECT_EQ(board.QueuedPackets(), 0u);
}

TEST_F(ScanModesTest, ThresholdZeroNeverShakesHands) {
    board.SetQueuedMode(1, 1);
    board.BeginList(1);
    // The G01 lines alone come to over 7000 characters, and x stays between 0 and 6 mm, inside the
    // field.
    for (int i = 0; i < 400; ++i) board.MarkTo(i % 7, 1);
    board.EndList();
    WaitQueueEmpty();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Count("BSM"), 0);
}

TEST_F(ScanModesTest, LongListWaitsForRoomInTheBoardBuffer) {
    board.SetQueuedMode(1, 1);
    board.BeginList(1);
    // Held execution keeps the board from draining its buffer, and 200000 lines exceed
    // kListCapacity, so the sender has to stop part way.
    SimController::Get(1).HoldExecution(true);
    for (int i = 0; i < 200000; ++i) board.SendLine("G04D1");
    board.EndList();
    // The sender stops once the board holds a full buffer.
    for (int i = 0; i < 5000 && SimController::Get(1).BoardRemaining() < MCC_QOR_SCAN::kListCapacity; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(board.QueuedPackets(), 0u);
    const int held = SimController::Get(1).BoardRemaining();
    EXPECT_GE(held, MCC_QOR_SCAN::kListCapacity);
    // A line and its separator take six characters, so 300 lines leave room for a packet of 1800.
    EXPECT_LT(held, MCC_QOR_SCAN::kListCapacity + 300);  // at most one packet beyond
    // Must come before the wait, as the sender can go on only once the board drains.
    SimController::Get(1).HoldExecution(false);
    WaitQueueEmpty();
    EXPECT_EQ(board.QueuedPackets(), 0u);
    EXPECT_GE(SimController::Get(1).BoardLines().size(), 200000u);
}

TEST_F(ScanModesTest, UnpackedLinesGoOutOneByOne) {
    // A separate board, because SetUp already gave the shared one packed lines. The log is cleared
    // after BeginList so that only the mark's two lines remain.
    MCC_QOR_SCAN plain;
    para.packedLines = 0;
    ASSERT_EQ(plain.SetPara(&para), 1);
    plain.BeginList(1);
    SimController::Get(1).ClearLog();
    plain.MarkTo(1, 0);
    EXPECT_EQ(SimController::Get(1).Log(), (std::vector<std::string>{"M1D0", "G01X1.0000Y0.0000"}));
}

TEST_F(ScanModesTest, TimingIsStoredUntilTheNextList) {
    EXPECT_DOUBLE_EQ(board.SetLaserTiming(40, 160, 80, 0, 1), 100000);
    int f = 0, p1 = 0, p2 = 0;
    board.GetLaserTiming(&f, &p1, &p2);
    EXPECT_EQ(f, 100000);
    EXPECT_EQ(p1, 20);
    EXPECT_EQ(p2, 10);
    // 1000000 / (2 * 5) is again 100000 Hz; the 10 µs period less the 3 µs pulse gives the 7 in
    // the G12 line below.
    EXPECT_DOUBLE_EQ(board.SetLaserTiming(5, 3, 3, 0, 0), 100000);  // µs
    EXPECT_TRUE(SimController::Get(1).Log().empty());
    board.BeginList(1);
    EXPECT_EQ(Count("G12X3Y7"), 1);
    EXPECT_EQ(board.WriteAnalog(2, 3.5), 1);
    EXPECT_DOUBLE_EQ(board.ReadAnalog(2), 3.5);
}

TEST_F(ScanModesTest, ListTimeComesFromTheVirtualClock) {
    board.BeginList(1);  // notes the tick after its 50 ms wait
    clock.Advance(1500);
    board.Stop();
    // Exactly 1.5 s, so Stop must note its tick before any wait of its own.
    EXPECT_DOUBLE_EQ(board.GetTime(), 1.5);
}

// At radius 1 a 45-degree chord has a height of 1 - cos(22.5 degrees) = 0.0761; the added 1e-9
// keeps rounding from asking for a third chord. A positive angle runs counter-clockwise here, from
// (1, 0) to (0, 1).
TEST_F(ScanModesTest, ArcByLinesMarksChords) {
    board.BeginList(1);
    board.JumpTo(1, 0);
    const int before = board.GetLineCount();
    // A quarter turn with chords of 0.0761 mm height: 2 chords of 45 degrees.
    EXPECT_EQ(board.ArcByLines(0, 0, 1, 0, 3.14159265358979 / 2, 1 - std::cos(3.14159265358979 / 8) + 1e-9), 1);
    EXPECT_EQ(board.GetLineCount() - before, 3);  // laser on and two marks
    EXPECT_NE(board.Packet().find("G01X0.0000Y1.0000|"), std::string::npos);
}

TEST_F(ScanModesTest, BeginListFailsWithoutTheBufferAnswer) {
    mcc.Close();
    EXPECT_EQ(board.BeginList(1), 0);
}

}  // namespace
