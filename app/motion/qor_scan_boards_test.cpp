// The two-head scan boards and the robot-arm board on the simulated controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/motion/mcc_test_basic.h"
#include "app/motion/qor_scan_adg.h"
#include "app/motion/qor_scan_marm.h"
#include "app/motion/qor_scan_sdg.h"
#include "platform/core/clock.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::machine::Machine;
using platform::varnel::SimController;

// Gives each test a freshly reset simulated controller, an opened motion controller, default scan
// parameters and a folder of its own. Tests change para before passing it to SetPara, because the
// ADG board copies it there.
class BoardsTest : public ::testing::Test {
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
        para.bitsPerMm2 = 1000;
        para.laserOnDelay = 20;
        para.laserOffDelay = 100;
        para.markDelay = 2;
        para.jumpDelay = 3;
        para.jumpSpeed = 2000;
        para.corFile = "Head1.ctb";
        para.corFile2 = "Head2.ctb";
        para.head2.offsetX = 1;  // head 2's field correction moves its spot 1 mm in x
        // The process id keeps test runs going on at the same time from sharing, and deleting, one
        // another's folder.
        folder = std::filesystem::temp_directory_path() / ("cv_boards_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        SimController::ResetAll();
        std::filesystem::remove_all(folder);
    }
    // Delays are in the parameters' units, so the programme lines show ten times the value for
    // mark, jump and polygon: 20, 30 and 10. The laser delays appear unchanged as 20 and 100.
    TScanMarkPara Mark() const {
        TScanMarkPara m;
        m.markSpeed = 150;
        m.jumpSpeed = 2000;
        m.jumpDelay = 3;
        m.laserOnDelay = 20;
        m.laserOffDelay = 100;
        m.markDelay = 2;
        m.polygonDelay = 1;
        return m;
    }
    SimController& Sim() { return SimController::Get(1); }
    // Counts log entries equal to the whole text, so "close gmbuf" does not match "close gmbuf2".
    int Count(const std::string& text) {
        // Held in a variable so that begin and end belong to the same list.
        const auto log = Sim().Log();
        return static_cast<int>(std::count(log.begin(), log.end(), text));
    }
    bool Logged(const std::string& text) { return Count(text) > 0; }
    // One jump to the first corner and four marks, the last returning to the start, so a complete
    // run gives four vectors.
    static void Square(XIScanner& board, bool head2 = false) {
        auto jump = [&](double x, double y) { head2 ? board.JumpTo2(x, y) : board.JumpTo(x, y); };
        auto mark = [&](double x, double y) { head2 ? board.MarkTo2(x, y) : board.MarkTo(x, y); };
        jump(-5, -5);
        mark(5, -5);
        mark(5, 5);
        mark(-5, 5);
        mark(-5, -5);
    }
    // Each head's vectors in order, checked against the square moved by (dx, dy).
    static void ExpectSquare(const std::vector<platform::machine::MarkedVector>& v, double dx, double dy) {
        // The loop indexes four vectors, so a different count must leave the helper before it
        // starts.
        ASSERT_EQ(v.size(), 4u);
        const double c[5][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].x0, c[i][0] + dx, 1e-4) << i;
            EXPECT_NEAR(v[i].y0, c[i][1] + dy, 1e-4) << i;
            EXPECT_NEAR(v[i].x1, c[i + 1][0] + dx, 1e-4) << i;
            EXPECT_NEAR(v[i].y1, c[i + 1][1] + dy, 1e-4) << i;
            EXPECT_DOUBLE_EQ(v[i].speed, 150);
            // Follows from SetLaserTiming(25, 12.5, ...): 1000000 / (2 * 25) = 20000 Hz, and 12.5
            // of 50 µs is 25 percent. Tests using this helper have to set that timing first.
            EXPECT_NEAR(v[i].laser.frequencyHz, 20000, 1e-6);
            EXPECT_NEAR(v[i].laser.dutyPercent, 25, 1e-6);
        }
    }
    // The simulated machine keeps the marks of both heads together, so they are separated here
    // with their order kept.
    static std::vector<platform::machine::MarkedVector> OfHead(int head) {
        std::vector<platform::machine::MarkedVector> out;
        for (const auto& m : Machine::Instance().Marked()) {
            if (m.head == head) out.push_back(m);
        }
        return out;
    }
    // Polls at most 200 times with 10 ms between, about 2 s on the test clock. It gives up without
    // a failure, leaving the checks that follow to show an unfinished run. On the ADG board the
    // idle poll also closes the head's buffer, because no keep flag is passed.
    template <class Board>
    void WaitIdle(Board& board, bool head2 = false) {
        for (int i = 0; i < 200; ++i) {
            const int busy = head2 ? board.GetBusy2(nullptr, nullptr, nullptr) : board.GetBusy(nullptr, nullptr, nullptr);
            if (!busy) return;
            clock.SleepMs(10);
        }
    }

    // Declared ahead of the scoped installer, which refers to it, so it is built first and
    // destroyed last.
    platform::VirtualClock clock{5000};
    platform::ScopedClock installed{clock};
    MCC_TEST_BASIC mcc;
    TQorScanPara para;
    std::filesystem::path folder;
};

// One programme drives both heads here, and the second square must come out 1 mm further in x
// because only head 2 has an offset.
TEST_F(BoardsTest, TwoHeadsInStepMarkTheSameSquareThroughTheirOwnCorrections) {
    MCC_QOR_SCANSDG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    EXPECT_TRUE(Logged("i1102=4") && Logged("i1202=5") && Logged("SPWM MODE"));
    board.SetMarkPara(Mark());
    board.SetLaserTiming(25, 12.5, 12.5, 0, 0);
    // Drops the traffic from Open, so the checks below see only what LaserOn and BeginList send.
    Sim().ClearLog();
    ASSERT_EQ(board.LaserOn(), 1);
    ASSERT_EQ(board.BeginList(1), 1);
    for (const char* c : {"&3", "I1102=4", "#11->1000X", "I1202=5", "#12->1000Y", "G12X12.5Y37.5"})
        EXPECT_TRUE(Logged(c)) << c;
    // Expects exactly one correction for head 2, with the unit matrix and the fixture's 1 mm
    // offset.
    EXPECT_EQ(Count("CSLT 2,1.0000000000000000,0.0000000000000000,0.0000000000000000,1.0000000000000000,1.0000,0.0000"),
              1);
    Square(board);
    board.EndList();
    WaitIdle(board);
    ExpectSquare(OfHead(1), 0, 0);
    ExpectSquare(OfHead(2), 1, 0);
    // M3 and M4 are the second laser's commands, and para.secondLaser has not been set in this
    // test.
    for (const auto& line : Sim().BoardLines()) EXPECT_TRUE(line[0] != 'M' || (line[1] != '3' && line[1] != '4')) << line;
    for (const char* c : {"SPWM2 OPEN", "G13X0Y20"}) EXPECT_FALSE(Logged(c)) << "no second laser: " << c;
}

TEST_F(BoardsTest, SecondLaserIsSwitchedWithTheFirst) {
    para.secondLaser = 1;
    MCC_QOR_SCANSDG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    TScanMarkPara mark = Mark();
    // No line for the polygon dwell is expected after the mark in the list below.
    mark.polygonDelay = 0;
    board.SetMarkPara(mark);
    board.SetLaserTiming(25, 12.5, 12.5, 1, 0);
    Sim().ClearLog();
    board.LaserOn();
    board.BeginList(1);
    board.JumpTo(1, 1);
    board.MarkTo(2, 2);
    board.LaserPulse(50);
    board.EndList();
    WaitIdle(board);
    EXPECT_TRUE(Logged("SPWM2 OPEN"));
    EXPECT_TRUE(Logged("SPWM2 20000,25.000000"));
    EXPECT_TRUE(Logged("G13X12.5Y37.5"));
    const auto lines = Sim().BoardLines();
    // Each laser command appears twice, first for laser 1 and then for laser 2, while dwells and
    // moves appear once. The dwells 20 and 30 are the mark and jump delays of 2 and 3 times ten.
    const std::vector<std::string> expected = {"M2D100", "M4D100", "G04D20", "G06D2000", "G01X1.0000Y1.0000",
                                               "G04D30", "G06D150", "M1D20", "M3D20", "G01X2.0000Y2.0000",
                                               "M1", "M3", "G04D50", "M2", "M4"};
    // EndList adds lines of its own, so only the beginning is compared; the length must be enough
    // before the range is taken.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
    board.LaserOff();
    EXPECT_TRUE(Logged("SPWM2 CLOSE"));
}

TEST_F(BoardsTest, FullCircleGetsThePolygonDwellOnTheTwoHeadBoard) {
    MCC_QOR_SCANSDG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    board.SetMarkPara(Mark());
    board.BeginList(1);
    board.JumpTo(5, 0);
    board.ArcTo(0, 0, 360);
    // 10 is the polygon delay of 1 times ten. The mark and jump dwells are 20 and 30, so this text
    // can only come from the arc.
    EXPECT_NE(board.Packet().find("|G04D10|"), std::string::npos) << board.Packet();
}

TEST_F(BoardsTest, StartBufferModeZeroResendsOnlyCorrectionsAndTiming) {
    MCC_QOR_SCANSDG_STARTBUF board;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    board.SetMarkPara(Mark());
    board.BeginList(1);
    board.SetQueuedMode(1, 1);
    board.MarkTo(1, 1);
    const std::string packet = board.Packet();
    Sim().ClearLog();
    ASSERT_EQ(board.BeginList(0), 1);
    const auto log = Sim().Log();
    // Stops the test if the count differs, as the next lines index the log.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].rfind("CSLT 1,", 0), 0u);
    EXPECT_EQ(log[1].rfind("CSLT 2,", 0), 0u);
    // No timing has been set, so this is the default: 50000 Hz gives a period of 20 µs, with a
    // pulse of 0.
    EXPECT_EQ(log[2], "G12X0Y20");
    EXPECT_EQ(board.Packet(), packet) << "the list being built stays";
    board.SetQueuedMode(0, 1);
}

TEST_F(BoardsTest, StartBufferBoardStaysRunningWhenTheCallerAsks) {
    MCC_QOR_SCANSDG_STARTBUF board;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    Sim().ClearLog();
    // The flag is read before it is overwritten, so the first poll leaves the buffer open. The
    // second poll passes no flag and closes it.
    int keep = 1;
    EXPECT_EQ(board.GetBusy(nullptr, &keep, nullptr), 0);
    EXPECT_FALSE(Logged("close gmbuf"));
    EXPECT_EQ(keep, 0) << "then overwritten with the reply's value";
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(Logged("close gmbuf"));
}

TEST_F(BoardsTest, OneFailingCorrectionLoadFailsTheOpenButSendsTheSetUp) {
    para.corFile2.clear();
    MCC_QOR_SCANSDG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    EXPECT_EQ(board.Open(), 0);
    EXPECT_TRUE(Logged("SPWM MODE"));
}

TEST_F(BoardsTest, CardNumberThreeSendsDirectivesAsProgrammeLines) {
    para.cardNumber = 3;
    MCC_QOR_SCANSDG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    board.SetProgramFolder(folder.string());
    EXPECT_EQ(board.SaveProgram("NewFile"), 1);
    EXPECT_TRUE(board.ProgramFilePath().empty());
    // The directive went into the packet as an ordinary line, which is also why no file path
    // exists and the line count is 1.
    EXPECT_NE(board.Packet().find("|NewFile|"), std::string::npos);
    EXPECT_EQ(board.GetLineCount(), 1);
}

// Runs head 1's whole programme before giving head 2 any line, so that a line sent to the wrong
// head would show up on the second board.
TEST_F(BoardsTest, IndependentHeadsRunTheirOwnProgrammes) {
    MCC_QOR_SCANADG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    board.SetMarkPara(Mark());
    // SetPara fills head 1 only; without this call head 2 would have no delays and a mark speed of
    // 0.
    board.SetMarkPara2(Mark());
    board.SetLaserTiming(25, 12.5, 12.5, 0, 0);
    ASSERT_EQ(board.LaserOn(), 1);
    ASSERT_EQ(board.LaserOn2(), 1);
    Sim().ClearLog();
    ASSERT_EQ(board.BeginList(1), 1);
    ASSERT_EQ(board.BeginList2(1), 1);
    EXPECT_TRUE(Logged("@G1<RL") && Logged("@G2<RL") && Logged("close gmbuf2") && Logged("#12->1000Y"));
    Square(board);
    board.EndList();
    EXPECT_EQ(Sim().Board2().Received().size(), 0u) << "head 1's programme does not reach head 2";
    Square(board, true);
    board.EndList2();
    WaitIdle(board);
    WaitIdle(board, true);
    ExpectSquare(OfHead(1), 0, 0);
    ExpectSquare(OfHead(2), 1, 0);
    const auto head2 = Sim().Board2().Received();
    // 20 and 100 are the laser-on and laser-off delays, here with head 2's own command numbers.
    EXPECT_NE(std::find(head2.begin(), head2.end(), "M3D20"), head2.end());
    EXPECT_NE(std::find(head2.begin(), head2.end(), "M4D100"), head2.end());
}

TEST_F(BoardsTest, SelectingAnyHeadButOneSelectsHeadTwo) {
    MCC_QOR_SCANADG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    // Ends with 2, so head 2 is still selected for the checks after the loop.
    for (int head : {0, 3, 2}) {
        board.SelectHead(head);
        EXPECT_EQ(board.SelectedHead(), 2) << head;
    }
    Sim().ClearLog();
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(Logged("@G2<PR"));
    EXPECT_TRUE(Logged("close gmbuf2")) << "an idle head 2 is stopped";
    EXPECT_FALSE(Logged("close gmbuf"));
    // Cleared so that the laser checks do not see the traffic of the poll above.
    Sim().ClearLog();
    EXPECT_EQ(board.LaserOn(), 1) << "LaserOn with head 2 selected answers 1";
    EXPECT_TRUE(Logged("SPWM2 OPEN")) << "and switches head 2's laser on";
    EXPECT_FALSE(Logged("SPWM OPEN"));
    EXPECT_EQ(board.LaserOff(), 1);
    EXPECT_TRUE(Logged("SPWM2 CLOSE"));
    EXPECT_FALSE(Logged("SPWM CLOSE"));
}

TEST_F(BoardsTest, HeadTwoTimingAndDelaysAreItsOwn) {
    // Together with the next value this turns jump shortening on, so the test can show that a
    // delay below the minimum escapes it.
    para.jumpLengthLimit = 2000;  // bits
    para.minJumpDelay = 40;       // 400 µs
    MCC_QOR_SCANADG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    TScanMarkPara mark = Mark();
    mark.jumpDelay = 30;      // 300 µs: below the minimum, never shortened
    mark.polygonDelay = 7;
    board.SetMarkPara2(mark);
    board.BeginList2(1);
    board.JumpTo2(1, 0);      // 1000 bits, half the limit
    board.MarkTo2(1, 1);
    // The jump delay stays 300; without the minimum test the formula would give -100 * 1000 / 2000
    // + 400 + 5 = 355. The length still reads 0006 because the packet has not been flushed.
    EXPECT_EQ(board.Packet(2), "@G2<$0006|M4D100|G04D20|G06D2000|G01X1.0000Y0.0000|G04D300|G06D150|M3D20|"
                               "G01X1.0000Y1.0000|G04D70|");
    // Six lines from the jump and three from the mark: laser on, move and polygon dwell. Head 1's
    // counter stays at 0.
    EXPECT_EQ(board.HeadLineCount(2), 9);
    EXPECT_EQ(board.GetLineCount(), 0);
    board.BeginList(1);
    board.JumpTo(1, 0);
    EXPECT_EQ(board.GetLineCount(), 6);
    board.BeginList2(1);
    EXPECT_EQ(board.GetLineCount(), 0) << "head 2's start clears the counter GetLineCount reports";
}

TEST_F(BoardsTest, NewFileOpensOneFilePerHead) {
    MCC_QOR_SCANADG board;
    ASSERT_EQ(board.SetPara(&para), 1);
    board.SetProgramFolder(folder.string());
    ASSERT_EQ(board.SaveProgram("NewFile"), 1);
    const std::string one = board.ProgramFilePath(1), two = board.ProgramFilePath(2);
    ASSERT_FALSE(one.empty());
    // Removes the four characters of ".lds"; both names share one time stamp because it is taken
    // once for the pair.
    EXPECT_EQ(two, one.substr(0, one.size() - 4) + "2A.lds");
    // Each record is written beside its name and takes the name when it is closed whole.
    EXPECT_FALSE(std::filesystem::exists(one));
    board.SaveProgram("NewFile");
    EXPECT_EQ(board.ProgramFilePath(1), one) << "open files are kept";
    // Goes to both records and not to the controller, so either file could be measured below.
    board.SaveProgram("Block 1");
    board.SaveProgram("CloseFile");
    EXPECT_TRUE(std::filesystem::exists(one));
    // The record holds this one directive and its line end, 9 bytes, so nothing else was written
    // to it.
    EXPECT_EQ(std::filesystem::file_size(two), std::string("Block 1\r\n").size());
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(one).parent_path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u) << "no temporary record left";
}

TEST_F(BoardsTest, RobotArmBoardMarksInWholeBits) {
    MCC_QOR_SCANMARM board;
    para.bitsPerMm = 1000;
    ASSERT_EQ(board.SetPara(&para), 1);
    ASSERT_EQ(board.Open(), 1);
    board.SetMarkPara(Mark());
    board.SetLaserTiming(25, 12.5, 12.5, 0, 0);
    ASSERT_EQ(board.LaserOn(), 1);
    ASSERT_EQ(board.BeginList(1), 1);
    Square(board);
    board.EndList();
    WaitIdle(board);
    ExpectSquare(OfHead(1), 0, 0);
    // This board answers 0 to NewFile, unlike the two-head boards above.
    EXPECT_EQ(board.SaveProgram("NewFile"), 0);
}

TEST_F(BoardsTest, RobotArmBoardRoundsHalfBitsAwayFromZero) {
    para.bitsPerMm = 860;
    MCC_QOR_SCANMARM board;
    ASSERT_EQ(board.SetPara(&para), 1);
    int x = 0, y = 0;
    // 0.0005814 * 860 is just over 0.5 bits, so it rounds to 1 and its negative to -1, where
    // cutting off would give 0 for both.
    board.JumpTo(0.0005814, -0.0005814);
    board.Position(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, -1);
    board.BeginList(1);
    board.JumpTo(1, 0);
    // Taken after the jump, so the comparison covers only the lines that the two arcs add.
    const std::string before = board.Packet();
    board.ArcTo(0, 0, 0);
    // 1e-5 degrees is about 1.7e-7 radians, and the expected text shows it written as a straight
    // line like the zero angle. The laser-on line comes only once, because the laser is already on
    // for the second arc.
    board.ArcTo(0, 0, 1e-5);
    const std::string added = board.Packet().substr(before.size());
    EXPECT_EQ(added, "M1D20|G01X1.0000Y0.0000|G04D0|G01X1.0000Y0.0000|G04D0|");
}

TEST_F(BoardsTest, RobotArmBoardReadsAReplyWithoutCommaAsIdle) {
    MCC_QOR_SCANMARM board;
    ASSERT_EQ(board.SetPara(&para), 1);
    // A controller that answers "PR" with nothing (closed) reads as idle.
    SimController::Get(1).Close();
    EXPECT_EQ(board.GetBusy(nullptr, nullptr, nullptr), 0);
}

}  // namespace
