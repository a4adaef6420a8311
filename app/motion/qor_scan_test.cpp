/*
 * Drives MCC_QOR_SCAN against the simulated controller and compares the exact command text, the
 * programme file and the marks that reach the simulated machine. The fixture opens the stage
 * controller first; Start then gives a board its record and mark parameters and clears the log, so
 * that a test sees only its own commands. A list runs from BeginList through jumps, marks and arcs
 * to EndList, which adds the jump home and sends what is pending. GetBusy then follows the list on
 * the virtual clock.
 */
#include "app/motion/qor_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/motion/mcc_test_basic.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::machine::Machine;
using platform::varnel::SimController;

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "|";
    return s;
}

// The four digits hold the packet's length plus one: the header has 6 characters, so the single
// line "RL" with its '|' gives 6 + 3 + 1, written 0010. substr(5) keeps everything from the
// header's '|' on, behind the new count.
std::string Packet(const std::vector<std::string>& lines) {
    const std::string body = "$0000|" + Join(lines);
    return "$" + platform::FormatC("%04d", static_cast<int>(body.size()) + 1) + body.substr(5);
}

class ScanBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimController::ResetAll();
        TTestMccPara mp;
        for (double& s : mp.scales) s = 1000;
        mcc.SetPara(&mp);
        ASSERT_EQ(mcc.InitAndOpen(), 1);
        para.controller = &mcc;
        para.packedLines = 1;
        // At 1000 bits per mm the 16-bit field reaches about 32 mm to each side, so the small
        // coordinates of the tests stay inside it.
        para.bitsPerMm = 1000;
        para.laserOnDelay = 20;
        para.laserOffDelay = 100;
        para.markDelay = 2;
        para.jumpDelay = 3;
        para.jumpSpeed = 2000;
        para.corFile = "Correct.ctb";
    }
    void TearDown() override { SimController::ResetAll(); }
    // Returns void because the ASSERT macros need that. The polygon delay is read here, so a test
    // that wants one sets polygon before calling Start.
    void Start(MCC_QOR_SCAN& board) {
        ASSERT_EQ(board.SetPara(&para), 1);
        ASSERT_EQ(board.Open(), 1);
        TScanMarkPara mark;
        mark.markSpeed = 150;
        mark.jumpSpeed = 2000;
        mark.jumpDelay = 3;
        mark.laserOnDelay = 20;
        mark.laserOffDelay = 100;
        mark.markDelay = 2;
        mark.polygonDelay = polygon;
        board.SetMarkPara(mark);
        Sim().ClearLog();
    }
    SimController& Sim() { return SimController::Get(1); }

    // The clock has to be declared before the ScopedClock that refers to it, since members are
    // built in this order and destroyed in reverse.
    platform::VirtualClock clock{5000};
    platform::ScopedClock installed{clock};
    MCC_TEST_BASIC mcc;
    TQorScanPara para;
    uint32_t polygon = 0;
};

// The dwells and speeds come from the fixture's numbers: the laser-off delay 100 stands as it is,
// the mark delay 2 and jump delay 3 appear times ten as D20 and D30, and the mark speed 150 is
// restored after the jump at 2000.
const std::vector<std::string> kJumpTo12 = {"M2D100", "G04D20", "G06D2000", "G01X1.0000Y2.0000", "G04D30", "G06D150"};
const std::vector<std::string> kJumpHome = {"M2D100", "G04D20", "G06D2000", "G01X0.0000Y0.0000", "G04D30", "G06D150"};

TEST_F(ScanBoardTest, ListBecomesOneExactPacket) {
    MCC_QOR_SCAN board;
    Start(board);
    ASSERT_EQ(board.BeginList(1), 1);
    const std::vector<std::string> setup = {"close gmbuf", "&2", "I902=4", "#9->1000X", "I1002=5", "#10->1000Y",
                                            "open gmbuf",
                                            "CSLT 1,1.0000000000000000,0.0000000000000000,0.0000000000000000,"
                                            "1.0000000000000000,0.0000,0.0000",
                                            "G12X0Y20", "RL", "R"};
    EXPECT_EQ(Sim().Log(), setup);
    Sim().ClearLog();
    EXPECT_EQ(board.JumpTo(1, 2), 1);
    EXPECT_EQ(board.MarkTo(3, 2), 1);
    EXPECT_EQ(board.ArcTo(2, 2, 180), 1);
    board.EndList();
    std::vector<std::string> lines = kJumpTo12;
    lines.insert(lines.end(), {"M1D20", "G01X3.0000Y2.0000", "G02X1.0000Y2.0000I-1.0000J0.0000"});
    lines.insert(lines.end(), kJumpHome.begin(), kJumpHome.end());
    ASSERT_EQ(Sim().Log().size(), 1u);
    EXPECT_EQ(Sim().Log()[0], Packet(lines));
    EXPECT_EQ(board.GetLineCount(), static_cast<int>(lines.size()));
    // Sending leaves only the bare 6-character header in the buffer, while the line count keeps
    // the 15 lines of the list.
    EXPECT_EQ(board.Packet(), "$0006|");
    EXPECT_EQ(Sim().Board().PacketErrors(), 0);
    // About 37 ms of moves and dwells: busy at first, idle (and stopped) afterwards.
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 1);
    // The 2 mm mark takes 13.3 ms and the 3.14 mm half circle 20.9 ms at 150 mm/s; the two jumps
    // add about 2.2 ms. So 30 ms falls inside the list and 40 ms after it.
    clock.Advance(30);
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 1);
    clock.Advance(10);
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Sim().Log().back(), "&1");
    EXPECT_NEAR(board.GetTime(), 0.04, 1e-9);  // from the end of BeginList to the stop
}

// Markers go into the file as lines of their own, while programme lines wait in the packet until
// EndList sends it. That is why "12opengmbuf" turns up as the packet's first line, and why
// "NewFile" and "CloseFile" leave no text.
TEST_F(ScanBoardTest, ProgrammeFileHoldsPacketsAndMarkers) {
    const auto folder = std::filesystem::temp_directory_path() / ("cv_lds_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    MCC_QOR_SCAN board;
    board.SetProgramFolder(folder.string());
    Start(board);
    board.SaveProgram("NewFile");
    board.BeginList(1);
    board.SaveProgram("Block 1");
    board.SaveProgram("1opengmbuf");
    board.SaveProgram("12opengmbuf");  // two digits: a programme line, not a marker
    board.JumpTo(1, 2);
    board.EndList();
    board.SaveProgram("Finish");
    board.SaveProgram("CloseFile");
    // Read in binary so that the "\r\n" line ends are compared as written.
    std::ifstream in(board.ProgramFilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines = {"12opengmbuf"};
    lines.insert(lines.end(), kJumpTo12.begin(), kJumpTo12.end());
    lines.insert(lines.end(), kJumpHome.begin(), kJumpHome.end());
    EXPECT_EQ(text.str(), "Block 1\r\n1opengmbuf\r\n" + Packet(lines) + "\r\nFinish\r\n");
    EXPECT_EQ(std::filesystem::path(board.ProgramFilePath()).extension(), ".lds");
    std::filesystem::remove_all(folder);
}

TEST_F(ScanBoardTest, PacketFlushesAtSizeLimit) {
    MCC_QOR_SCAN board;
    Start(board);
    board.BeginList(1);
    Sim().ClearLog();
    // "$0006|" plus a line of n characters and its '|' gives 7 + n characters.
    const struct {
        size_t fill;
        bool flushes;
    } cases[] = {{1459 - 7, false}, {1460 - 7, true}};
    for (const auto& c : cases) {
        board.BeginList(1);
        Sim().ClearLog();
        // With fill 1453 this line brings the packet to 1459 characters, and the next '|' would
        // make 1460. The waiting packet is then sent first and the empty line opens a new one of 6
        // + 1 = 7 characters. With fill 1452 the total is 1459 and stays pending.
        board.SendLine(std::string(c.fill - 1, 'A'));  // fills to 6 + fill characters
        board.SendLine("");                            // one more '|' only
        size_t sent = 0;
        for (const auto& l : Sim().Log()) sent += l[0] == '$' ? 1 : 0;
        EXPECT_EQ(sent == 1, c.flushes) << c.fill;
        EXPECT_EQ(board.Packet().size(), c.flushes ? 7u : 7 + c.fill) << c.fill;
    }
}

TEST_F(ScanBoardTest, FieldRangesOf16And20Bits) {
    MCC_QOR_SCAN board16;
    // One bit per mm makes the millimetre arguments equal to bits, so the field edges can be
    // tested directly.
    para.bitsPerMm = 1;
    Start(board16);
    EXPECT_TRUE(board16.IsInField(-32768));
    EXPECT_TRUE(board16.IsInField(32767));
    EXPECT_FALSE(board16.IsInField(32768));
    para.field20Bit = 1;
    MCC_QOR_SCAN board20;
    Start(board20);
    // The 20-bit field takes +524288 itself, whereas the 16-bit field above ends at 32767.
    EXPECT_TRUE(board20.IsInField(524288));
    EXPECT_FALSE(board20.IsInField(524289));
    board20.BeginList(1);
    EXPECT_EQ(board20.JumpTo(524288, 0), 1);
    EXPECT_EQ(board20.JumpTo(524289, 0), 0);
    EXPECT_EQ(board20.MarkTo(-524289, 0), 0);  // becomes a jump to the edge
}

// Counts lines instead of reading a sent packet, since no EndList is called. The board under test
// skips the polygon dwell after a full turn; MCC_QOR_SCANSDG answers true in
// DwellAfterFullCircles.
TEST_F(ScanBoardTest, FullCircleWritesNoDwell) {
    polygon = 20;  // 200 µs
    MCC_QOR_SCAN board;
    Start(board);
    board.BeginList(1);
    board.JumpTo(1, 0);
    const int before = board.GetLineCount();
    board.ArcTo(0, 0, 400);  // limited to 360
    EXPECT_EQ(board.GetLineCount() - before, 2);  // laser on and the arc
    // One degree short of a full turn is an ordinary arc, so the polygon delay of 20 follows it as
    // 200 µs. The laser is already on, so no further M1 line is counted.
    board.ArcTo(0, 0, 359);
    EXPECT_EQ(board.GetLineCount() - before, 4);  // the arc and its dwell
    EXPECT_EQ(board.Packet().substr(board.Packet().size() - 8), "G04D200|");
}

TEST_F(ScanBoardTest, LaserGateFollowsTheGateValue) {
    MCC_QOR_SCAN board;
    Start(board);
    ASSERT_EQ(board.LaserOn(), 1);
    // The pulse timing is sent before the gate variable is set, and the PWM output is opened last.
    EXPECT_EQ(Sim().Log(), (std::vector<std::string>{"SPWM 50000,0.000000", "M43=1", "SPWM OPEN"}));
    EXPECT_TRUE(Machine::Instance().Head(1).gateOpen);
    Sim().ClearLog();
    ASSERT_EQ(board.LaserOff(), 1);
    EXPECT_EQ(Sim().Log(), (std::vector<std::string>{"M43=0", "SPWM CLOSE"}));
    EXPECT_EQ(board.ReadAnalog(3), -1);
    EXPECT_EQ(board.GetBusy2(nullptr, nullptr, nullptr), 1);
}

TEST_F(ScanBoardTest, ClosedGateLevelZeroInvertsTheGate) {
    // Set before Start, so the level is in place whenever the board reads it. With a closed level
    // of 0, closing the gate writes M43=1, the opposite of the test above.
    Sim().SetVariable('I', 30, 0);
    MCC_QOR_SCAN board;
    Start(board);
    ASSERT_EQ(board.LaserOff(), 1);
    EXPECT_EQ(Sim().Log(), (std::vector<std::string>{"M43=1", "SPWM CLOSE"}));
}

TEST_F(ScanBoardTest, UnpackedLinesLeaveOnlyDirectivesInTheFile) {
    const auto folder = std::filesystem::temp_directory_path() / ("cv_lds_plain_" + std::to_string(::getpid()));
    // Has to be set before Start hands the record to the board. The jump's lines then stay out of
    // the file, and only the marker text remains.
    para.packedLines = 0;
    MCC_QOR_SCAN board;
    board.SetProgramFolder(folder.string());
    Start(board);
    board.SaveProgram("NewFile");
    board.BeginList(1);
    board.SaveProgram("Block 7");
    board.JumpTo(1, 1);
    board.EndList();
    board.SaveProgram("CloseFile");
    std::ifstream in(board.ProgramFilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Block 7\r\n");
    std::filesystem::remove_all(folder);
}

TEST_F(ScanBoardTest, SquareIsRecordedInMachineCoordinates) {
    MCC_QOR_SCAN board;
    Start(board);
    // The stage is sent to (100, 50) and given a virtual minute to arrive before the list is
    // built. Marks are recorded relative to it, so the scan corner (-5, -5) becomes (95, 45).
    mcc.MoveXY1(100, 50);
    clock.Advance(60000);
    Machine::Instance().SetActiveLayer(8);
    board.LaserOn();
    board.BeginList(1);
    board.JumpTo(-5, -5);
    board.MarkTo(5, -5);
    board.MarkTo(5, 5);
    board.MarkTo(-5, 5);
    board.MarkTo(-5, -5);
    board.EndList();
    for (int i = 0; i < 10 && board.GetBusy(nullptr, nullptr, nullptr); ++i) clock.SleepMs(10);
    const auto marked = Machine::Instance().Marked();
    ASSERT_EQ(marked.size(), 4u);
    const double corners[5][2] = {{95, 45}, {105, 45}, {105, 55}, {95, 55}, {95, 45}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(marked[i].x0, corners[i][0], 1e-4) << i;
        EXPECT_NEAR(marked[i].y0, corners[i][1], 1e-4) << i;
        EXPECT_NEAR(marked[i].x1, corners[i + 1][0], 1e-4) << i;
        EXPECT_NEAR(marked[i].y1, corners[i + 1][1], 1e-4) << i;
        EXPECT_EQ(marked[i].layer, 8);
        EXPECT_DOUBLE_EQ(marked[i].speed, 150);
    }
}

TEST_F(ScanBoardTest, SenderStreamsAndShakesHandsOnceAfterThreshold) {
    MCC_QOR_SCAN board;
    Start(board);
    // Queued mode is switched on before the list begins, so that the sender thread carries the
    // packets. The 10000 marks exceed the threshold of 8000 lines, which makes the start handshake
    // fall in the middle of the stream.
    board.SetQueuedMode(1, 1);
    board.BeginList(1);
    board.SaveProgram("BufferStart:8000");
    for (int i = 0; i < 5000; ++i) {
        board.MarkTo(i % 10, 1);
        board.MarkTo(i % 10, 2);
    }
    board.EndList();
    // The sender is a real thread, so this waits in real time, at most about 4 s, and not on the
    // virtual clock. An empty queue is not enough: the sender must be idle as well.
    for (int i = 0; i < 2000 && (board.QueuedPackets() > 0 || !board.SenderIdle()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(board.QueuedPackets(), 0u);
    board.SetQueuedMode(0, 1);
    const auto log = Sim().Log();
    int handshakes = 0;
    size_t at = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "BSM") {
            ++handshakes;
            at = i;
        }
    }
    EXPECT_EQ(handshakes, 1);
    ASSERT_GT(at, 0u);
    ASSERT_LT(at + 4, log.size());
    EXPECT_EQ(log[at + 1], "PR");
    EXPECT_EQ(log[at + 2], "R");
    EXPECT_EQ(log[at + 3], "BSG");
    EXPECT_EQ(log[at + 4], "R");
    // The threshold is back at 0 once the handshake is done, in keeping with the single "BSM" in
    // the log.
    EXPECT_EQ(board.StartThreshold(), 0);
    EXPECT_EQ(Sim().Board().PacketErrors(), 0);
    EXPECT_EQ(Sim().BoardLines().front(), "G81");
}

}  // namespace
